#pragma once
// One match as the loop sees it, apart from the timer, the drawing and where
// the controls come from: one logic update per call with the two tanks'
// controls, the decision by armour, the match clock and the ten-second run-out.
#include "match/MatchWorld.h"
#include "match/TankControls.h"

#include <cstdint>

class MatchRun {
  public:
    bool stopRequested = false;
    bool matchOver = false;
    bool timeUp = false;
    std::int32_t winner = -1; // -1 draw, 0 green, 1 red
    std::int32_t runOut = 0;
    // Updates run since start().
    std::int64_t updates = 0;
    // Whether each tank's fire was held in the last update before the
    // decision; after it the controls are frozen at that.
    bool heldFire[2] = {false, false};

    // Resets the run state and the turn latches and sets the world's clock
    // to logicFramesPerMatch.
    void start(MatchWorld& world);
    // One logic update with the tanks' controls: logicUpdate, the decision,
    // the clock and the run-out count. Once the match is decided the controls
    // are frozen: turns stay latched, fire keeps the value of the deciding
    // update, the lever stays put.
    void update(MatchWorld& world, const TankControls& green, const TankControls& red);
    // The loop ends once the run-out is over (or a stop was requested).
    bool finished() const { return runOut <= 0 || stopRequested; }
};

// The most updates a match under this tuning can run: the clock's
// logicFramesPerMatch, the update that finds it run out, and the run-out.
std::int64_t longestMatchUpdates(const Constants& constants);
