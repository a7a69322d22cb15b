// The result of a match as the records, the end-of-match box and the runner
// count it: the winner, and whether the win was flawless.
#include "match/MatchResult.h"
#include "MatchTestSupport.h"

#include <gtest/gtest.h>

// Only the winner's armour is compared with the maximum, so a draw is not flawless even with both
// tanks untouched.
TEST(MatchResult, FlawlessOnlyForAWinnerWithFullArmour) {
    struct Case {
        const char* what;
        int winner;
        float green, red, maxArmor;
        bool flawless;
    } cases[] = {
        {"green untouched", 0, 100.0f, 0.0f, 100.0f, true},
        {"green scratched", 0, 99.5f, 0.0f, 100.0f, false},
        {"red untouched", 1, 0.0f, 100.0f, 100.0f, true},
        {"red scratched", 1, 100.0f, 80.0f, 100.0f, false},
        {"the loser's armour does not count", 1, 100.0f, 99.0f, 100.0f, false},
        {"a draw at full armour", -1, 100.0f, 100.0f, 100.0f, false},
        {"full armour of another maximum", 0, 40.0f, 0.0f, 40.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMatch m;
        // The world points to these constants, so the changed maximum reaches the check through
        // it.
        m.constants.maxArmor = c.maxArmor;
        m.world.greenTank.armor = c.green;
        m.world.redTank.armor = c.red;
        EXPECT_EQ(flawlessWin(m.world, c.winner), c.flawless);

        // The decision is set by hand, without running an update, so the result depends on these
        // fields and the armour alone.
        m.run.matchOver = true;
        m.run.winner = c.winner;
        const MatchResult result = matchResult(m.run, m.world);
        EXPECT_TRUE(result.over);
        EXPECT_EQ(result.winner, c.winner);
        EXPECT_EQ(result.flawless, c.flawless);
    }
}

TEST(MatchResult, AMatchStoppedBeforeTheDecisionCountsForNobody) {
    TestMatch m;
    m.begin();
    // Esc acts on its release, so the stop is requested in the second update, with the match still
    // undecided.
    m.keys("0 ESC down\n1 ESC up");
    m.step(2);
    ASSERT_TRUE(m.run.finished());
    const MatchResult result = matchResult(m.run, m.world);
    EXPECT_FALSE(result.over);
    EXPECT_FALSE(result.flawless); // both tanks still have full armour
    EXPECT_EQ(result.winner, -1);
}

TEST(MatchResult, ADecidedMatchReportsTheClockAndTheWinner) {
    TestMatch m;
    // Must be set before the match begins, because the clock is loaded from it there.
    m.constants.logicFramesPerMatch = 3;
    m.begin();
    // Unequal armour gives green the win; equal armour at time up would be a draw.
    m.world.redTank.armor = 60.0f;
    // The clock reaches 0 after three updates and the fourth one decides. The limit of 10 ends the
    // loop if no decision comes, and the assertion below then reports it.
    for (int i = 0; i < 10 && !m.run.matchOver; ++i)
        m.step();
    ASSERT_TRUE(m.run.matchOver);
    const MatchResult result = matchResult(m.run, m.world);
    EXPECT_TRUE(result.over);
    EXPECT_TRUE(result.timeUp);
    EXPECT_EQ(result.winner, 0);
    EXPECT_TRUE(result.flawless);
}
