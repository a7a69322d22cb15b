#include "shell/AllegroKeys.h"
#include "shell/ScaledDisplay.h"

#include <allegro.h>

// Every screen samples the keyboard through here, so F10 (window scale) and
// F11 (full screen) work on every screen.
void pollKeyboardIfNeeded() {
    if (keyboard_needs_poll())
        poll_keyboard();
    ScaledDisplay::instance().handleKeys();
}

ScreenKeys sampleScreenKeys() {
    pollKeyboardIfNeeded();
    ScreenKeys keys;
    keys.esc = key[KEY_ESC] != 0;
    keys.enter = key[KEY_ENTER] != 0;
    keys.up = key[KEY_UP] != 0;
    keys.down = key[KEY_DOWN] != 0;
    keys.left = key[KEY_LEFT] != 0;
    keys.right = key[KEY_RIGHT] != 0;
    keys.pgUp = key[KEY_PGUP] != 0;
    keys.pgDn = key[KEY_PGDN] != 0;
    keys.home = key[KEY_HOME] != 0;
    keys.end = key[KEY_END] != 0;
    keys.del = key[KEY_DEL] != 0;
    keys.space = key[KEY_SPACE] != 0;
    return keys;
}

namespace {
// Allegro's scan code for every match key, by MatchKey.
const int MATCH_SCANCODES[MATCH_KEY_COUNT] = {
    KEY_Q, KEY_W, KEY_A,     KEY_S,     KEY_E,     KEY_D,     KEY_U,     KEY_I,     KEY_J,   KEY_K,
    KEY_O, KEY_L, KEY_7_PAD, KEY_8_PAD, KEY_4_PAD, KEY_5_PAD, KEY_9_PAD, KEY_6_PAD, KEY_ESC,
};
} // namespace

void sampleMatchKeys(MatchKeys& keys) {
    pollKeyboardIfNeeded();
    for (int k = 0; k < MATCH_KEY_COUNT; ++k)
        keys.down[k] = key[MATCH_SCANCODES[k]] != 0;
}
