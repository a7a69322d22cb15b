// The arena list ("maps/*.txt") and switching between its entries. A portable
// game lists "./maps/"; an installed one lists its own arenas and the user's.
#include "arena/ArenaList.h"
#include "arena/ArenaSources.h"
#include "shell/GameState.h"

#include <allegro.h>

namespace {
const char* const ARENA_FOLDER = "./maps/";

// The names the directory search returns for folder + "*.txt", in its order.
std::vector<std::string> findArenaFiles(const std::string& folder) {
    const std::string pattern = folder + "*.txt";
    std::vector<std::string> names;
    al_ffblk info;
    if (al_findfirst(pattern.c_str(), &info, FA_ALL) == 0) {
        do {
            names.push_back(info.name);
        } while (al_findnext(&info) == 0);
        al_findclose(&info);
    }
    return names;
}
} // namespace

int GameState::buildArenaList() {
    arenaNames.clear();
    arenaFolders.clear();
    if (dataFolder == ".") {
        arenaNames = findArenaFiles(ARENA_FOLDER);
    } else {
        const std::string installedFolder = dataPath("maps/");
        const std::vector<ArenaSource> merged =
            mergeArenaSources(findArenaFiles(installedFolder), findArenaFiles(ARENA_FOLDER));
        for (const ArenaSource& entry : merged) {
            arenaNames.push_back(entry.name);
            arenaFolders.push_back(entry.fromUser ? ARENA_FOLDER : installedFolder);
        }
    }
    if (arenaNames.empty()) {
        arenaNames.assign(1, "!default");
        arenaFolders.clear();
    }
    currentArena = 0;
    switchArena(0);
    return static_cast<int>(arenaNames.size());
}

void GameState::switchArena(int step) {
    int current = currentArena;
    const int count = static_cast<int>(arenaNames.size());
    const int next = steppedArenaIndex(current, step, count);
    const bool known = next >= 0 && next < static_cast<int>(arenaFolders.size());
    selectArena(arena, arenaNames, current, step, known ? arenaFolders[next] : ARENA_FOLDER);
    currentArena = current;
    world.resetTanks();
}
