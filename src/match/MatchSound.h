#pragma once
// Every sound of a match: one-shot effects placed in stereo by position, the
// track rumble that follows a tank's speed and damage, and the turning grind.
#include "config/Constants.h"
#include "core/ResourceIds.h"
#include "match/SoundOutput.h"

struct Tank;

class MatchSound {
  public:
    // Output may be null (no sound at all). enabled: whether a sound driver
    // is installed (the game asks here). The tuning's reverseStereo swaps the
    // stereo sides; constants may be null (sides as they are) and must
    // outlive the sound.
    SoundOutput* output = nullptr;
    bool enabled = false;
    const Constants* constants = nullptr;

    // State kept for the whole run; matchStarted forgets the voices and the
    // last alarm second, the track state carries over.
    int trackSampleInUse[2] = {SFX_TRACKBASE_P1, SFX_TRACKBASE_P2};
    float lastTrackSpeed[2] = {0.0f, 0.0f};
    int rotateVoice[2] = {-1, -1};
    int lastAlarmSecond = -1;

    // The values handed to the output for a position and pitch.
    int panFor(float x) const;     // clamped to 0..255
    static int volumeFor(float y); // 255 at y = 240
    static int frequencyFor(float pitch);

    int playSound(int id, float x, float y, float pitch, bool loop);
    void adjustSound(int id, float x, float y, float pitch, bool loop);
    void moveVoice(int voice, float x, float y);
    int playSoundAt(int id, float x);
    void stopSample(int id);

    // Called when a match starts: voices of an earlier match are never reused,
    // and the alarm sounds again from its first beep.
    void matchStarted();
    // Track rumble of tank 0 (green) or 1 (red), once per update.
    void trackSound(int tankIndex, const Tank& tank, float maxSpeed, float maxArmor);
    // Turning grind of a tank: turning is whether its hull turned this update.
    void turnSound(int tankIndex, const Tank& tank, bool turning);
    // The clock alarm, called once per drawn frame while 0 minutes and an even
    // number of seconds up to 30 are shown.
    void clockAlarm(int seconds);
    // Stops every loaded sample of the match (end of a match).
    void stopAll();
};
