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

ScrollKeys sampleScrollKeys() {
    pollKeyboardIfNeeded();
    ScrollKeys keys;
    keys.esc = key[KEY_ESC] != 0;
    keys.up = key[KEY_UP] != 0;
    keys.down = key[KEY_DOWN] != 0;
    keys.pgUp = key[KEY_PGUP] != 0;
    keys.pgDn = key[KEY_PGDN] != 0;
    keys.home = key[KEY_HOME] != 0;
    keys.end = key[KEY_END] != 0;
    return keys;
}
