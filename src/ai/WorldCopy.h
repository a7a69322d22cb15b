#pragma once
// A match world of a driver's own: a copy of the match as the screen shows
// it (both tanks, their turn latches, the clock, the rock in an arena of its
// own, the shots in flight in a fixed store of its own; no particles, no
// sound), taken afresh whenever it is needed. The Master plays its plans
// forward in one; the red tank's driver reads the match through one
// mirrored left to right, so that it drives from the left exactly as the
// green tank's driver does and a level plays alike from either side.
//
// Copying one makes a fresh store: what it holds is copied in again before
// it is read.
#include "arena/Arena.h"
#include "match/MatchWorld.h"
#include "match/TankControls.h"

class WorldCopy : public MatchWorld {
  public:
    explicit WorldCopy(int slots);
    WorldCopy(const WorldCopy& o) : WorldCopy(o.slots_) {}
    WorldCopy& operator=(const WorldCopy&) = delete;

    // The match as it stands, the rock and every live shot (as many as the
    // store holds) with it; mirrored left to right across the arena's
    // middle when `mirrored` (x to width - x, angles a to 180 - a, turn
    // latches reversed, each cell's image flipped).
    void copyFrom(const MatchWorld& world, bool mirrored);

  private:
    Arena own_;
    int slots_;
};

// Controls for the mirrored match as a tank of the real one presses them:
// left and right turns exchanged.
TankControls mirroredControls(const TankControls& c);
