/*
 * Reads the keyboard in two ways: held keys from Allegro's key array, and typed characters from
 * its key buffer. Both samplers go through pollKeyboardIfNeeded(), which refreshes the array where
 * needed and hands the display its keys before anything is copied. The compile-time checks tie the
 * game's key numbers to the library's, since sampleKeyState() copies by index without translation.
 */
#include "shell/AllegroKeys.h"
#include "shell/ScaledDisplay.h"

#include <allegro.h>

// The key names and numbers of the pure code are Allegro's scan codes.
static_assert(KEY_CODE_COUNT == KEY_MAX, "one scan code per key name");
static_assert(KEYCODE_A == KEY_A && KEYCODE_D == KEY_D && KEYCODE_E == KEY_E &&
                  KEYCODE_I == KEY_I && KEYCODE_J == KEY_J && KEYCODE_K == KEY_K &&
                  KEYCODE_L == KEY_L && KEYCODE_O == KEY_O && KEYCODE_Q == KEY_Q &&
                  KEYCODE_S == KEY_S && KEYCODE_U == KEY_U && KEYCODE_W == KEY_W,
              "letters");
static_assert(KEYCODE_4_PAD == KEY_4_PAD && KEYCODE_5_PAD == KEY_5_PAD &&
                  KEYCODE_6_PAD == KEY_6_PAD && KEYCODE_7_PAD == KEY_7_PAD &&
                  KEYCODE_8_PAD == KEY_8_PAD && KEYCODE_9_PAD == KEY_9_PAD,
              "keypad");
static_assert(KEYCODE_ESC == KEY_ESC && KEYCODE_F10 == KEY_F10 && KEYCODE_F11 == KEY_F11 &&
                  KEYCODE_CAPSLOCK == KEY_CAPSLOCK,
              "the game's own keys, the last key");

static_assert(ENTRY_SCAN_BACKSPACE == KEY_BACKSPACE && ENTRY_SCAN_DEL == KEY_DEL &&
                  ENTRY_SCAN_HOME == KEY_HOME && ENTRY_SCAN_END == KEY_END &&
                  ENTRY_SCAN_LEFT == KEY_LEFT && ENTRY_SCAN_RIGHT == KEY_RIGHT &&
                  ENTRY_SCAN_ENTER == KEY_ENTER && ENTRY_SCAN_ENTER_PAD == KEY_ENTER_PAD &&
                  ENTRY_SCAN_ESC == KEY_ESC && ENTRY_SCAN_UP == KEY_UP &&
                  ENTRY_SCAN_DOWN == KEY_DOWN,
              "the text fields' scan codes are the library's");

namespace {
class AllegroKeyBuffer : public KeyBuffer {
  public:
    // Drops typed characters only; keys still held stay set in the key array.
    void clear() override { clear_keybuf(); }
    bool keyWaiting() override { return keypressed() != 0; }
    // Waits when the buffer is empty, so ask keyWaiting() first where blocking is not wanted. The
    // low byte is the character, the bits above it the scan code.
    int readKey() override { return readkey(); }
};
} // namespace

KeyBuffer& typedKeys() {
    static AllegroKeyBuffer buffer;
    return buffer;
}

// Every screen samples the keyboard through here, so F10 (window scale) and
// F11 (full screen) work on every screen.
void pollKeyboardIfNeeded() {
    // Some drivers update the key array only when polled; without this it would go stale.
    if (keyboard_needs_poll())
        poll_keyboard();
    ScaledDisplay::instance().handleKeys(key[KEY_F10] != 0, key[KEY_F11] != 0);
}

ScreenKeys sampleScreenKeys() {
    pollKeyboardIfNeeded();
    // These are held states, not presses: a key kept down reads true in sample after sample.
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

void sampleKeyState(KeyState& keys) {
    pollKeyboardIfNeeded();
    // Scan codes start at 1, so slot 0 stays as the caller had it; the bound equals KEY_MAX, which
    // keeps key[k] inside the array.
    for (int k = 1; k < KEY_CODE_COUNT; ++k)
        keys.down[k] = key[k] != 0;
}
