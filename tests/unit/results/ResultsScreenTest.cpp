// The results screen's decisions: what it says about a match, the sitting's
// tally between two names, and ENTER and ESC.
#include "results/ResultsScreen.h"
#include "results/SittingTally.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a finished match between Ann in the green tank (index 0) and Bob in the red one (index
// 1). The winner is 0 or 1 by the same index, or -1 for a draw. The tally and the update counts
// keep their defaults, so a test that needs them sets them itself.
MatchReport report(int winner, float green, float red, bool timeUp, bool flawless = false) {
    MatchReport r;
    r.names[0] = "Ann";
    r.names[1] = "Bob";
    r.result.over = true;
    r.result.winner = winner;
    r.result.timeUp = timeUp;
    r.result.flawless = flawless;
    r.armour[0] = green;
    r.armour[1] = red;
    return r;
}

std::vector<std::string> texts(const ResultsScreen& s) {
    std::vector<std::string> out;
    for (const ResultsLine& l : s.lines())
        out.push_back(l.text);
    return out;
}

// Compares whole lines, not parts of them: looking for "3" finds only a cell that reads exactly
// "3", never the 3 in "match length 1:23".
bool has(const ResultsScreen& s, const std::string& text) {
    for (const ResultsLine& l : s.lines())
        if (l.text == text)
            return true;
    return false;
}

} // namespace

// The wording follows the loser's armour: at 0 the tank is told as destroyed, above 0 the win is
// on armour. A draw splits the same way, 0 and 0 against 40 and 40. The flawless flag in the first
// row leaves the headline as it is.
TEST(ResultsScreen, TheHeadlineSaysWhoWonAndHow) {
    struct Case {
        MatchReport r;
        const char* headline;
    } cases[] = {
        {report(0, 100, 0, false, true), "Ann wins: the red tank is destroyed"},
        {report(1, 0, 40, false), "Bob wins: the green tank is destroyed"},
        {report(0, 60, 20, true), "Ann wins on armour when the time ran out"},
        {report(1, 20, 40, true), "Bob wins on armour when the time ran out"},
        {report(-1, 0, 0, false), "A draw: both tanks are destroyed"},
        {report(-1, 40, 40, true), "A draw: equal armour when the time ran out"},
        // A tank destroyed is told, even in the run-out after the clock ran out.
        {report(1, 0, 20, true), "Bob wins: the green tank is destroyed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resultHeadline(c.r), c.headline);
}

TEST(ResultsScreen, TheTableCountsEachTank) {
    MatchReport r = report(0, 100, 0, false, true);
    r.tally.tanks[0] = {12, 5};
    r.tally.tanks[1] = {3, 0};
    // That is 2519 updates. At 30 a second they make 83 whole seconds, and the 29 left over must
    // not round the length up to 1:24.
    r.tally.decidedAfter = 30 * 83 + 29; // 1:23 and 29 updates
    const PairScore sitting{{1, 0}, 0};
    ResultsScreen screen(r, &sitting);
    for (const char* line : {"--- RESULTS ---", "Ann wins: the red tank is destroyed",
                             "a flawless victory: Ann lost no armour", "Ann", "Bob", "armour left",
                             "100%", "0%", "shots fired", "12", "3", "hits", "5", "accuracy", "42%",
                             "match length 1:23", "this sitting: Ann 1 - 0 Bob"})
        EXPECT_TRUE(has(screen, line)) << line;
    // Each tank's values stand in its own column, in its colour.
    int greenRight = -1, redRight = -1;
    for (const ResultsLine& l : screen.lines()) {
        // A line's place gives its left edge and each character is 8 pixels wide, so this is where
        // the text ends. Cells of one column must agree here although their left edges differ:
        // "Ann" starts 8 pixels before "12". The -1 above means no cell of that column has been
        // met yet.
        const int right = l.place.x + static_cast<int>(l.text.size()) * 8;
        // Green hit with 5 of 12 shots, 41.7 percent, shown rounded as 42%.
        if (l.text == "Ann" || l.text == "12" || l.text == "42%") {
            EXPECT_EQ(l.ink, ResultsInk::Green) << l.text;
            EXPECT_TRUE(greenRight < 0 || greenRight == right) << l.text;
            greenRight = right;
        }
        if (l.text == "Bob" || l.text == "3" || l.text == "0%") {
            EXPECT_EQ(l.ink, ResultsInk::Red) << l.text;
            EXPECT_TRUE(redRight < 0 || redRight == right) << l.text;
            redRight = right;
        }
    }
    EXPECT_GT(redRight, greenRight);
}

TEST(ResultsScreen, NumbersAsShown) {
    // No shots gives a dash, since there is nothing to divide by.
    EXPECT_EQ(accuracyText(TankTally{0, 0}), "-");
    EXPECT_EQ(accuracyText(TankTally{3, 1}), "33%");
    // Accuracy rounds to the nearest percent: 66.7 goes up to 67, while 33.3 above goes down to
    // 33.
    EXPECT_EQ(accuracyText(TankTally{3, 2}), "67%");
    EXPECT_EQ(accuracyText(TankTally{4, 4}), "100%");
    EXPECT_EQ(matchLengthText(0, 30), "0:00");
    EXPECT_EQ(matchLengthText(9001, 30), "5:00");
    // Lengths drop the unfinished second: 1829 updates are one short of 61 seconds and still read
    // 1:00. An update rate of 0 gives a dash instead of a division.
    EXPECT_EQ(matchLengthText(30 * 61 - 1, 30), "1:00");
    EXPECT_EQ(matchLengthText(100, 0), "-");
    // Without a decision seen (a recording cut short) the whole run is the length.
    MatchReport r = report(-1, 40, 40, true);
    // The tally's decidedAfter is left at its default here, so the length comes from updates: 2250
    // at 30 a second is 75 seconds, 1:15.
    r.updates = 30 * 75;
    const ResultsScreen undecided(r, nullptr);
    EXPECT_TRUE(has(undecided, "match length 1:15"));
    // Without a flawless win there is no flawless line; draws are told.
    const PairScore sitting{{2, 1}, 3};
    const ResultsScreen drawn(r, &sitting);
    for (const std::string& t : texts(drawn))
        EXPECT_EQ(t.find("flawless"), std::string::npos) << t;
    // The draws are added only when there are some; the 1 - 0 sitting with no draws in the table
    // test ends at Bob's name.
    EXPECT_TRUE(has(drawn, "this sitting: Ann 2 - 1 Bob, 3 draws"));
}

// Each pass is one reading of the keys. A choice is made when a key is let go, and only if the
// screen had first seen that key up. In the last case the ESC held on arrival is ignored, the
// empty pass clears it, and the second press and release leaves.
TEST(ResultsScreen, EnterPlaysAgainEscLeavesKeysHeldBeforeDoNothing) {
    struct Case {
        const char* what;
        std::vector<ScreenKeys> passes;
        bool rematch, leave;
    } cases[] = {
        {"enter released", {{}, {.enter = true}, {}}, true, false},
        {"esc released", {{}, {.esc = true}, {}}, false, true},
        {"enter held is not yet a choice", {{}, {.enter = true}, {.enter = true}}, false, false},
        {"esc held from the run-out, let go", {{.esc = true}, {}}, false, false},
        {"enter held when it came, let go", {{.enter = true}, {.enter = true}, {}}, false, false},
        {"held when it came, then pressed again",
         {{.esc = true}, {}, {.esc = true}, {}},
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResultsScreen screen(report(0, 100, 0, false), nullptr);
        bool rematch = false, leave = false, drew = false;
        for (std::size_t i = 0; i < c.passes.size(); ++i) {
            const ResultsPass p = screen.pass(c.passes[i]);
            rematch = rematch || p.rematch;
            leave = leave || p.leave;
            // Only the first pass asks for the screen to be drawn; later passes must not ask
            // again, whatever the keys do.
            if (i == 0)
                drew = p.draw;
            else
                EXPECT_FALSE(p.draw);
        }
        EXPECT_TRUE(drew);
        EXPECT_EQ(rematch, c.rematch);
        EXPECT_EQ(leave, c.leave);
    }
}

// Wins belong to names, not to tanks, and come back in the order the names are asked for. Ann wins
// the first and third matches and Bob the second, so Ann, Bob gives 2 and 1, and Bob, Ann gives 1
// and 2.
TEST(SittingTally, CountsEachPairWhicheverTankEachDrove) {
    SittingTally t;
    EXPECT_EQ(t.between("Ann", "Bob").wins[0], 0);
    t.count("Ann", "Bob", 0);  // Ann (green) wins
    t.count("Bob", "Ann", 0);  // Bob (green) wins
    t.count("Bob", "Ann", 1);  // Ann (red) wins
    t.count("Ann", "Bob", -1); // a draw
    // This win for the second name belongs to another pair and must not show in the score between
    // Ann and Bob.
    t.count("Ann", "CPU Ace", 1);
    const PairScore ab = t.between("Ann", "Bob");
    EXPECT_EQ(ab.wins[0], 2);
    EXPECT_EQ(ab.wins[1], 1);
    EXPECT_EQ(ab.draws, 1);
    const PairScore ba = t.between("Bob", "Ann");
    EXPECT_EQ(ba.wins[0], 1);
    EXPECT_EQ(ba.wins[1], 2);
    EXPECT_EQ(ba.draws, 1);
    const PairScore ace = t.between("CPU Ace", "Ann");
    EXPECT_EQ(ace.wins[0], 1);
    EXPECT_EQ(ace.wins[1], 0);
    // Both have played Ann but never each other, so their own score stays at zero.
    EXPECT_EQ(t.between("Bob", "CPU Ace").wins[0] + t.between("Bob", "CPU Ace").wins[1], 0);
}

TEST(ResultsScreen, AfterANetworkMatchOrARecordingBothKeysGoBack) {
    for (ResultsKind kind : {ResultsKind::Network, ResultsKind::Recording}) {
        for (bool enter : {true, false}) {
            ResultsScreen screen(report(0, 100, 0, false), nullptr, kind);
            // A pass with no key down has to come first, or the key pressed next would count as
            // held since before the screen came and its release would do nothing.
            screen.pass({});
            ScreenKeys down;
            (enter ? down.enter : down.esc) = true;
            screen.pass(down);
            const ResultsPass p = screen.pass({});
            EXPECT_FALSE(p.rematch);
            EXPECT_TRUE(p.leave);
            EXPECT_STRNE(screen.hint1(), ResultsScreen::HINT1);
        }
    }
    // Without a kind given, the screen keeps the usual hint, in which ENTER plays again.
    EXPECT_STREQ(ResultsScreen(report(0, 100, 0, false), nullptr).hint1(), ResultsScreen::HINT1);
}
