#pragma once
// What went down between two samples of the keys and pads, for the Options
// screen setting a key or a pad input: the first key that went down (by scan
// code), whether a pad is there, and the first pad input that went down on
// either pad: a button, or a stick pushed one way by the pads' own rule
// (PadReader: beyond the dead zone the players' bindings give; back within
// half of it before it counts again), the rule a match reads the pads by.
#include "control/KeyNames.h"
#include "control/Pad.h"
#include "options/OptionsScreen.h"

class NewInputs {
  public:
    explicit NewInputs(const ControlBindings& bindings)
        : pads_{PadReader(bindings), PadReader(bindings)} {}

    // The keys and pads as the screen opens: what is down then is not new.
    void start(const KeyState& keys, const PadSnapshot pads[2]);
    // This pass's keys and pads, into in.newKey, in.padPresent,
    // in.hasPadInput and in.padInput.
    void sample(const KeyState& keys, const PadSnapshot pads[2], OptionsInput& in);

  private:
    // Every pad input in the order they are looked at: the buttons, then
    // each stick left, right, up and down.
    static constexpr int INPUTS = PAD_BUTTONS + PAD_STICKS * 4;
    static PadInput input(int i);
    // Samples both pads; which inputs are down on either.
    void padsDown(const PadSnapshot pads[2], bool down[INPUTS]);

    KeyState keys_;
    PadReader pads_[2];
    bool down_[INPUTS] = {};
};
