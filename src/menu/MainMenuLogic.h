#pragma once
// The main menu's decisions for one pass, from the sampled keys: cursor keys
// act when they go down, ENTER and ESC when they are released.
#include "core/KeyEdges.h"

#include <string>

constexpr int MENU_ENTRY_COUNT = 9;
extern const char* const mainMenuEntries[MENU_ENTRY_COUNT];

enum MenuEntry {
    MENU_START_GAME = 0,
    MENU_CHOOSE_PLAYERS,
    MENU_VIEW_SCORES,
    MENU_VIEW_MANUAL,
    MENU_REPLAYS,
    MENU_VERSUS_COMPUTER,
    MENU_NETWORK_GAME,
    MENU_OPTIONS,
    MENU_EXIT_GAME,
};

using MenuKeys = ScreenKeys;

// The arena the menu names under its entries: the current entry's file name
// without ".txt", or the built-in arena's words when that one is shown (no
// arena file, or the chosen one could not be loaded), in the player's
// language.
std::string menuArenaName(const std::string& entry, bool builtInShown);

struct MenuPass {
    int openEntry = -1;     // an entry before Exit Game: run its screen now
    int arenaSteps[2] = {}; // arena switches to make, in order
    int arenaStepCount = 0;
    bool quit = false;
};

class MainMenuLogic {
  public:
    int selection = 0;
    int lastDrawnSelection = -1;

    // Samples the keys and decides what this pass does.
    MenuPass decide(const MenuKeys& now);
    // After an entry's screen returned: every key counts as up again and the
    // menu is redrawn.
    void screenReturned();
    // After the arena was switched: the backdrop changed.
    void arenaSwitched() { arenaSwitched_ = true; }
    // End of the pass: whether to draw now; remembers the drawn selection.
    bool finishPass();

  private:
    KeyEdges keys_;
    bool arenaSwitched_ = false;
    bool screenReturned_ = false;
};
