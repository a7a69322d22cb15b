#pragma once
// Stepping through the arena files found in "./maps/", with wrap-around, one
// retry and the built-in empty arena when a file cannot be read.
#include "arena/Arena.h"

#include <string>
#include <vector>

// The built-in arena: open floor, green start at row 10 column 5, red start at
// row 10 column 20.
void buildDefaultArena(Arena& arena);

// The index one step away from current, wrapping around count entries.
int steppedArenaIndex(int current, int step, int count);

// Loads the entry one step away from current from folder + name (twice at
// most); falls back to the built-in arena when both attempts fail. current
// becomes the selected index either way, so the next step goes on past an
// entry that cannot be loaded. Returns whether the file was loaded; when it
// was not, problem (when given) says which file and why.
bool selectArena(Arena& arena, const std::vector<std::string>& names, int& current, int step,
                 const std::string& folder = "./maps/", std::string* problem = nullptr);
