/*
 * Turns one update's match keys, indexed by MatchKey, into scan-code states, which the default
 * bindings then read as a tank's controls.
 */
#include "control/MatchKeys.h"

#include "control/BoundKeyboard.h"

// Parallel to matchKeyCodes and in MatchKey order: a key added or moved must change in all three.
const char* const matchKeyNames[MATCH_KEY_COUNT] = {
    "Q", "W", "A",     "S",     "E",     "D",     "U",     "I",     "J",   "K",
    "O", "L", "7_PAD", "8_PAD", "4_PAD", "5_PAD", "9_PAD", "6_PAD", "ESC",
};

const int matchKeyCodes[MATCH_KEY_COUNT] = {
    KEYCODE_Q,     KEYCODE_W,     KEYCODE_A,     KEYCODE_S,     KEYCODE_E,
    KEYCODE_D,     KEYCODE_U,     KEYCODE_I,     KEYCODE_J,     KEYCODE_K,
    KEYCODE_O,     KEYCODE_L,     KEYCODE_7_PAD, KEYCODE_8_PAD, KEYCODE_4_PAD,
    KEYCODE_5_PAD, KEYCODE_9_PAD, KEYCODE_6_PAD, KEYCODE_ESC,
};

KeyState keyStateOf(const MatchKeys& keys) {
    KeyState state;
    for (int k = 0; k < MATCH_KEY_COUNT; ++k)
        state.down[matchKeyCodes[k]] = keys.down[k];
    return state;
}

TankControls MatchKeyboard::controls(int tank) const {
    return boundKeyControls(defaultBindings(), tank, keyStateOf(now_), keyStateOf(previous_));
}
