#pragma once
// What each tank did in a match, for the results screen: shots fired, hits
// that cost the other tank armour, and when the match was decided. Counted
// from the states the match passes through, outside the simulation, which
// never knows it is watched (a tally changes nothing a match plays).
//
// What counts: shots fired until the match is decided (after it a tank's
// fire key stays frozen, so further shots are nobody's choice), and hits
// until the result is final (a shot still in flight after a tank was
// destroyed can still turn the result; after the clock ran out nothing
// changes it). A hit is a shot that took armour: hits on a tank already
// destroyed take none and are not counted.
#include "match/MatchRun.h"
#include "match/MatchWorld.h"

#include <cstdint>

struct TankTally {
    std::int32_t shots = 0;
    std::int32_t hits = 0;
};

struct MatchTally {
    TankTally tanks[2]; // green, red
    // The updates run when the match was decided; -1 while it is not.
    std::int64_t decidedAfter = -1;
};

// The few numbers of a state that the next update's count compares with.
struct TallyMark {
    std::int32_t nextShot = 0;
    float armour[2] = {0.0f, 0.0f};
    bool matchOver = false;
    bool timeUp = false;
};

TallyMark tallyMark(const MatchWorld& world, const MatchRun& run);

// Adds the counts of `more` (later updates) to `tally`.
void addTally(MatchTally& tally, const MatchTally& more);

// Adds what happened in one update: before is the mark of the state before
// it, world and run are as the update left them.
void tallyUpdate(MatchTally& tally, const TallyMark& before, const MatchWorld& world,
                 const MatchRun& run);

// A tally that follows a match update by update: start() on the state before
// the first update, update() after each.
class MatchCounter {
  public:
    void start(const MatchWorld& world, const MatchRun& run) {
        tally_ = MatchTally();
        mark_ = tallyMark(world, run);
    }
    void update(const MatchWorld& world, const MatchRun& run) {
        tallyUpdate(tally_, mark_, world, run);
        mark_ = tallyMark(world, run);
    }
    const MatchTally& tally() const { return tally_; }

  private:
    MatchTally tally_;
    TallyMark mark_;
};
