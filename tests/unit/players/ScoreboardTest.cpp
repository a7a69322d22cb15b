/*
 * Pins down how player records and their register behave: which names count as the same player,
 * the name and rank orders, how counters grow and stop, and how a finished match is counted. Names
 * are cleaned before they are registered, so adding, listing, saving and loading agree on them. A
 * register is filled by addPlayer or a load and read through its two listings; the tests of
 * counting work on a PlayerRecord alone.
 */
#include "players/Scoreboard.h"
#include "PlayersTestSupport.h"

#include <gtest/gtest.h>

using Names = std::vector<std::string>;

// Spaces go from both ends and stay inside the name; if nothing is left, the name becomes "empty
// name". The counters are taken over as given.
TEST(PlayerRecord, SetFromTrimsOnlySpacesAndNamesAnEmptyResult) {
    struct Case {
        std::string given, kept;
    } cases[] = {
        {"  Bob  ", "Bob"},
        {"Player One", "Player One"},
        {"   Player One ", "Player One"},
        {"", "empty name"},
        {std::string(16, ' '), "empty name"},
        {"\tBob ", "\tBob"}, // tabs are not trimmed
        {"a", "a"},
    };
    for (const Case& c : cases) {
        PlayerRecord record;
        record.setFrom(c.given, 4, 2, 9);
        EXPECT_EQ(record.name, c.kept) << "'" << c.given << "'";
        EXPECT_EQ(record.gamesWon, 4u);
        EXPECT_EQ(record.flawlessVictories, 2u);
        EXPECT_EQ(record.gamesPlayed, 9u);
    }
}

// The name is trimmed before the search for a double, so " Bob" meets the Bob already there. Blank
// names share the single entry "empty name", and so the second one is refused.
TEST(Scoreboard, AddPlayerTrimsAndRefusesANameAlreadyThere) {
    Scoreboard board;
    EXPECT_TRUE(board.addPlayer("  Bob  "));
    EXPECT_FALSE(board.addPlayer("Bob"));
    EXPECT_FALSE(board.addPlayer(" Bob"));
    EXPECT_TRUE(board.addPlayer(""));
    EXPECT_FALSE(board.addPlayer(std::string(16, ' '))); // also "empty name"
    EXPECT_EQ(namesOf(board.playersByName()), (Names{"Bob", "empty name"}));
    const PlayerRecord* bob = board.findPlayer("Bob");
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->gamesWon + bob->flawlessVictories + bob->gamesPlayed, 0u);
}

// The file writes a space as a dot, so a dot could not be told from a space when read back. Dots
// therefore become spaces before trimming: "J.R." turns into "J R " and then "J R".
TEST(Scoreboard, ANameIsRegisteredAsThePlayersFileWouldReadItBack) {
    struct Case {
        std::string typed, registered;
    } cases[] = {
        {"a.b", "a b"},   {"a b", "a b"},        {"J.R.", "J R"},
        {".Bob.", "Bob"}, {"...", "empty name"}, {" . . ", "empty name"},
        {"Bob", "Bob"},   {"", "empty name"},    {"x%s.y", "x%s y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(registeredName(c.typed), c.registered) << "'" << c.typed << "'";

    // Two names the file cannot tell apart are one player.
    Scoreboard board;
    EXPECT_TRUE(board.addPlayer("a b"));
    EXPECT_FALSE(board.addPlayer("a.b"));
    EXPECT_TRUE(board.addPlayer("..."));
    EXPECT_FALSE(board.addPlayer("")); // "..." was an empty entry
    EXPECT_TRUE(board.addPlayer("J.R."));
    EXPECT_EQ(namesOf(board.playersByName()), (Names{"J R", "a b", "empty name"}));

    // What is registered comes back from the file unchanged.
    PlayersFolder folder;
    ASSERT_TRUE(board.save(folder.file("players.fvs").c_str()));
    Scoreboard again;
    ASSERT_TRUE(again.load(folder.file("players.fvs").c_str()));
    EXPECT_EQ(namesOf(again.playersByName()), namesOf(board.playersByName()));
}

// removePlayer returns whether it found the exact name, so removing bob a second time gives false.
TEST(Scoreboard, NamesAreExactAndCaseSensitive) {
    Scoreboard board;
    EXPECT_TRUE(board.addPlayer("bob"));
    EXPECT_TRUE(board.addPlayer("Bob"));
    EXPECT_EQ(namesOf(board.playersByName()), (Names{"Bob", "bob"}));
    EXPECT_EQ(board.findPlayer("BOB"), nullptr);
    EXPECT_FALSE(board.removePlayer("BOB"));
    EXPECT_TRUE(board.removePlayer("bob"));
    EXPECT_FALSE(board.removePlayer("bob"));
    EXPECT_EQ(namesOf(board.playersByName()), (Names{"Bob"}));
    board.clear();
    EXPECT_TRUE(board.playersByName().empty());
}

// The byte 0xc3 is 195, after 'z' at 122; compared as a signed char it would be negative and come
// first.
TEST(Scoreboard, NameOrderIsByUnsignedBytesWithPrefixesFirst) {
    struct Case {
        std::string first, second;
    } cases[] = {
        {"Zed", "adam"},       // every capital before every small letter
        {"Al", "Alan"},        // a prefix comes first
        {"z", "\xc3\xa9mile"}, // bytes above 127 after ASCII
        {"!x", "Ax"},          {"Player One", "Player Two"},
    };
    for (const Case& c : cases) {
        PlayerRecord a, b;
        a.name = c.first;
        b.name = c.second;
        EXPECT_TRUE(compareByName(a, b)) << c.first << " < " << c.second;
        EXPECT_FALSE(compareByName(b, a)) << c.second << " < " << c.first;
        Scoreboard board;
        // Added in reverse, so that the listing cannot be right just by keeping the order of
        // entry.
        board.addPlayer(c.second);
        board.addPlayer(c.first);
        EXPECT_EQ(namesOf(board.playersByName()), (Names{c.first, c.second}));
    }
}

// A flawless victory is also a game won, so it weighs 1 + 2 = 3. Games played do not count: Nobody
// has 40 and scores 0. The tie between Alpha and beta at 1 is settled by name.
TEST(Scoreboard, RankOrderWeighsAFlawlessVictoryThreeAndBreaksTiesByName) {
    Scoreboard board;
    addWithResults(board, "Two Plain", 2, 0, 5);    // 2
    addWithResults(board, "One Flawless", 1, 1, 1); // 3
    addWithResults(board, "beta", 1, 0, 9);         // 1
    addWithResults(board, "Alpha", 1, 0, 1);        // 1
    addWithResults(board, "Nobody", 0, 0, 40);      // 0
    EXPECT_EQ(board.findPlayer("One Flawless")->rankScore(), 3u);
    EXPECT_EQ(namesOf(board.rankedPlayers()),
              (Names{"One Flawless", "Two Plain", "Alpha", "beta", "Nobody"}));
    // The name listing is untouched by the ranking.
    EXPECT_EQ(namesOf(board.playersByName()),
              (Names{"Alpha", "Nobody", "One Flawless", "Two Plain", "beta"}));
}

// Once games played has reached the ceiling, a win adds nothing at all, so wins stop together with
// games. One below it, a flawless win still takes 5, 1 to 6, 2 and reaches the ceiling. A value
// already above it is neither raised nor cut back.
TEST(PlayerRecord, CountingStopsAtTheGamesPlayedCeiling) {
    struct Case {
        const char* what;
        std::uint32_t played;
        int action; // 0 win, 1 flawless win, 2 game
        Counters after;
    } cases[] = {
        {"win at the ceiling", MAX_GAMES_PLAYED, 0, {"p", 5, 1, MAX_GAMES_PLAYED}},
        {"flawless win at the ceiling", MAX_GAMES_PLAYED, 1, {"p", 5, 1, MAX_GAMES_PLAYED}},
        {"game at the ceiling", MAX_GAMES_PLAYED, 2, {"p", 5, 1, MAX_GAMES_PLAYED}},
        {"win below the ceiling", MAX_GAMES_PLAYED - 1, 0, {"p", 6, 1, MAX_GAMES_PLAYED}},
        {"flawless win below", MAX_GAMES_PLAYED - 1, 1, {"p", 6, 2, MAX_GAMES_PLAYED}},
        {"game below the ceiling", MAX_GAMES_PLAYED - 1, 2, {"p", 5, 1, MAX_GAMES_PLAYED}},
        {"counters read above it", MAX_GAMES_PLAYED + 7, 2, {"p", 5, 1, MAX_GAMES_PLAYED + 7}},
        {"an ordinary win", 10, 1, {"p", 6, 2, 11}},
    };
    for (const Case& c : cases) {
        PlayerRecord r;
        r.setFrom("p", 5, 1, c.played);
        if (c.action == 2)
            r.recordGame();
        else
            r.recordWin(c.action == 1);
        EXPECT_EQ((Counters{r.name, r.gamesWon, r.flawlessVictories, r.gamesPlayed}), c.after)
            << c.what;
    }
}

// Each counter stops at its own top instead of wrapping to 0, and one that is full does not hold
// back the others: with wins one below the top and 3 flawless, a flawless win gives TOP and 4, and
// games played still goes from 10 to 11.
TEST(PlayerRecord, CountersStopAtTheirLargestValue) {
    constexpr std::uint32_t TOP = UINT32_MAX;
    struct Case {
        const char* what;
        std::uint32_t won, flawless;
        bool flawlessWin;
        std::uint32_t wonAfter, flawlessAfter;
    } cases[] = {
        {"wins at the top", TOP, 0, false, TOP, 0},
        {"flawless at the top", TOP, TOP, true, TOP, TOP},
        {"wins one below", TOP - 1, 3, true, TOP, 4},
        {"flawless one below", 9, TOP - 1, true, 10, TOP},
    };
    for (const Case& c : cases) {
        PlayerRecord r;
        r.setFrom("p", c.won, c.flawless, 10);
        r.recordWin(c.flawlessWin);
        EXPECT_EQ(r.gamesWon, c.wonAfter) << c.what;
        EXPECT_EQ(r.flawlessVictories, c.flawlessAfter) << c.what;
        EXPECT_EQ(r.gamesPlayed, 11u) << c.what;
    }
}

TEST(Scoreboard, RankScoreDoesNotOverflow) {
    constexpr std::uint32_t TOP = UINT32_MAX;
    PlayerRecord huge;
    huge.setFrom("huge", TOP, TOP, TOP);
    EXPECT_EQ(huge.rankScore(), 3ull * TOP);
    PlayerRecord flawlessHalf; // 2 x 2^31 would wrap to 0 in 32 bits
    flawlessHalf.setFrom("half", 0, 0x80000000u, 1);
    PlayerRecord one;
    one.setFrom("one", 1, 0, 1);
    // The scores are 4294967296 and 1; a sum made in 32 bits would reverse this order.
    EXPECT_TRUE(compareByRank(flawlessHalf, one));
    EXPECT_FALSE(compareByRank(one, flawlessHalf));
    EXPECT_TRUE(compareByRank(huge, flawlessHalf));
}

// The winner is 0 for green, 1 for red and -1 for a draw. In a draw the flawless flag has no
// effect, and both records gain just a game played.
TEST(CountMatch, BothPlayAGameAndOnlyTheWinnerWins) {
    struct Case {
        const char* what;
        int winner;
        bool flawless;
        std::uint32_t green[3], red[3]; // won, flawless, played after the match
    } cases[] = {
        {"green wins", 0, false, {1, 0, 1}, {0, 0, 1}},
        {"green wins flawless", 0, true, {1, 1, 1}, {0, 0, 1}},
        {"red wins", 1, false, {0, 0, 1}, {1, 0, 1}},
        {"red wins flawless", 1, true, {0, 0, 1}, {1, 1, 1}},
        {"a draw", -1, false, {0, 0, 1}, {0, 0, 1}},
        {"a draw is never flawless", -1, true, {0, 0, 1}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerRecord green, red;
        green.setFrom("Ann", 0, 0, 0);
        red.setFrom("Bob", 0, 0, 0);
        countMatch(&green, &red, c.winner, c.flawless);
        EXPECT_EQ(green.gamesWon, c.green[0]);
        EXPECT_EQ(green.flawlessVictories, c.green[1]);
        EXPECT_EQ(green.gamesPlayed, c.green[2]);
        EXPECT_EQ(red.gamesWon, c.red[0]);
        EXPECT_EQ(red.flawlessVictories, c.red[1]);
        EXPECT_EQ(red.gamesPlayed, c.red[2]);
        // A player missing from the register is passed over; the other still counts.
        PlayerRecord alone;
        alone.setFrom("Cid", 0, 0, 0);
        // Cid sits in red's place, so red's expected counters apply here too.
        countMatch(nullptr, &alone, c.winner, c.flawless);
        EXPECT_EQ(alone.gamesWon, c.red[0]);
        EXPECT_EQ(alone.gamesPlayed, 1u);
        // With neither record there, the call simply has to return.
        countMatch(nullptr, nullptr, c.winner, c.flawless);
    }
}
