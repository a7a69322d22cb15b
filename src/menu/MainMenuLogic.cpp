/*
 * Turns key states into one menu pass at a time: decide moves the selection and says what to open,
 * step or quit, and finishPass tells whether to draw. After an opened screen closes,
 * screenReturned resets the keys and makes the next finishPass ask for a draw.
 */
#include "menu/MainMenuLogic.h"

#include "core/Translate.h"

// (Shown through tr().)
const char* const mainMenuEntries[MENU_ENTRY_COUNT] = {
    N_("Start Match"),   N_("Choose Players"), N_("View Scores"),
    N_("View Manual"),   N_("Replays"),        N_("Versus Computer"),
    N_("Network Match"), N_("Options"),        N_("Exit Game"),
};

std::string menuArenaName(const std::string& entry, bool builtInShown) {
    if (builtInShown)
        return tr(N_("built-in, open floor"));
    const std::string suffix = ".txt";
    // The name must be longer than the suffix: "cave.txt" becomes "cave", but a bare ".txt" stays
    // whole instead of turning empty.
    if (entry.size() > suffix.size() &&
        entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) == 0)
        return entry.substr(0, entry.size() - suffix.size());
    return entry;
}

MenuPass MainMenuLogic::decide(const MenuKeys& now) {
    keys_.sample(now);
    MenuPass pass;

    if (keys_.pressed(&MenuKeys::up))
        --selection;
    if (keys_.pressed(&MenuKeys::down))
        ++selection;
    // Up from entry 0 gives -1, which % alone would leave negative.
    if (selection < 0)
        selection += MENU_ENTRY_COUNT;
    else
        selection %= MENU_ENTRY_COUNT;

    if (keys_.released(&MenuKeys::enter)) {
        // Relies on the exit entry coming after those that open a screen.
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
