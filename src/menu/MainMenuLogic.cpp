#include "menu/MainMenuLogic.h"

const char* const mainMenuEntries[MENU_ENTRY_COUNT] = {
    "Start Game", "Choose Players", "View Scores", "View Manual", "Replays", "Exit Game",
};

namespace {
bool wentDown(bool before, bool now) {
    return !before && now;
}
bool released(bool before, bool now) {
    return before && !now;
}
} // namespace

MenuPass MainMenuLogic::decide(const MenuKeys& now) {
    previous_ = current_;
    current_ = now;
    MenuPass pass;

    if (wentDown(previous_.up, current_.up))
        --selection;
    if (wentDown(previous_.down, current_.down))
        ++selection;
    if (selection < 0)
        selection += MENU_ENTRY_COUNT;
    else
        selection %= MENU_ENTRY_COUNT;

    if (released(previous_.enter, current_.enter)) {
        if (selection < MENU_EXIT_GAME) {
            pass.openEntry = selection;
            return pass; // the screen runs; no arena switch or ESC in this pass
        }
        pass.quit = true;
    }
    if (wentDown(previous_.left, current_.left))
        pass.arenaSteps[pass.arenaStepCount++] = -1;
    if (wentDown(previous_.right, current_.right))
        pass.arenaSteps[pass.arenaStepCount++] = +1;
    if (released(previous_.esc, current_.esc))
        pass.quit = true;
    return pass;
}

void MainMenuLogic::screenReturned() {
    previous_ = MenuKeys{};
    current_ = MenuKeys{};
    screenReturned_ = true;
}

bool MainMenuLogic::finishPass() {
    bool draw = selection != lastDrawnSelection || arenaSwitched_ || screenReturned_;
    if (draw) {
        arenaSwitched_ = false;
        screenReturned_ = false;
    }
    lastDrawnSelection = selection;
    return draw;
}
