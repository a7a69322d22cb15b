// The arena list of "./maps/" and switching between its entries.
#include "arena/ArenaList.h"
#include "shell/GameState.h"

#include <allegro.h>

namespace {
const char* const ARENA_PATTERN = "./maps/*.txt";
}

int GameState::buildArenaList() {
    arenaNames.clear();
    al_ffblk info;
    if (al_findfirst(ARENA_PATTERN, &info, FA_ALL) == 0) {
        do {
            arenaNames.push_back(info.name);
        } while (al_findnext(&info) == 0);
        al_findclose(&info);
    }
    if (arenaNames.empty())
        arenaNames.assign(1, "!default");
    currentArena = 0;
    switchArena(0);
    return static_cast<int>(arenaNames.size());
}

void GameState::switchArena(int step) {
    int current = currentArena;
    selectArena(arena, arenaNames, current, step);
    currentArena = current;
    world.resetTanks();
}
