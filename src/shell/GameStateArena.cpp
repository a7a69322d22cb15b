// The arena list (ArenaCatalog) and switching between its entries: the
// catalog loads the arena, the game logs a file that could not be loaded and
// puts the tanks on their start cells.
#include "shell/GameState.h"

int GameState::buildArenaList() {
    const int count = arenas_.build(dataFolder_);
    // The arena chosen last time, when it is still there.
    const std::string& last = settings_.get().arena;
    if (!last.empty() && !arenas_.makeCurrent(last))
        log(LOG_MSG, "the arena chosen last, " + last + ", is not there now: the first is shown");
    switchArena(0);
    return count;
}

void GameState::switchArena(int step) {
    std::string problem;
    if (!arenas_.step(stage_.arena(), step, &problem))
        log(LOG_ERROR, "could not load the arena " + problem + "; showing the built-in arena");
    stage_.world().resetTanks();
    // A player's choice is kept for the next start.
    const std::string name = arenas_.currentName();
    if (step != 0 && !name.empty() && name != "!default" && name != settings_.get().arena &&
        !settings_.change([&](UserSettings& s) { s.arena = name; }))
        log(LOG_ERROR, settings_.path() + " cannot be written: the arena is not remembered");
}
