#pragma once
// The keyboard's keys by number and name, without the library: the numbers
// are Allegro 4's scan codes (KEY_A = 1 ... KEY_CAPSLOCK = 126) and the
// names those of its KEY_ constants without the prefix ("A", "9_PAD", "ESC").
// The shell checks at compile time that the numbers agree with the library.
#include "core/KeyEdges.h"

#include <string>
#include <string_view>

// Scan codes run from 1 to KEY_CODE_COUNT - 1; 0 is no key.
constexpr int KEY_CODE_COUNT = 127;

// A few codes the game itself names.
constexpr int KEYCODE_A = 1;
constexpr int KEYCODE_D = 4;
constexpr int KEYCODE_E = 5;
constexpr int KEYCODE_I = 9;
constexpr int KEYCODE_J = 10;
constexpr int KEYCODE_K = 11;
constexpr int KEYCODE_L = 12;
constexpr int KEYCODE_O = 15;
constexpr int KEYCODE_Q = 17;
constexpr int KEYCODE_S = 19;
constexpr int KEYCODE_U = 21;
constexpr int KEYCODE_W = 23;
constexpr int KEYCODE_4_PAD = 41;
constexpr int KEYCODE_5_PAD = 42;
constexpr int KEYCODE_6_PAD = 43;
constexpr int KEYCODE_7_PAD = 44;
constexpr int KEYCODE_8_PAD = 45;
constexpr int KEYCODE_9_PAD = 46;
constexpr int KEYCODE_F10 = 56;
constexpr int KEYCODE_F11 = 57;
constexpr int KEYCODE_ESC = 59;
constexpr int KEYCODE_CAPSLOCK = 126;
// The menu screens' keys (ScreenKeys).
constexpr int KEYCODE_DEL = 77;
constexpr int KEYCODE_HOME = 78;
constexpr int KEYCODE_END = 79;
constexpr int KEYCODE_PGUP = 80;
constexpr int KEYCODE_PGDN = 81;
constexpr int KEYCODE_LEFT = 82;
constexpr int KEYCODE_RIGHT = 83;
constexpr int KEYCODE_UP = 84;
constexpr int KEYCODE_DOWN = 85;
constexpr int KEYCODE_SPACE = 75;
constexpr int KEYCODE_ENTER = 67;

// The name of a scan code ("A", "9_PAD", "LCONTROL"); null outside 1..126.
const char* keyName(int code);

// The key as a player reads it on the screen: "Keypad 7", "Left arrow",
// "Left Ctrl", "Page Up", "A", "["; controls.cfg keeps keyName's names.
// Empty outside 1..126.
std::string readableKeyName(int code);

// The scan code of a name, upper or lower case; the keypad's digits may also
// be written "PAD_9" for "9_PAD". 0 when no key has that name.
int keyCodeOf(std::string_view name);

// Which keys are down, by scan code.
struct KeyState {
    bool down[KEY_CODE_COUNT] = {};
};

// The menu screens' keys as they stand in every key's state.
ScreenKeys screenKeysOf(const KeyState& keys);
