#pragma once
// The presses every computer driver (and the Master's plans) steers with:
// the latched turns and the cycling lever as a person's keys move them, and
// the gun turn that allows for the hull's own turn in the same update.
#include "match/Tank.h"

struct Constants;

// -1, 0 or +1 by the sign of v.
int signOf(float v);
// The lever's position as -1, 0 or +1.
int leverOf(const Tank& t);

// The presses that take a latch (-1, 0, +1) to `wanted` in one update: a
// press starts a turn, a second press of the same key stops it, the
// opposite key reverses it.
void pressTowards(float latch, int wanted, bool& leftPress, bool& rightPress);

// The gun turn that brings a gun at `gunAngle` towards `wanted` (degrees)
// this update while the hull makes its own turn `bodyTurn` (the gun turns
// with the hull): none once within half a gun step. `error` is how far the
// gun points off `wanted` after the hull's turn and before its own.
struct GunTurn {
    int turn;
    float error;
};
GunTurn gunTurnTowards(float gunAngle, int bodyTurn, float wanted, const Constants& c);
