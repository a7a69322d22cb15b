// The arena list ("maps/*.txt") and switching between its entries. A portable
// game lists "./maps/"; an installed one lists its own arenas and the user's.
#include "arena/ArenaList.h"
#include "arena/ArenaSources.h"
#include "core/Files.h"
#include "shell/GameState.h"

namespace {
const char* const ARENA_FOLDER = "./maps/";
const char* const ARENA_SUFFIX = ".txt";

// The names in folder that end in ".txt", byte for byte as the file system
// holds them (a name with non-ASCII bytes must reach it exactly as listed),
// in the folder's own order.
std::vector<std::string> findArenaFiles(const std::string& folder) {
    return listFolder(folder.c_str(), ARENA_SUFFIX);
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
    std::string problem;
    if (!selectArena(arena, arenaNames, current, step, known ? arenaFolders[next] : ARENA_FOLDER,
                     &problem) &&
        !(arenaNames.size() == 1 && arenaNames[0] == "!default"))
        log(LOG_ERROR, "could not load the arena " + problem + "; showing the built-in arena");
    currentArena = current;
    world.resetTanks();
}
