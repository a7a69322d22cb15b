#pragma once
// Records a match as it is played: the starting state when it begins, then
// the controls of every update as driveUpdate returns them, a state hash every
// REPLAY_HASH_INTERVAL updates and after the last, and the result. The run
// storage is reserved at the start for the longest match the tuning allows, so
// recording an update allocates nothing.
#include "control/ControlSource.h"
#include "match/MatchRun.h"
#include "match/MatchWorld.h"
#include "replay/Replay.h"

class ReplayRecorder {
  public:
    // Takes the starting state from the world as it is now, just before its
    // first update: the tuning, the arena, the screen size, the rock masks'
    // fingerprint and the game generator's state. Names, drivers, date and
    // arena name are set in replay() by the caller.
    void begin(const MatchWorld& world);
    // After each update, with the controls it ran with.
    void record(const UpdateControls& used, const MatchWorld& world, const MatchRun& run);
    // After the last update: the last hash and the result.
    void finish(const MatchWorld& world, const MatchRun& run, std::uint8_t ending);

    bool recording() const { return recording_; }
    Replay& replay() { return replay_; }
    const Replay& replay() const { return replay_; }

  private:
    Replay replay_;
    bool recording_ = false;
    bool lastHashed_ = false;
};

// The most updates a match with this tuning can run: the clock, the update
// at 0 and the ten-second run-out.
std::int64_t longestMatch(const Constants& constants);
