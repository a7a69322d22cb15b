#pragma once
// The arena list of an installed game: the arenas that come with the game and
// those in the user's own maps/ folder. A user's arena with the name of an
// installed one takes its place in the list; the user's other arenas follow
// the installed ones, each list in the order its directory search gave.
#include <string>
#include <vector>

struct ArenaSource {
    std::string name;
    bool fromUser = false;
};

std::vector<ArenaSource> mergeArenaSources(const std::vector<std::string>& installed,
                                           const std::vector<std::string>& user);
