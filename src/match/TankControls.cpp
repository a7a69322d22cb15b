/*
 * Packs one update's controls into a byte and back, and turns key presses into lasting turns.
 * toBits and fromBits must use the same bit for each flag.
 */
#include "match/TankControls.h"

std::uint8_t TankControls::toBits() const {
    return static_cast<std::uint8_t>((gunLeft ? 1 : 0) | (gunRight ? 2 : 0) | (bodyLeft ? 4 : 0) |
                                     (bodyRight ? 8 : 0) | (lever ? 16 : 0) | (fire ? 32 : 0));
}

TankControls TankControls::fromBits(std::uint8_t bits) {
    TankControls c;
    c.gunLeft = (bits & 1) != 0;
    c.gunRight = (bits & 2) != 0;
    c.bodyLeft = (bits & 4) != 0;
    c.bodyRight = (bits & 8) != 0;
    c.lever = (bits & 16) != 0;
    c.fire = (bits & 32) != 0;
    return c;
}

namespace {
void turnLeft(float& turn) {
    turn = turn < 0.0f ? 0.0f : -1.0f;
}
void turnRight(float& turn) {
    turn = turn > 0.0f ? 0.0f : 1.0f;
}
} // namespace

void latchTurns(TurnLatches& latches, const TankControls& controls) {
    // Both keys in one update end at +1 from any state: from -1, left gives 0 and right then gives
    // +1.
    if (controls.gunLeft)
        turnLeft(latches.gun);
    if (controls.gunRight)
        turnRight(latches.gun);
    if (controls.bodyLeft)
        turnLeft(latches.body);
    if (controls.bodyRight)
        turnRight(latches.body);
}
