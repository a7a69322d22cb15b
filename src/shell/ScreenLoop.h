#pragma once
// The one loop that runs the game's screens. The open screens are a stack:
// the main menu at the bottom, the screen it opened on top of it (Choose
// Players, Scores, the manual, the replays, the network screen), and so on.
// Every pass the loop samples the keys once (AllegroKeys), hands them to the
// top screen and acts on its answer: stay, open another screen on top, or
// close (the one below is on top again). The window's close button closes
// every open screen, top first. Between passes the loop rests for the top
// screen's pace.
//
// A screen here is the shell's half of a screen: it holds the pure object
// that decides (MainMenuLogic, ChoosePlayersScreen, ScoresScreen,
// ManualViewer, ReplayBrowser, NetLobby ...) and paints what it says.
#include "core/KeyEdges.h"

#include <memory>
#include <vector>

class Screen;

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
    // The screen it opened has closed: it is on top again.
    virtual void resumed(const ScreenKeys& keys) { (void)keys; }
    // When it leaves the stack after it opened, however it leaves (it closed,
    // or the game quits).
    virtual void close() {}
    // Milliseconds the loop rests after each of its passes.
    virtual int restMilliseconds() const { return 10; }
};

// Runs the screens until the last one closes or the game quits (quitFlag:
// the close button, Exit Game). screens: the bottom one first.
void runScreens(std::vector<std::unique_ptr<Screen>> screens);
