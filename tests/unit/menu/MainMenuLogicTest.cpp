#include "menu/MainMenuLogic.h"

#include <gtest/gtest.h>

namespace {
MenuKeys keys(const char* down) {
    MenuKeys k;
    for (const char* p = down; *p; ++p) {
        switch (*p) {
        case 'E':
            k.esc = true;
            break;
        case 'N':
            k.enter = true;
            break;
        case 'L':
            k.left = true;
            break;
        case 'R':
            k.right = true;
            break;
        case 'U':
            k.up = true;
            break;
        case 'D':
            k.down = true;
            break;
        }
    }
    return k;
}
} // namespace

TEST(MainMenu, CursorKeysActWhenTheyGoDown) {
    struct Case {
        std::vector<const char*> passes;
        int selection;
    } cases[] = {
        {{"U"}, MENU_EXIT_GAME}, // up from Start Game wraps to Exit Game
        {{"D", "", "D", "", "D", "", "D", "", "D", "", "D", "", "D", "", "D", "", "D"},
         0},                                    // down from Exit Game wraps
        {{"U", "U", "U", "U"}, MENU_EXIT_GAME}, // held: moves once
        {{"UD"}, 0},                            // both in one pass cancel out
        {{"D", "D", ""}, 1},
    };
    for (const Case& c : cases) {
        MainMenuLogic menu;
        for (const char* p : c.passes) {
            MenuPass pass = menu.decide(keys(p));
            EXPECT_EQ(pass.openEntry, -1);
            menu.finishPass();
        }
        EXPECT_EQ(menu.selection, c.selection);
    }
}

TEST(MainMenu, EnterActsWhenReleased) {
    MainMenuLogic menu;
    menu.decide(keys("D"));
    EXPECT_EQ(menu.decide(keys("N")).openEntry, -1);
    EXPECT_EQ(menu.decide(keys("N")).openEntry, -1); // held: nothing
    MenuPass pass = menu.decide(keys(""));
    EXPECT_EQ(pass.openEntry, MENU_CHOOSE_PLAYERS);
    EXPECT_FALSE(pass.quit);
}

// The entries in their agreed order: the first four keep their places, then
// Replays, Versus Computer, Network Game and Options, and Exit Game stays last.
TEST(MainMenu, ReplaysOpensAndExitGameStaysLast) {
    EXPECT_STREQ(mainMenuEntries[MENU_VIEW_MANUAL], "View Manual");
    EXPECT_STREQ(mainMenuEntries[MENU_REPLAYS], "Replays");
    EXPECT_EQ(MENU_REPLAYS, MENU_VIEW_MANUAL + 1);
    EXPECT_EQ(MENU_VERSUS_COMPUTER, MENU_REPLAYS + 1);
    EXPECT_STREQ(mainMenuEntries[MENU_VERSUS_COMPUTER], "Versus Computer");
    EXPECT_EQ(MENU_NETWORK_GAME, MENU_VERSUS_COMPUTER + 1);
    EXPECT_EQ(MENU_OPTIONS, MENU_NETWORK_GAME + 1);
    EXPECT_STREQ(mainMenuEntries[MENU_OPTIONS], "Options");
    EXPECT_EQ(MENU_EXIT_GAME, MENU_ENTRY_COUNT - 1);
    EXPECT_STREQ(mainMenuEntries[MENU_EXIT_GAME], "Exit Game");

    MainMenuLogic menu;
    menu.decide(keys("U")); // Exit Game
    menu.decide(keys(""));
    menu.decide(keys("U")); // Options
    menu.decide(keys(""));
    menu.decide(keys("U")); // Network Game
    menu.decide(keys(""));
    menu.decide(keys("U")); // Versus Computer
    menu.decide(keys(""));
    menu.decide(keys("U")); // Replays
    menu.decide(keys("N"));
    MenuPass pass = menu.decide(keys(""));
    EXPECT_EQ(pass.openEntry, MENU_REPLAYS);
    EXPECT_FALSE(pass.quit);
}

TEST(MainMenu, ExitGameAndEscQuitOnRelease) {
    MainMenuLogic menu;
    menu.decide(keys("U"));
    menu.decide(keys("N"));
    MenuPass pass = menu.decide(keys(""));
    EXPECT_TRUE(pass.quit);
    EXPECT_EQ(pass.openEntry, -1);

    MainMenuLogic esc;
    EXPECT_FALSE(esc.decide(keys("E")).quit);
    EXPECT_FALSE(esc.decide(keys("E")).quit);
    EXPECT_TRUE(esc.decide(keys("")).quit);
}

TEST(MainMenu, ArenaSwitchesAndRedraws) {
    MainMenuLogic menu;
    EXPECT_EQ(menu.decide(keys("")).arenaStepCount, 0);
    EXPECT_TRUE(menu.finishPass()); // first pass draws
    EXPECT_FALSE(menu.finishPass());
    MenuPass pass = menu.decide(keys("LR"));
    ASSERT_EQ(pass.arenaStepCount, 2);
    EXPECT_EQ(pass.arenaSteps[0], -1);
    EXPECT_EQ(pass.arenaSteps[1], +1);
    menu.arenaSwitched();
    EXPECT_TRUE(menu.finishPass());
    EXPECT_EQ(menu.decide(keys("LR")).arenaStepCount, 0); // held
    EXPECT_FALSE(menu.finishPass());
}

TEST(MainMenu, KeysCountAsUpAfterAScreenReturns) {
    MainMenuLogic menu;
    menu.decide(keys("N"));
    MenuPass pass = menu.decide(keys("E")); // ENTER released, ESC down when the screen opens
    EXPECT_EQ(pass.openEntry, MENU_START_GAME);
    menu.screenReturned();
    EXPECT_TRUE(menu.finishPass()); // redrawn at once with the same entry selected
    EXPECT_EQ(menu.selection, 0);
    // ESC released while the other screen ran: nothing happens in the menu.
    EXPECT_FALSE(menu.decide(keys("")).quit);
    // A key still held when the screen returns counts as newly pressed.
    menu.decide(keys("N"));
    menu.screenReturned();
    menu.decide(keys("D"));
    EXPECT_EQ(menu.selection, 1);
}

// The arena named under the menu is the one a match would be played on: a
// file's name without ".txt", and never the name of a file that could not be
// loaded while the built-in arena stands in for it.
TEST(MainMenuArenaName, NamesTheArenaShown) {
    struct Case {
        const char* entry;
        bool builtIn;
        const char* shown;
    } cases[] = {
        {"duel.txt", false, "duel"},
        {"my.arena.txt", false, "my.arena"},
        {"short.txt", true, "built-in, open floor"},
        {"!default", true, "built-in, open floor"},
        {".txt", false, ".txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(menuArenaName(c.entry, c.builtIn), c.shown) << c.entry;
}
