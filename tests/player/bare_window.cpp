// The floor for the idle-menu measurement: a bare Allegro program that opens
// the same 800x600 window as the game, installs the same devices and then only
// waits 10 ms per pass, drawing once. It ends on a released ESC, on the close
// button, or after the given number of seconds.
//
//   bare_window [--sound] [--seconds N] [--title TEXT]
//
// --sound also installs the sound driver as the game does; --title names the
// window (the harness's own tests use the game's title). Exit code 0.
#include <allegro.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<bool> closeRequested{false};
void onClose() {
    closeRequested = true;
}
} // namespace

int main(int argc, char** argv) {
    bool withSound = false;
    long seconds = 0;
    const char* title = "Ferrovox bare window";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sound") == 0) {
            withSound = true;
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--title") == 0 && i + 1 < argc) {
            title = argv[++i];
        }
    }
    set_uformat(U_ASCII);
    if (allegro_init() != 0)
        return 1;
    set_color_depth(32);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0) != 0)
        return 2;
    BITMAP* backbuffer = create_bitmap_ex(32, 800, 600);
    if (backbuffer == nullptr)
        return 2;
    set_window_title(title);
    if (install_keyboard() != 0 || install_mouse() < 0 || install_timer() != 0)
        return 3;
    if (withSound)
        install_sound(DIGI_AUTODETECT, MIDI_NONE, "");
    set_close_button_callback(onClose);

    clear_to_color(backbuffer, makecol(0, 0, 0));
    rect(backbuffer, 320, 260, 480, 340, makecol(255, 255, 255));
    blit(backbuffer, screen, 0, 0, 0, 0, 800, 600);

    const long passes = seconds * 100;
    bool escWasDown = false;
    for (long pass = 0; !closeRequested; ++pass) {
        if (seconds > 0 && pass >= passes)
            break;
        if (keyboard_needs_poll())
            poll_keyboard();
        const bool escDown = key[KEY_ESC] != 0;
        if (escWasDown && !escDown)
            break;
        escWasDown = escDown;
        rest(10);
    }
    destroy_bitmap(backbuffer);
    if (withSound)
        remove_sound();
    allegro_exit();
    return 0;
}
