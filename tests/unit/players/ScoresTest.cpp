/*
 * Drives a ScoresScreen with simulated keys and checks its offset, its draw requests and its leave
 * signal, then checks the text of single score rows. A Visit joins one screen to the keys held
 * down; each step runs one pass and gathers what came back. Movement keys act when they go down,
 * so a test must step once with them released before a new press counts.
 */
#include "players/ScoresTable.h"

#include <gtest/gtest.h>

namespace {
using Key = bool ScoresKeys::*;

struct Visit {
    ScoresScreen screen;
    ScoresKeys held;
    int draws = 0;
    bool left = false;
    // The first pass runs with no key held and takes the opening draw, so draws is already 1 when
    // a test starts.
    explicit Visit(int count) : screen(count) { step(); }
    void step() {
        ScoresScreen::Pass pass = screen.pass(held);
        draws += pass.draw ? 1 : 0;
        left = left || pass.leave;
    }
    void tap(Key k) {
        held.*k = true;
        step();
        // Without this released pass a second tap of the same key would look like one long press,
        // and the "DOWN twice" case would move only once.
        held.*k = false;
        step();
    }
    // First and last position shown (1-based).
    std::pair<int, int> shown(int count) const {
        const int rows = scoresRowsShown(count, screen.offset());
        return {screen.offset() + 1, screen.offset() + rows};
    }
};
} // namespace

// A page moves 9 rows, keeping one row in view: PGDN goes from offset 0 to 9, rows 10 to 19. PGUP
// from the top gives -9, which wraps over 25 to 16, leaving nine rows, 17 to 25. With 3 players,
// PGDN's 9 wraps back to 0.
TEST(ScoresScreen, ScrollingWrapsAroundTheRankedList) {
    struct Case {
        const char* what;
        int count;
        std::vector<Key> keys;
        std::pair<int, int> shown;
    } cases[] = {
        {"25: first page", 25, {}, {1, 10}},
        {"25: PGDN from the top", 25, {&ScoresKeys::pgDn}, {10, 19}},
        {"25: END", 25, {&ScoresKeys::end}, {16, 25}},
        {"25: HOME after END", 25, {&ScoresKeys::end, &ScoresKeys::home}, {1, 10}},
        {"25: PGUP from the top", 25, {&ScoresKeys::pgUp}, {17, 25}},
        {"25: DOWN twice", 25, {&ScoresKeys::down, &ScoresKeys::down}, {3, 12}},
        {"3: UP at the top shows only the last", 3, {&ScoresKeys::up}, {3, 3}},
        {"3: then DOWN is back at the top", 3, {&ScoresKeys::up, &ScoresKeys::down}, {1, 3}},
        {"3: END", 3, {&ScoresKeys::end}, {3, 3}},
        {"3: HOME", 3, {&ScoresKeys::end, &ScoresKeys::home}, {1, 3}},
        {"3: PGDN", 3, {&ScoresKeys::pgDn}, {1, 3}},
        {"1: DOWN stays", 1, {&ScoresKeys::down}, {1, 1}},
    };
    for (const Case& c : cases) {
        Visit v(c.count);
        for (Key k : c.keys)
            v.tap(k);
        EXPECT_EQ(v.shown(c.count), c.shown) << c.what;
        EXPECT_GE(v.screen.offset(), 0) << c.what;
        EXPECT_LT(v.screen.offset(), c.count) << c.what;
    }
}

TEST(ScoresScreen, KeysOfOnePassAddUpInOrder) {
    Visit v(25);
    // Both moves count in one pass: 1 for DOWN and 9 for PGDN make 10.
    v.held.down = v.held.pgDn = true;
    v.step();
    EXPECT_EQ(v.screen.offset(), 10);
    v.held = ScoresKeys{};
    v.step();
    v.held.up = v.held.down = true;
    v.step();
    EXPECT_EQ(v.screen.offset(), 10);
    v.held = ScoresKeys{};
    v.step();
    v.held.pgDn = v.held.home = true; // HOME after PGDN wins
    v.step();
    EXPECT_EQ(v.screen.offset(), 0);
    v.held = ScoresKeys{};
    v.step();
    v.held.home = v.held.end = true; // END comes last
    v.step();
    EXPECT_EQ(v.screen.offset(), 15);
}

TEST(ScoresScreen, HeldKeysActOnceAndOnlyChangesRedraw) {
    Visit v(25);
    EXPECT_EQ(v.draws, 1);
    v.held.down = true;
    for (int i = 0; i < 5; ++i)
        v.step();
    EXPECT_EQ(v.screen.offset(), 1);
    EXPECT_EQ(v.draws, 2);
    v.held.down = false;
    v.step();
    // HOME moves offset 1 to 0, which is the third draw.
    v.tap(&ScoresKeys::home);
    v.tap(&ScoresKeys::home); // no change, no drawing
    EXPECT_EQ(v.draws, 3);
}

TEST(ScoresScreen, EscLeavesWhenReleased) {
    Visit v(5);
    v.held.esc = true;
    v.step();
    v.step();
    EXPECT_FALSE(v.left);
    v.held.esc = false;
    v.step();
    EXPECT_TRUE(v.left);
}

TEST(ScoresRow, ColumnsFollowTheHeader) {
    // The rank with its dot, the name, then the score (won + 2 x flawless)
    // and the three counters, each right-aligned in its column.
    struct Case {
        int position;
        PlayerRecord record;
        std::string row;
    } cases[] = {
        {1, {"Ann", 3, 1, 7}, "   1.  Ann                     5       3          1         7"},
        {25,
         {"Player One", 1000000, 999999, 1000000},
         "  25.  Player One        2999998 1000000     999999   1000000"},
        {3,
         {"100%s%n%d", 0, 0, 0},
         "   3.  100%s%n%d               0       0          0         0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatScoreRow(c.position, c.record), c.row);
        // Checks the table's own strings, so a mistyped expected row shows up as a wrong width.
        EXPECT_EQ(c.row.size(), 61u);
    }
}
