// The game's platform: the one place that reads Allegro's keyboard and
// joysticks, the clock, and sleeps; the picture goes to the screen through
// ScaledDisplay.
#include "shell/AllegroPlatform.h"

#include "shell/ScaledDisplay.h"

#include <allegro.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

// The key names and numbers of the pure code are Allegro's scan codes.
static_assert(KEY_CODE_COUNT == KEY_MAX, "one scan code per key name");
// These checks let keyState() copy Allegro's key table index by index, with no translation; a
// number that differs stops the build instead of swapping keys in the game.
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
static_assert(KEYCODE_ENTER == KEY_ENTER && KEYCODE_UP == KEY_UP && KEYCODE_DOWN == KEY_DOWN &&
                  KEYCODE_LEFT == KEY_LEFT && KEYCODE_RIGHT == KEY_RIGHT &&
                  KEYCODE_PGUP == KEY_PGUP && KEYCODE_PGDN == KEY_PGDN &&
                  KEYCODE_HOME == KEY_HOME && KEYCODE_END == KEY_END && KEYCODE_DEL == KEY_DEL &&
                  KEYCODE_SPACE == KEY_SPACE,
              "the menu screens' keys");

static_assert(ENTRY_SCAN_BACKSPACE == KEY_BACKSPACE && ENTRY_SCAN_DEL == KEY_DEL &&
                  ENTRY_SCAN_HOME == KEY_HOME && ENTRY_SCAN_END == KEY_END &&
                  ENTRY_SCAN_LEFT == KEY_LEFT && ENTRY_SCAN_RIGHT == KEY_RIGHT &&
                  ENTRY_SCAN_ENTER == KEY_ENTER && ENTRY_SCAN_ENTER_PAD == KEY_ENTER_PAD &&
                  ENTRY_SCAN_ESC == KEY_ESC && ENTRY_SCAN_UP == KEY_UP &&
                  ENTRY_SCAN_DOWN == KEY_DOWN,
              "the text fields' scan codes are the library's");

namespace {

// Passes the calls straight to Allegro's own keyboard buffer and keeps nothing itself. readkey()
// waits when the buffer is empty, so a caller that must not block asks keyWaiting() first.
class AllegroKeyBuffer : public KeyBuffer {
  public:
    void clear() override { clear_keybuf(); }
    bool keyWaiting() override { return keypressed() != 0; }
    int readKey() override { return readkey(); }
};

// Every sample of the keys polls the keyboard when the driver needs it and
// hands F10 (window scale) and F11 (full screen) to the display, so both
// work on every screen and in every match.
void pollKeyboard() {
    if (keyboard_needs_poll())
        poll_keyboard();
    // Handed over as held or not held at this sample, not as key presses, so a key held down is
    // reported again at each poll.
    ScaledDisplay::instance().handleKeys(key[KEY_F10] != 0, key[KEY_F11] != 0);
}

// A pad's device may go away while the game runs (unplugged, battery empty);
// the library keeps its last state then, so the device itself is looked at.
bool padDeviceThere(int pad) {
#ifdef ALLEGRO_LINUX
    // Pad 0 is looked for as /dev/input/js0, then under the older name /dev/js0; either one is
    // enough.
    char path[32];
    std::snprintf(path, sizeof path, "/dev/input/js%d", pad);
    if (access(path, F_OK) == 0)
        return true;
    std::snprintf(path, sizeof path, "/dev/js%d", pad);
    return access(path, F_OK) == 0;
#else
    (void)pad;
    // Without device files to look at, a pad counts as there for as long as Allegro lists it.
    return true;
#endif
}

// An axis as -128 (left, up) to 127 (right, down).
int axisPosition(const JOYSTICK_STICK_INFO& stick, int axis) {
    const JOYSTICK_AXIS_INFO& a = stick.axis[axis];
    int v = a.pos;
    // An unsigned stick reports 0 to 255 with its rest near 128, so 255 becomes 127 and 0 becomes
    // -128.
    if (stick.flags & JOYFLAG_UNSIGNED)
        v -= 128;
    // A stick that is only digital has its position taken from its two direction flags: full
    // deflection or rest, nothing between. If both flags are set, the low side wins.
    if ((stick.flags & JOYFLAG_DIGITAL) && !(stick.flags & JOYFLAG_ANALOGUE))
        v = a.d1 ? -128 : a.d2 ? 127 : 0;
    // The clamp keeps the documented range whatever the driver reports, so the later cast to 16
    // bits loses nothing.
    return v < -128 ? -128 : v > 127 ? 127 : v;
}

} // namespace

// Only the address of the slots is kept, so the array must live as long as the platform.
AllegroPlatform::AllegroPlatform(SAMPLE* const* samples) : sound_(samples) {}

// Goes through keyState(), so a menu screen that asks only for its own keys still polls the
// keyboard and serves F10 and F11.
ScreenKeys AllegroPlatform::screenKeys() {
    KeyState keys;
    keyState(keys);
    return screenKeysOf(keys);
}

void AllegroPlatform::keyState(KeyState& keys) {
    pollKeyboard();
    // Allegro's scan codes begin at 1; entry 0 stands for no key and is left as the caller had it.
    for (int k = 1; k < KEY_CODE_COUNT; ++k)
        keys.down[k] = key[k] != 0;
}

// One object serves all callers, and the reference stays valid between calls.
KeyBuffer& AllegroPlatform::typedKeys() {
    static AllegroKeyBuffer buffer;
    return buffer;
}

int AllegroPlatform::findPads(std::vector<std::string>& logLines) {
    // Reset first, so that after either early return pads() reports no pad and does not poll a
    // driver that is not installed.
    padCount_ = 0;
    if (install_joystick(JOY_TYPE_AUTODETECT) != 0) {
        logLines.push_back("no gamepad found: both tanks are driven from the keyboard.");
        return 0;
    }
    // The driver can install without finding a pad; it is removed again, as nothing would read it.
    if (num_joysticks <= 0) {
        remove_joystick();
        logLines.push_back("no gamepad found: both tanks are driven from the keyboard.");
        return 0;
    }
    static const char* const TANKS[2] = {"green", "red"};
    for (int p = 0; p < num_joysticks; ++p) {
        const std::string what = "gamepad " + std::to_string(p + 1) + " (" +
                                 std::to_string(joy[p].num_sticks) + " sticks, " +
                                 std::to_string(joy[p].num_buttons) + " buttons)";
        logLines.push_back(p < 2 ? what + " drives the " + TANKS[p] + " tank."
                                 : what + " is not used: two pads drive the tanks.");
    }
    // Counts the pads beyond the second too: with three connected the result is 3, though pads()
    // reads only the first two.
    padCount_ = num_joysticks;
    return padCount_;
}

void AllegroPlatform::pads(PadSnapshot pads[2]) {
    // Both snapshots start empty, so a pad skipped below reads as absent with nothing held, not
    // with its last state.
    pads[0] = PadSnapshot();
    pads[1] = PadSnapshot();
    if (padCount_ <= 0)
        return;
    poll_joystick();
    for (int p = 0; p < 2 && p < padCount_ && p < num_joysticks; ++p) {
        if (!padDeviceThere(p))
            continue;
        const JOYSTICK_INFO& j = joy[p];
        PadSnapshot& s = pads[p];
        s.present = true;
        // Bounded by what the pad has, what a snapshot holds and what Allegro's array holds; extra
        // sticks are ignored. The buttons below follow the same rule.
        for (int i = 0; i < j.num_sticks && i < PAD_STICKS && i < MAX_JOYSTICK_STICKS; ++i) {
            const JOYSTICK_STICK_INFO& stick = j.stick[i];
            // A stick with a single axis fills x only, and y keeps the value of an empty snapshot.
            if (stick.num_axis > 0)
                s.x[i] = static_cast<std::int16_t>(axisPosition(stick, 0));
            if (stick.num_axis > 1)
                s.y[i] = static_cast<std::int16_t>(axisPosition(stick, 1));
        }
        for (int i = 0; i < j.num_buttons && i < PAD_BUTTONS && i < MAX_JOYSTICK_BUTTONS; ++i)
            s.button[i] = j.button[i].b != 0;
    }
}

std::uint64_t AllegroPlatform::nowMicroseconds() {
    // The steady clock does not jump when the system time is changed. Its zero point is arbitrary,
    // so the values are good only for differences and for waitUntil().
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// The music's stream is refilled before each wait and every 50 ms of a long
// one (its buffers last 186 ms).
void AllegroPlatform::waitUntil(std::uint64_t whenUs) {
    constexpr std::uint64_t MUSIC_STEP_US = 50000;
    for (;;) {
        // Comes before the time check, so the stream is fed even when the loop is late and there
        // is nothing left to wait for.
        music_.refill();
        const std::uint64_t now = nowMicroseconds();
        if (whenUs <= now)
            return;
        // A wait of 120 ms sleeps about 50, 50 and 20 ms, with a refill before each sleep.
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::min(whenUs - now, MUSIC_STEP_US)));
    }
}

void AllegroPlatform::playMusic(const std::string& path) {
    if (path.empty())
        music_.stop();
    else if (path != music_.piece())
        music_.play(path);
}

void AllegroPlatform::present(BITMAP* picture, int y0, int y1) {
    // Allegro's screen is null until a graphics mode is set; before that the picture is dropped.
    if (screen)
        ScaledDisplay::instance().present(picture, y0, y1);
}

void AllegroPlatform::presentAreas(BITMAP* picture, const PixelBox* areas, int count) {
    if (screen)
        ScaledDisplay::instance().presentAreas(picture, areas, count);
}

OptionsDisplay AllegroPlatform::displayModes() {
    ScaledDisplay& display = ScaledDisplay::instance();
    OptionsDisplay d;
    d.widthCount = display.windowWidths(d.widths);
    // The list never goes out empty: with no width reported, the picture's own width is the one
    // choice.
    if (d.widthCount < 1) {
        d.widths[0] = GAME_PICTURE_W;
        d.widthCount = 1;
    }
    d.width = display.windowWidth();
    d.fullscreen = display.fullscreen();
    return d;
}

bool AllegroPlatform::chooseDisplay(int windowWidth, bool fullscreen) {
    return ScaledDisplay::instance().choose(windowWidth, fullscreen);
}
