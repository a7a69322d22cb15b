/*
 * Merges two name lists by exact comparison: one pass marks the installed names the user also has,
 * the next appends the user's remaining ones.
 */
#include "arena/ArenaSources.h"

#include <algorithm>

std::vector<ArenaSource> mergeArenaSources(const std::vector<std::string>& installed,
                                           const std::vector<std::string>& user) {
    std::vector<ArenaSource> merged;
    merged.reserve(installed.size() + user.size());
    for (const std::string& name : installed) {
        const bool replaced = std::find(user.begin(), user.end(), name) != user.end();
        merged.push_back({name, replaced});
    }
    // Installed a, b and user b, c give a, b (user), c (user).
    for (const std::string& name : user) {
        const bool known = std::find(installed.begin(), installed.end(), name) != installed.end();
        if (!known)
            merged.push_back({name, true});
    }
    return merged;
}
