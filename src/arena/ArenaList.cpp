/*
 * Steps through a list of arena names with wrap-around and loads the chosen file, trying a second
 * time before putting the built-in arena in its place. The caller owns the current index, which
 * moves even when the load fails.
 */
#include "arena/ArenaList.h"

void buildDefaultArena(Arena& arena) {
    arena.clearArena();
    arena.setTile(10, 5, TILE_GREEN_START_MARKER);
    arena.setTile(10, 20, TILE_RED_START_MARKER);
}

int steppedArenaIndex(int current, int step, int count) {
    if (count <= 0)
        return 0;
    // With five entries, a step of -1 from entry 0 gives -1 + 5 = 4, and +1 from entry 4 gives 5 %
    // 5 = 0.
    int index = current + step;
    if (index < 0)
        index += count;
    else
        index %= count;
    return index;
}

bool selectArena(Arena& arena, const std::vector<std::string>& names, int& current, int step,
                 const std::string& folder, std::string* problem) {
    int count = static_cast<int>(names.size());
    int index = steppedArenaIndex(current, step, count);
    std::string reason = "there is no arena list";
    if (count > 0 && index >= 0 && index < count) {
        const std::string path = folder + names[index];
        if (arena.loadArenaFile(path.c_str(), &reason) ||
            arena.loadArenaFile(path.c_str(), &reason)) {
            current = index;
            return true;
        }
        if (problem)
            *problem = "\"" + path + "\": " + reason;
        buildDefaultArena(arena);
        current = index; // the selection stays, so the next step goes on past it
        return false;
    }
    if (problem)
        *problem = reason;
    buildDefaultArena(arena);
    current = 0;
    return false;
}
