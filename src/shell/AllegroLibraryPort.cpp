#include "shell/LibraryPort.h"
#include "shell/ScaledDisplay.h"
#include "shell/ScreenLoop.h"

#include <allegro.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

// Allegro's X11 port (xalleg.h, which cannot be included beside allegro.h
// here: Xlib's Screen meets the game's): the window's name and class, and the
// icon in XPM data that the port hands to X when it makes the window.
extern "C" void xwin_set_window_name(const char* name, const char* group);
extern "C" void* allegro_icon;

namespace {

#include "FerrovoxIcon.xpm.h"

// The X window class: the desktop entry's StartupWMClass.
constexpr char WINDOW_CLASS[] = "ferrovox";

// allegro_init starts the library's background thread, which looks for window,
// keyboard and mouse events every millisecond: about 850 wake-ups a second,
// most of what a waiting game costs. Started with a timer
// slack of 4 ms, it lets the kernel bunch those wake-ups into about 200 a
// second; events still arrive within 5 ms, far inside one update. A thread's
// slack passes to the threads it starts, so this thread's own is put back
// before anything else starts, the timer thread (install_timer) included.
int allegroInitWithQuietBackground() {
#ifdef __linux__
    constexpr unsigned long BACKGROUND_TIMER_SLACK_NS = 4000000;
    const int ownSlack = prctl(PR_GET_TIMERSLACK);
    prctl(PR_SET_TIMERSLACK, BACKGROUND_TIMER_SLACK_NS);
    const int result = allegro_init();
    if (ownSlack > 0)
        prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(ownSlack));
    return result;
#else
    return allegro_init();
#endif
}

class AllegroLibraryPort final : public LibraryPort {
  public:
    void setUformatAscii() override { set_uformat(U_ASCII); }
    int allegroInit() override {
        // The window's class, as the desktop entry's StartupWMClass names it,
        // and its icon: both read when the library makes the window.
        xwin_set_window_name(WINDOW_CLASS, WINDOW_CLASS);
        allegro_icon = const_cast<char**>(FERROVOX_ICON_XPM);
        return allegroInitWithQuietBackground();
    }
    void setColorDepth(int depth) override { set_color_depth(depth); }
    // The 800x600 picture in a window of a whole scale or a desktop-sized full
    // screen (an 800x600 window where the desktop holds nothing larger).
    int setGfxMode(bool fullscreen) override { return ScaledDisplay::instance().open(fullscreen); }
    BITMAP* createBackbuffer(int depth) override { return create_bitmap_ex(depth, 800, 600); }
    void setClipAndTitle(BITMAP* backbuffer, const char* title) override {
        set_clip_rect(backbuffer, 0, 0, 799, 599);
        set_window_title(title);
        ScaledDisplay::instance().setTitle(title);
        // The window's close button ends the screen loop (quitFlag).
        set_close_button_callback(closeButtonHandler);
    }
    int installKeyboard() override { return install_keyboard(); }
    int installMouse() override { return install_mouse(); }
    int installTimer() override { return install_timer(); }
    int installSound() override {
        // The mix: Allegro's default plays each voice at half scale centred
        // and full scale panned, so the two tanks' track loops, grinds, shots
        // and explosions (each made near full scale) summed past full scale
        // and clipped. Each voice at a quarter centred, a half panned, keeps
        // a match with both tanks driving and firing under -1 dBFS (measured
        // in docs/sound.md), the music streamed beside them.
        set_volume_per_voice(2);
        return install_sound(DIGI_AUTODETECT, MIDI_NONE, "");
    }
    void removeSound() override { remove_sound(); }
    void removeTimer() override { remove_timer(); }
    void removeMouse() override { remove_mouse(); }
    void removeKeyboard() override { remove_keyboard(); }
    void destroyBackbuffer(BITMAP* backbuffer) override { destroy_bitmap(backbuffer); }
    void setTextMode() override { set_gfx_mode(GFX_TEXT, 80, 25, 0, 0); }
    void allegroExit() override { allegro_exit(); }
};
} // namespace

LibraryPort* allegroLibraryPort() {
    static AllegroLibraryPort port;
    return &port;
}
