#include "match/MatchSound.h"

#include "match/Tank.h"

int MatchSound::panFor(float) const {
    return 0;
}
int MatchSound::volumeFor(float) {
    return 0;
}
int MatchSound::frequencyFor(float) {
    return 0;
}
int MatchSound::playSound(int, float, float, float, bool) {
    return -1;
}
void MatchSound::adjustSound(int, float, float, float, bool) {}
void MatchSound::moveVoice(int, float, float) {}
int MatchSound::playSoundAt(int, float) {
    return -1;
}
void MatchSound::stopSample(int) {}
void MatchSound::matchStarted() {}
void MatchSound::trackSound(int, const Tank&, float, float) {}
void MatchSound::turnSound(int, const Tank&, bool) {}
void MatchSound::clockAlarm(int) {}
void MatchSound::stopAll() {}
