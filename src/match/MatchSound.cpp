#include "match/MatchSound.h"

#include "match/Tank.h"

#include <climits>
#include <cmath>

namespace {

// The tank's track samples (base, damaged below 70 %, damaged below 30 %)
// and turning sample, by tank.
constexpr int TRACK_BASE[2] = {SFX_TRACKBASE_P1, SFX_TRACKBASE_P2};
constexpr int TRACK_DAMAGED2[2] = {SFX_TRACKDAMAGED2_P1, SFX_TRACKDAMAGED2_P2};
constexpr int TRACK_DAMAGED[2] = {SFX_TRACKDAMAGED_P1, SFX_TRACKDAMAGED_P2};
constexpr int TRACK_ROTATE[2] = {SFX_TRACKSROTATE_P1, SFX_TRACKSROTATE_P2};

// Converts to int without undefined behaviour: NaN gives 0, values outside
// the range of int are clamped.
int clampToInt(double v) {
    if (!(v == v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

} // namespace

// The stereo field is 640 pixels wide, centred at x = 320. x * 255 is exact
// in double, so positions 0..640 pan exactly by floor(x / 640 * 255).
int MatchSound::panFor(float x) const {
    double p = std::floor(static_cast<double>(x) * 255.0 / 640.0);
    if (!(p >= 0.0))
        p = 0.0;
    if (p > 255.0)
        p = 255.0;
    int pan = static_cast<int>(p);
    const bool reverse = constants && constants->reverseStereo;
    return reverse ? 255 - pan : pan;
}

// Full volume at the reference height y = 240, one step less per two pixels
// away from it; never below 0.
int MatchSound::volumeFor(float y) {
    double distance = std::fabs(240.0 - static_cast<double>(y)) * 0.5;
    if (!(distance < 255.0))
        return 0;
    return 255 - static_cast<int>(distance);
}

// 1000 plays a sample at its own rate. The product is a 32-bit float like the
// pitch itself and only then truncated: a pitch of 0.9f (0.89999998) times
// 1000 is 900 in float, but 899.99998 in double would truncate to 899.
int MatchSound::frequencyFor(float pitch) {
    const float product = static_cast<float>(pitch * 1000.0f);
    return clampToInt(std::trunc(static_cast<double>(product)));
}

int MatchSound::playSound(int id, float x, float y, float pitch, bool loop) {
    if (!enabled || !output || !output->hasSample(id))
        return -1;
    return output->play(id, volumeFor(y), panFor(x), frequencyFor(pitch), loop);
}

void MatchSound::adjustSound(int id, float x, float y, float pitch, bool loop) {
    if (!enabled || !output || !output->hasSample(id))
        return;
    output->adjust(id, volumeFor(y), panFor(x), frequencyFor(pitch), loop);
}

void MatchSound::moveVoice(int voice, float x, float y) {
    if (!enabled || !output || voice == -1)
        return;
    output->voiceSetVolume(voice, volumeFor(y));
    output->voiceSetPan(voice, panFor(x));
}

int MatchSound::playSoundAt(int id, float x) {
    return playSound(id, x, 240.0f, 1.0f, false);
}

void MatchSound::stopSample(int id) {
    if (!enabled || !output || !output->hasSample(id))
        return;
    output->stop(id);
}

// The end of the previous match stopped every sample, so a voice number kept
// from then may already belong to another sound. The alarm starts afresh too,
// so that every match hears its last-30-seconds alarm from the first beep.
void MatchSound::matchStarted() {
    rotateVoice[0] = -1;
    rotateVoice[1] = -1;
    lastAlarmSecond = -1;
}

void MatchSound::trackSound(int tankIndex, const Tank& tank, float maxSpeed, float maxArmor) {
    const int t = tankIndex == 0 ? 0 : 1;
    float s = std::fabs(tank.speed);
    float rate = s / maxSpeed;
    float ratio = tank.armor / maxArmor;
    int sample = TRACK_BASE[t];
    if (ratio <= 0.7f) {
        sample = TRACK_DAMAGED2[t];
        rate = rate * 1.5f;
        if (ratio <= 0.3f) {
            sample = TRACK_DAMAGED[t];
            rate = rate * 2.5f;
        }
    }
    const bool swapped = sample != trackSampleInUse[t];
    if ((s == 0.0f && lastTrackSpeed[t] == 0.0f) || swapped) {
        stopSample(TRACK_BASE[t]);
        stopSample(TRACK_DAMAGED2[t]);
        stopSample(TRACK_DAMAGED[t]);
    }
    if ((s != 0.0f && lastTrackSpeed[t] == 0.0f) || swapped)
        playSound(sample, tank.position.x, tank.position.y, rate, true);
    else
        adjustSound(sample, tank.position.x, tank.position.y, rate, true);
    trackSampleInUse[t] = sample;
    lastTrackSpeed[t] = s;
}

void MatchSound::turnSound(int tankIndex, const Tank& tank, bool turning) {
    const int t = tankIndex == 0 ? 0 : 1;
    if (turning) {
        if (rotateVoice[t] == -1)
            rotateVoice[t] =
                playSound(TRACK_ROTATE[t], tank.position.x, tank.position.y, 1.0f, true);
        else
            moveVoice(rotateVoice[t], tank.position.x, tank.position.y);
        return;
    }
    if (rotateVoice[t] != -1) {
        if (enabled && output)
            output->voiceStop(rotateVoice[t]);
        rotateVoice[t] = -1;
    }
}

// Once per even second from 30 down to 0, however many frames show it.
void MatchSound::clockAlarm(int seconds) {
    if (seconds < 0 || seconds > 30 || seconds % 2 != 0)
        return;
    if (seconds != lastAlarmSecond)
        playSoundAt(SFX_ALARM, 320.0f);
    lastAlarmSecond = seconds;
}

void MatchSound::stopAll() {
    for (int id = 0; id < SFX_MATCH_COUNT; ++id)
        stopSample(id);
}
