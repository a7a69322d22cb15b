#pragma once
// The arenas the game offers and the one chosen: the list of arena files
// ("maps/*.txt"; "!default" when there is none), the folder of each, and
// the current entry. A portable game lists "./maps/"; an installed one lists
// its own arenas and the user's (ArenaSources).
#include "arena/Arena.h"

#include <string>
#include <vector>

class ArenaCatalog {
  public:
    // Lists the arena files for a game whose data is in dataFolder ("." for
    // a portable game) and makes the first one current. Returns the count.
    int build(const std::string& dataFolder);
    // The given names, all in "./maps/" (the tests').
    void assign(std::vector<std::string> names);

    // Loads the entry step away from the current one (0: the current one
    // again) into arena and makes it current; see selectArena. False, with
    // the reason in problem, when its file could not be loaded and the
    // built-in arena stands in; the built-in arena alone is no problem.
    bool step(Arena& arena, int step, std::string* problem);

    // Makes the entry of this name current (nothing is loaded); false when
    // there is none.
    bool makeCurrent(const std::string& name);

    const std::vector<std::string>& names() const { return names_; }
    int current() const { return current_; }
    // The current entry's name; empty when there is none.
    std::string currentName() const;
    // Whether the arena loaded last is the built-in one: there is no arena
    // file, or the current entry's file could not be loaded.
    bool builtInShown() const { return builtInShown_; }

  private:
    std::vector<std::string> names_;
    std::vector<std::string> folders_; // of each name; empty: all "./maps/"
    int current_ = 0;
    bool builtInShown_ = false;
};
