#pragma once
// The keyboard of a match with the players' own keys: the keys down in this
// update and in the one before, and each tank's controls from its bound keys.
#include "control/Bindings.h"
#include "control/KeyNames.h"
#include "match/TankControls.h"

// A tank's controls from the keys of its bindings: a turn or the lever is
// pressed when one of its keys went down (several going down at once are one
// press), fire is held while one of its keys is down.
TankControls boundKeyControls(const ControlBindings& b, int tank, const KeyState& now,
                              const KeyState& before);

class BoundKeyboard {
  public:
    explicit BoundKeyboard(const ControlBindings& bindings) : bindings_(bindings) {}
    // Forgets every key (all up), as at the start of a match.
    void reset() { now_ = before_ = KeyState(); }
    // The keys down for the next update.
    void sample(const KeyState& now) {
        before_ = now_;
        now_ = now;
    }
    bool released(int code) const { return !now_.down[code] && before_.down[code]; }
    TankControls controls(int tank) const {
        return boundKeyControls(bindings_, tank, now_, before_);
    }

  private:
    const ControlBindings& bindings_;
    KeyState now_;
    KeyState before_;
};
