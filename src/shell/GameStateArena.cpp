// The arena list of "./maps/" and switching between its entries.
#include "arena/ArenaList.h"
#include "core/Files.h"
#include "shell/GameState.h"

namespace {
const char* const ARENA_FOLDER = "./maps/";
const char* const ARENA_SUFFIX = ".txt";
} // namespace

int GameState::buildArenaList() {
    // The folder's own byte names: a name with non-ASCII bytes must reach the
    // file system exactly as it was listed.
    arenaNames = listFolder(ARENA_FOLDER, ARENA_SUFFIX);
    if (arenaNames.empty())
        arenaNames.assign(1, "!default");
    currentArena = 0;
    switchArena(0);
    return static_cast<int>(arenaNames.size());
}

void GameState::switchArena(int step) {
    int current = currentArena;
    std::string problem;
    if (!selectArena(arena, arenaNames, current, step, ARENA_FOLDER, &problem) &&
        !(arenaNames.size() == 1 && arenaNames[0] == "!default"))
        log(LOG_ERROR, "could not load the arena " + problem + "; showing the built-in arena");
    currentArena = current;
    world.resetTanks();
}
