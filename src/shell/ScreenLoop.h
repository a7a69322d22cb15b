#pragma once
// The one loop that runs the game: every screen, every match, every replay
// being watched, every message band held on the screen and every wait for a
// key is a screen it runs, and every wait of the game happens here, between
// two passes (Platform::waitUntil).
//
// The open screens are a stack: the main menu at the bottom, the screen it
// opened on top of it (Choose Players, Scores, the manual, the replays, the
// network screen, a match), and so on. Every pass the loop samples the menu
// keys once through the platform, hands them to the top screen and acts on
// its answer: stay, open another screen on top, or close (the one below is on
// top again and is resumed). A message band a screen holds (Canvas::
// showMessage, holdMessage) is shown over the top screen after that screen's
// pass, one band after the other, before the loop goes on. The window's close
// button (quitFlag) closes every open screen, top first. After each pass the
// loop waits as the top screen asks (Screen::wait).
//
// A Screen here is a screen's painter, the shell's half of it (the classes
// named ...Painter): it holds the pure object that decides (MainMenuLogic,
// ChoosePlayersScreen, OptionsScreen, ManualViewer, ReplayBrowser, NetLobby,
// ReplayPlayback ...) and paints what it says; what it needs of the machine
// (more keys, the pads, the time, the sound) it asks of the platform
// (GameState::platform()).
#include "core/KeyEdges.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class Canvas;
class Platform;
class Screen;

// Set by the window's close button (from Allegro's window thread), by the main
// menu's Exit Game and ESC, and by the scoreboard start-up when it gives up.
extern std::atomic<bool> quitFlag;
void closeButtonHandler();

// What the top screen asks for after a pass.
struct ScreenStep {
    enum class Kind { Stay, Open, Close };
    Kind kind = Kind::Stay;
    std::unique_ptr<Screen> next; // Open: the screen to put on top

    static ScreenStep stay() { return {}; }
    static ScreenStep close() { return {Kind::Close, nullptr}; }
    static ScreenStep open(std::unique_ptr<Screen> screen) {
        return {Kind::Open, std::move(screen)};
    }
};

// How long the loop waits after a screen's pass: a number of microseconds
// from now, or until a moment on the platform's clock.
struct ScreenWait {
    std::uint64_t microseconds = 10000;
    bool until = false;

    static ScreenWait milliseconds(int ms) {
        return {static_cast<std::uint64_t>(ms > 0 ? ms : 0) * 1000u, false};
    }
    static ScreenWait untilTime(std::uint64_t whenUs) { return {whenUs, true}; }
    // When the wait ends, for a clock that reads nowUs.
    std::uint64_t endUs(std::uint64_t nowUs) const {
        return until ? microseconds : nowUs + microseconds;
    }
};

class Screen {
  public:
    virtual ~Screen() = default;
    // When it is put on top, with the keys as they are then. False closes it
    // at once (it has told the player why).
    virtual bool open(const ScreenKeys& keys) {
        (void)keys;
        return true;
    }
    // One pass with this pass's keys.
    virtual ScreenStep pass(const ScreenKeys& keys) = 0;
    // The screen it opened, or a message band over it, has closed: it is on
    // top again (draw again; the keys may have changed meanwhile).
    virtual void resumed(const ScreenKeys& keys) { (void)keys; }
    // When it leaves the stack after it opened, however it leaves (it closed,
    // or the game quits).
    virtual void close() {}
    // How the loop waits after each of its passes: 10 ms by default.
    virtual ScreenWait wait() const { return ScreenWait::milliseconds(10); }
    // Whether the menu keys answer with the menus' sounds on this screen (a
    // match's screens say no: there ESC and ENTER are the match's).
    virtual bool menuSounds() const { return true; }
};

// Runs the screens until the last one closes and no message band is left to
// show, or the game quits (quitFlag: the close button, Exit Game).
// screens: the bottom one first (none: only the bands the canvas holds).
void runScreens(Platform& platform, Canvas& canvas, std::vector<std::unique_ptr<Screen>> screens);
