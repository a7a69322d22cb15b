// The arena list and the current arena (see ArenaCatalog.h).
#include "arena/ArenaCatalog.h"

#include "arena/ArenaList.h"
#include "arena/ArenaSources.h"
#include "core/Files.h"

#include <utility>

namespace {
const char* const ARENA_FOLDER = "./maps/";
const char* const ARENA_SUFFIX = ".txt";
const char* const DEFAULT_ENTRY = "!default";

// The names in folder that end in ".txt", byte for byte as the file system
// holds them (a name with non-ASCII bytes must reach it exactly as listed),
// in the folder's own order.
std::vector<std::string> findArenaFiles(const std::string& folder) {
    return listFolder(folder.c_str(), ARENA_SUFFIX);
}
} // namespace

int ArenaCatalog::build(const std::string& dataFolder) {
    names_.clear();
    folders_.clear();
    if (dataFolder == ".") {
        // folders_ stays empty here, which step reads as every name lying in ARENA_FOLDER.
        names_ = findArenaFiles(ARENA_FOLDER);
    } else {
        const std::string installedFolder = dataFolder + "/maps/";
        const std::vector<ArenaSource> merged =
            mergeArenaSources(findArenaFiles(installedFolder), findArenaFiles(ARENA_FOLDER));
        // Both lists grow together, so one index finds a name and its folder.
        for (const ArenaSource& entry : merged) {
            names_.push_back(entry.name);
            folders_.push_back(entry.fromUser ? ARENA_FOLDER : installedFolder);
        }
    }
    // The placeholder entry keeps the list from being empty, so the count returned is at least 1.
    if (names_.empty()) {
        names_.assign(1, DEFAULT_ENTRY);
        folders_.clear();
    }
    current_ = 0;
    return static_cast<int>(names_.size());
}

// Dropping the folders matters: ones left from an earlier build would be paired with the wrong
// names.
void ArenaCatalog::assign(std::vector<std::string> names) {
    names_ = std::move(names);
    folders_.clear();
    current_ = 0;
}

// The target index is worked out before selectArena moves current_, because the folder passed must
// belong to the entry being loaded, not the one being left. With an installed entry at 0 and a
// user's at 1, a step of 1 needs the user's folder.
bool ArenaCatalog::step(Arena& arena, int step, std::string* problem) {
    const int count = static_cast<int>(names_.size());
    const int next = steppedArenaIndex(current_, step, count);
    const bool known = next >= 0 && next < static_cast<int>(folders_.size());
    const bool loaded =
        selectArena(arena, names_, current_, step,
                    known ? folders_[static_cast<std::size_t>(next)] : ARENA_FOLDER, problem);
    // When the placeholder is the sole entry, the built-in arena is the expected result, so the
    // step counts as a success even though no file was loaded.
    const bool onlyBuiltIn = names_.size() == 1 && names_[0] == DEFAULT_ENTRY;
    builtInShown_ = !loaded || onlyBuiltIn;
    return loaded || onlyBuiltIn;
}

std::string ArenaCatalog::currentName() const {
    return current_ >= 0 && current_ < static_cast<int>(names_.size())
               ? names_[static_cast<std::size_t>(current_)]
               : std::string();
}

// The first entry with an equal name wins, and an unknown name leaves current_ as it was. A later
// step of 0 loads the entry chosen here.
bool ArenaCatalog::makeCurrent(const std::string& name) {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) {
            current_ = static_cast<int>(i);
            return true;
        }
    return false;
}
