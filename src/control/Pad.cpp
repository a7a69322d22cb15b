/*
 * Reduces a pad snapshot to on/off states per action, then to a tank's controls. sample() first
 * updates the stick ways and buttons, then works out each action from its bound inputs through
 * inputDown(). controls() compares the last two samples, so it gives the same answer until the
 * next sample.
 */
#include "control/Pad.h"

namespace {
// A way of a stick: its axis position, with left and up negative.
int along(const PadSnapshot& pad, int stick, int way) {
    const int x = pad.x[stick];
    const int y = pad.y[stick];
    switch (way) {
    case 0:
        return -x;
    case 1:
        return x;
    case 2:
        return -y;
    default:
        return y;
    }
}
} // namespace

void PadReader::reset() {
    for (auto& ways : pushed_)
        for (bool& w : ways)
            w = false;
    for (bool& b : button_)
        b = false;
    for (int a = 0; a < ACTION_COUNT; ++a)
        active_[a] = wasActive_[a] = false;
}

void PadReader::sample(const PadSnapshot& pad) {
    // Pushed beyond the dead zone presses; back within half of it releases,
    // so a stick resting on the edge does not press again and again.
    const int press = bindings_.padDeadZone * 128 / 100;
    // With a dead zone of 50, press is 64 and release 32: 65 pushes, 33 to 64 keeps the earlier
    // state, 32 lets go.
    const int release = press / 2;
    for (int s = 0; s < PAD_STICKS; ++s)
        for (int w = 0; w < 4; ++w) {
            const int v = pad.present ? along(pad, s, w) : 0;
            if (v > press)
                pushed_[s][w] = true;
            else if (v <= release)
                pushed_[s][w] = false;
        }
    for (int i = 0; i < PAD_BUTTONS; ++i)
        button_[i] = pad.present && pad.button[i];
    for (int a = 0; a < ACTION_COUNT; ++a) {
        // Saved before it is overwritten, as controls() finds a press by comparing the two; a
        // skipped sample would repeat the press.
        wasActive_[a] = active_[a];
        bool on = false;
        const PadList& l = bindings_.pad[a];
        for (int i = 0; i < l.count; ++i)
            on = on || inputDown(l.input[i]);
        active_[a] = on;
    }
}

bool PadReader::inputDown(PadInput input) const {
    if (input.kind == PAD_BUTTON)
        return input.index < PAD_BUTTONS && button_[input.index];
    // The subtraction gives the way 0 to 3, so the stick kinds must follow along()'s order.
    return input.index < PAD_STICKS && pushed_[input.index][input.kind - PAD_STICK_LEFT];
}

TankControls PadReader::controls() const {
    auto pressed = [this](int a) { return active_[a] && !wasActive_[a]; };
    TankControls c;
    c.gunLeft = pressed(ACTION_GUN_LEFT);
    c.gunRight = pressed(ACTION_GUN_RIGHT);
    c.bodyLeft = pressed(ACTION_BODY_LEFT);
    c.bodyRight = pressed(ACTION_BODY_RIGHT);
    c.lever = pressed(ACTION_LEVER);
    // Fire follows the held state; the other controls last one sample.
    c.fire = active_[ACTION_FIRE];
    return c;
}

TankControls mergeControls(const TankControls& a, const TankControls& b) {
    return TankControls::fromBits(static_cast<std::uint8_t>(a.toBits() | b.toBits()));
}
