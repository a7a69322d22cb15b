#pragma once
// A gamepad as a tank's controls. The shell copies the library's view of a
// pad into a PadSnapshot once per update; PadReader turns the snapshots into
// the tank's controls with the pad bindings: a stick pushed beyond the dead
// zone works like a key going down (one press, however long it stays there),
// back near the middle like its release; a button held is a key held.
#include "control/Bindings.h"
#include "match/TankControls.h"

#include <cstdint>

// One pad as read in one update.
struct PadSnapshot {
    bool present = false; // false: no pad (never was, or gone)
    // Each stick's position, -128 (left, up) to 127 (right, down).
    std::int16_t x[PAD_STICKS] = {};
    std::int16_t y[PAD_STICKS] = {};
    bool button[PAD_BUTTONS] = {};
};

class PadReader {
  public:
    explicit PadReader(const ControlBindings& bindings) : bindings_(bindings) {}
    // Everything released, as at the start of a match.
    void reset();
    // The pad as it is for the next update. A pad that is not present
    // releases everything: nothing pressed, no fire.
    void sample(const PadSnapshot& pad);
    TankControls controls() const;

    // Whether an input counts as down after the latest sample.
    bool inputDown(PadInput input) const;

  private:
    const ControlBindings& bindings_;
    // Per stick and way (left, right, up, down): pushed.
    bool pushed_[PAD_STICKS][4] = {};
    bool button_[PAD_BUTTONS] = {};
    bool active_[ACTION_COUNT] = {};
    bool wasActive_[ACTION_COUNT] = {};
};

// Both of a tank's controls in one: a press of either is a press, fire held on
// either is fire held.
TankControls mergeControls(const TankControls& a, const TankControls& b);
