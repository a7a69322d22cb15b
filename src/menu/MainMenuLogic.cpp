#include "menu/MainMenuLogic.h"

#include "core/Translate.h"

// (Shown through tr().)
const char* const mainMenuEntries[MENU_ENTRY_COUNT] = {
    N_("Start Match"),   N_("Choose Players"), N_("View Scores"),
    N_("View Manual"),   N_("Replays"),        N_("Versus Computer"),
    N_("Network Match"), N_("Options"),        N_("Exit Game"),
};

MenuPass MainMenuLogic::decide(const MenuKeys& now) {
    keys_.sample(now);
    MenuPass pass;

    if (keys_.pressed(&MenuKeys::up))
        --selection;
    if (keys_.pressed(&MenuKeys::down))
        ++selection;
    if (selection < 0)
        selection += MENU_ENTRY_COUNT;
    else
        selection %= MENU_ENTRY_COUNT;

    if (keys_.released(&MenuKeys::enter)) {
        if (selection < MENU_EXIT_GAME) {
            pass.openEntry = selection;
            return pass; // the screen runs; no arena switch or ESC in this pass
        }
        pass.quit = true;
    }
    if (keys_.pressed(&MenuKeys::left))
        pass.arenaSteps[pass.arenaStepCount++] = -1;
    if (keys_.pressed(&MenuKeys::right))
        pass.arenaSteps[pass.arenaStepCount++] = +1;
    if (keys_.released(&MenuKeys::esc))
        pass.quit = true;
    return pass;
}

void MainMenuLogic::screenReturned() {
    keys_.reset();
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
