#include "shell/AllegroKeys.h"

#include <allegro.h>

void pollKeyboardIfNeeded() {
    if (keyboard_needs_poll())
        poll_keyboard();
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
    return keys;
}
