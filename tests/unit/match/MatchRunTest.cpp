// One update of the match loop: keys into latches and flags, the decision
// by armour with its later changes, the clock and the run-out.
#include "MatchTestSupport.h"

#include <gtest/gtest.h>
#include <limits>

TEST(MatchControls, TurnKeysLatchAndReverse) {
    TestMatch m;
    m.begin();
    m.parkRed();
    // Q starts the gun turning left, a second Q stops it, W then E... each
    // entry: keys down this update, expected green gun turn after it.
    struct Step {
        const char* line;
        float gunTurn;
    } steps[] = {
        {"0 Q down", -1}, {"1 Q up", -1},  {"2 Q down", 0},  {"3 Q up", 0},
        {"4 W down", 1},  {"5 W up", 1},   {"6 Q down", -1}, // reverses at once
        {"7 Q up", -1},   {"8 W down", 1}, {"9 W up", 1},    {"10 W down", 0},
    };
    for (const Step& s : steps) {
        m.keys(s.line);
        m.step();
        EXPECT_EQ(m.world.latches[0].gun, s.gunTurn) << s.line;
    }
    EXPECT_EQ(m.world.latches[0].body, 0.0f); // hull untouched by gun keys
}

TEST(MatchControls, RedKeypadAndLetterKeysActAlike) {
    struct Case {
        const char* keys;
        float gunTurn, bodyTurn;
    } cases[] = {
        {"0 7_PAD down", -1, 0},
        {"0 U down", -1, 0},
        {"0 7_PAD down\n0 U down", -1, 0},
        {"0 8_PAD down", 1, 0},
        {"0 I down", 1, 0},
        {"0 8_PAD down\n0 I down", 1, 0},
        {"0 4_PAD down", 0, -1},
        {"0 J down", 0, -1},
        {"0 4_PAD down\n0 J down", 0, -1},
        {"0 5_PAD down", 0, 1},
        {"0 K down\n0 5_PAD down", 0, 1},
        // Pressed one after the other, the second press is a second change.
        {"0 7_PAD down\n1 U down", 0, 0},
    };
    for (const Case& c : cases) {
        TestMatch m;
        m.begin();
        m.keys(c.keys);
        m.step(2);
        EXPECT_EQ(m.world.latches[1].gun, c.gunTurn) << c.keys;
        EXPECT_EQ(m.world.latches[1].body, c.bodyTurn) << c.keys;
    }
    // Lever: keypad 6 and L pressed together switch once; fire by 9 or O.
    TestMatch m;
    m.begin();
    m.keys("0 6_PAD down\n0 L down\n3 9_PAD down");
    m.step();
    EXPECT_EQ(m.world.redTank.lever, 1.0f);
    EXPECT_FALSE(m.last.tank[1].fire);
    m.step(3);
    EXPECT_TRUE(m.last.tank[1].fire);
    EXPECT_FALSE(m.last.tank[1].lever);
}

TEST(MatchControls, EscActsWhenReleased) {
    TestMatch m;
    m.begin();
    m.keys("0 ESC down\n5 ESC up");
    m.step(5);
    EXPECT_FALSE(m.run.stopRequested);
    EXPECT_FALSE(m.run.finished());
    m.step();
    EXPECT_TRUE(m.run.stopRequested);
    EXPECT_TRUE(m.run.finished());
    EXPECT_FALSE(m.run.matchOver); // left undecided: counts for nobody
}

TEST(MatchDecision, TimeUpWithEqualArmourIsADrawAndFreezesTheResult) {
    TestMatch m;
    m.constants.logicFramesPerMatch = 100;
    m.begin();
    m.world.greenTank.armor = 20.0f;
    m.world.redTank.armor = 20.0f;
    m.world.redTank.position = {520.0f, 304.0f};
    // Green's shot (from x 132) reaches red around update 107, after time is up.
    m.keys("20 E down\n21 E up");
    m.step(100);
    EXPECT_FALSE(m.run.matchOver);
    EXPECT_EQ(m.world.ticksLeft, 0);
    m.step(); // update 100: the clock is at 0
    EXPECT_TRUE(m.run.matchOver);
    EXPECT_TRUE(m.run.timeUp);
    EXPECT_EQ(m.run.winner, -1);
    EXPECT_EQ(m.run.runOut, 300 - 1);
    m.step(30);
    EXPECT_EQ(m.world.redTank.armor, 0.0f); // destroyed in the run-out...
    EXPECT_EQ(m.run.winner, -1);            // ...but the result stays
    EXPECT_LT(m.world.ticksLeft, 0);
}

TEST(MatchDecision, ALateShotTurnsAWinIntoADrawDuringTheRunOut) {
    TestMatch m;
    m.begin();
    m.world.greenTank.armor = 20.0f;
    m.world.redTank.armor = 20.0f;
    m.world.greenTank.position = {100.0f, 304.0f};
    m.world.redTank.position = {300.0f, 304.0f};
    m.keys("0 E down\n10 O down");
    int decidedAt = -1;
    int winnerAtDecision = -2;
    for (int i = 0; i < 120; ++i) {
        m.step();
        if (m.run.matchOver && decidedAt < 0) {
            decidedAt = i;
            winnerAtDecision = m.run.winner;
        }
    }
    EXPECT_EQ(winnerAtDecision, 0); // red destroyed first
    EXPECT_EQ(m.world.greenTank.armor, 0.0f);
    EXPECT_EQ(m.run.winner, -1); // red's shot was still in flight
    EXPECT_FALSE(m.run.timeUp);
    EXPECT_EQ(m.run.runOut, 300 - (120 - decidedAt));
}

TEST(MatchDecision, WinnerByArmourAndBothDestroyedIsADraw) {
    struct Case {
        float green, red;
        int winner;
    } cases[] = {{100, 60, 0}, {40, 80, 1}, {50, 50, -1}};
    for (const Case& c : cases) {
        TestMatch m;
        m.constants.logicFramesPerMatch = 3;
        m.begin();
        m.parkRed();
        m.world.greenTank.armor = c.green;
        m.world.redTank.armor = c.red;
        m.step(4);
        EXPECT_TRUE(m.run.timeUp);
        EXPECT_EQ(m.run.winner, c.winner);
    }
    TestMatch both;
    both.begin();
    both.world.greenTank.armor = 0.0f;
    both.world.redTank.armor = 0.0f;
    both.step();
    EXPECT_TRUE(both.run.matchOver);
    EXPECT_EQ(both.run.winner, -1);
}

TEST(MatchDecision, InputsFreezeAfterTheDecision) {
    TestMatch m;
    m.begin();
    m.parkRed();
    m.world.redTank.armor = 0.0f; // decided in the first update
    m.keys("0 E down\n0 Q down\n1 E up\n2 D down\n2 W down");
    m.step(3);
    EXPECT_TRUE(m.run.matchOver);
    EXPECT_TRUE(m.last.tank[0].lever);        // pressed...
    EXPECT_TRUE(m.run.heldFire[0]);           // kept from the deciding update
    EXPECT_EQ(m.world.latches[0].gun, -1.0f); // latched, no longer changed by W
    EXPECT_EQ(m.world.greenTank.lever, 0.0f);
    m.step(50);
    EXPECT_GE(m.output.count("play SFX_BOOM"), 2); // still firing in the run-out
}

TEST(MatchRunOut, LastsTenSecondsOfUpdatesAndStartResetsEverything) {
    TestMatch m;
    m.begin();
    m.world.redTank.armor = 0.0f;
    int updates = 0;
    while (!m.run.finished() && updates < 1000) {
        m.step();
        ++updates;
    }
    EXPECT_EQ(updates, 300); // decided in the first, then 299 more
    EXPECT_EQ(m.world.ticksLeft, 9000 - 300);

    m.world.latches[0].gun = 1.0f;
    m.world.latches[1].body = -1.0f;
    m.run.heldFire[1] = true;
    m.run.start(m.world);
    EXPECT_FALSE(m.run.matchOver);
    EXPECT_EQ(m.run.winner, -1);
    EXPECT_EQ(m.run.runOut, 300);
    EXPECT_EQ(m.world.latches[0].gun, 0.0f);
    EXPECT_EQ(m.world.latches[1].body, 0.0f);
    EXPECT_FALSE(m.run.heldFire[1]);
    EXPECT_EQ(m.run.updates, 0);
    EXPECT_EQ(m.world.ticksLeft, 9000);

    // A huge logic rate cannot overflow the run-out count.
    m.constants.logicUpdatesPerSecond = std::numeric_limits<std::int32_t>::max();
    m.run.start(m.world);
    EXPECT_EQ(m.run.runOut, std::numeric_limits<std::int32_t>::max());
    m.step(); // and one update with it still works
    EXPECT_EQ(m.world.ticksLeft, 8999);
}
