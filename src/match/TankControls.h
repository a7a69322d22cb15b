#pragma once
// What drives one tank for one logic update, whoever produces it (keys, a
// pad, a computer driver, a replay, the network): the turn presses of this
// update, the lever press and whether fire is held. The turns themselves are
// latched by the match (a press starts a turn that goes on until the next
// press), so a source only says what was pressed.
#include <cstdint>

struct TankControls {
    bool gunLeft = false;   // the gun's turn-left key went down this update
    bool gunRight = false;  // the gun's turn-right key went down this update
    bool bodyLeft = false;  // the hull's turn-left key went down this update
    bool bodyRight = false; // the hull's turn-right key went down this update
    bool lever = false;     // the lever key went down this update
    bool fire = false;      // the fire key is held

    // The six flags as bits 0..5 (gunLeft first), for recording and sending.
    std::uint8_t toBits() const;
    // Only bits 0..5 are read; higher bits are ignored.
    static TankControls fromBits(std::uint8_t bits);
    bool operator==(const TankControls& o) const { return toBits() == o.toBits(); }
    bool operator!=(const TankControls& o) const { return !(*this == o); }
};

// The latched turns of one tank: -1 left, 0 still, +1 right.
struct TurnLatches {
    float gun = 0.0f;
    float body = 0.0f;
};

// The latch table: a press starts a turn, a second press of the same key stops
// it, the opposite key reverses it at once. Left is applied before right.
void latchTurns(TurnLatches& latches, const TankControls& controls);
