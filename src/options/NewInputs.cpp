/*
 * Finds the first key and the first pad input that went down since the previous call by comparing
 * each new snapshot with the one kept from before; start() must run first, so that whatever is
 * already held becomes the baseline.
 */
#include "options/NewInputs.h"

#include <algorithm>

PadInput NewInputs::input(int i) {
    if (i < PAD_BUTTONS)
        return PadInput{PAD_BUTTON, static_cast<std::uint8_t>(i)};
    // With i = PAD_BUTTONS + 6, stick is 1 and way is 2: the second stick's third direction. The
    // four stick kinds must therefore stay consecutive from PAD_STICK_LEFT.
    const int stick = (i - PAD_BUTTONS) / 4;
    const int way = (i - PAD_BUTTONS) % 4;
    return PadInput{static_cast<PadInputKind>(PAD_STICK_LEFT + way),
                    static_cast<std::uint8_t>(stick)};
}

void NewInputs::padsDown(const PadSnapshot pads[2], bool down[INPUTS]) {
    pads_[0].sample(pads[0]);
    pads_[1].sample(pads[1]);
    for (int i = 0; i < INPUTS; ++i)
        down[i] = pads_[0].inputDown(input(i)) || pads_[1].inputDown(input(i));
}

void NewInputs::start(const KeyState& keys, const PadSnapshot pads[2]) {
    keys_ = keys;
    pads_[0].reset();
    pads_[1].reset();
    padsDown(pads, down_);
}

void NewInputs::sample(const KeyState& keys, const PadSnapshot pads[2], OptionsInput& in) {
    in.newKey = 0;
    for (int code = 1; code < KEY_CODE_COUNT && in.newKey == 0; ++code)
        if (keys.down[code] && !keys_.down[code])
            in.newKey = code;
    keys_ = keys;

    in.padPresent = pads[0].present || pads[1].present;
    bool down[INPUTS];
    padsDown(pads, down);
    in.hasPadInput = false;
    for (int i = 0; i < INPUTS && !in.hasPadInput; ++i)
        if (down[i] && !down_[i]) {
            in.hasPadInput = true;
            in.padInput = input(i);
        }
    std::copy(down, down + INPUTS, down_);
}
