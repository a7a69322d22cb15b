// The arena list (ArenaCatalog) and switching between its entries: the
// catalog loads the arena, the game logs a file that could not be loaded and
// puts the tanks on their start cells.
#include "shell/GameState.h"

int GameState::buildArenaList() {
    const int count = arenas_.build(dataFolder_);
    switchArena(0);
    return count;
}

void GameState::switchArena(int step) {
    std::string problem;
    if (!arenas_.step(stage_.arena(), step, &problem))
        log(LOG_ERROR, "could not load the arena " + problem + "; showing the built-in arena");
    stage_.world().resetTanks();
}
