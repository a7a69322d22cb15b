#pragma once
// Playing a replay back: a control source that gives each tank its recorded
// controls update by update, the setting up of a match from the recorded
// starting state, and the check of the recorded state hashes.
#include "control/ControlSource.h"
#include "match/MatchResult.h"
#include "match/MatchRun.h"
#include "match/MatchWorld.h"
#include "replay/Replay.h"

class ReplaySource : public ControlSource {
  public:
    explicit ReplaySource(const Replay& replay) : replay_(replay) {}
    // The recorded controls of the tank for that update; none past the end.
    TankControls nextControls(const MatchWorld& world, int tank, std::int64_t update) override;

  private:
    const Replay& replay_;
    std::size_t run_ = 0;
    std::int64_t runStart_ = 0; // update number of the first update of run_
};

// Puts the recorded starting state in place: the tuning and the arena into
// the given stores (the world must point at them) and the screen size into
// the world. Tanks, stores and the run are then started as for any match,
// and startReplayRandom goes last, just before the first update (where the
// recorder read the generator).
void applyReplayStart(const Replay& replay, Constants& constants, Arena& arena, MatchWorld& world);
void startReplayRandom(const Replay& replay);

// Compares the recorded state hashes as the playback reaches them.
class ReplayChecker {
  public:
    explicit ReplayChecker(const Replay& replay) : replay_(replay) {}
    // After update `update` (counted from 0): false when a hash was recorded
    // for it and the match's state differs; then mismatchUpdate, expected and
    // actual say where and what.
    bool check(std::int64_t update, const MatchWorld& world, const MatchRun& run);
    std::int64_t mismatchUpdate = -1;
    std::uint64_t expected = 0;
    std::uint64_t actual = 0;
    // Recorded hashes compared so far.
    std::size_t compared() const { return next_; }

  private:
    const Replay& replay_;
    std::size_t next_ = 0;
};

// Whether a playback ended as the recording did: after as many updates as
// were recorded, with the recorded result (who won matters only when the
// match was decided).
bool endedAsRecorded(const Replay& replay, std::int64_t updates, const MatchResult& result);
