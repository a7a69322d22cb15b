// The arena list of "./maps/" and switching between its entries.
#include "arena/ArenaList.h"
#include "shell/GameState.h"

#include <allegro.h>

namespace {
const char* const ARENA_PATTERN = "./maps/*.txt";
}

int GameState::buildArenaList() {
    arenaNames.clear();
    arenaCount = 0;

    al_ffblk info;
    if (al_findfirst(ARENA_PATTERN, &info, FA_ALL) == 0) {
        do {
            ++arenaCount;
        } while (al_findnext(&info) == 0);
        al_findclose(&info);
    }

    if (arenaCount > 0) {
        arenaNames.assign(arenaCount, std::string());
        int stored = 0;
        if (al_findfirst(ARENA_PATTERN, &info, FA_ALL) == 0) {
            do {
                arenaNames[stored++] = info.name;
            } while (stored < arenaCount && al_findnext(&info) == 0);
            al_findclose(&info);
        }
    } else {
        arenaCount = 1;
        arenaNames.assign(1, "!default");
    }
    currentArena = 0;
    switchArena(0);
    return arenaCount;
}

void GameState::switchArena(int step) {
    int current = currentArena;
    std::string problem;
    if (!selectArena(arena, arenaNames, current, step, "./maps/", &problem) &&
        !(arenaCount == 1 && arenaNames[0] == "!default"))
        log(LOG_ERROR, "could not load the arena " + problem + "; showing the built-in arena");
    currentArena = current;
    world.resetTanks();
}
