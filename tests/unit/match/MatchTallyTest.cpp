// The results screen's counts: shots fired, hits that took armour, when the
// match was decided, counted from the states a match passes through.
#include "match/MatchTally.h"
#include "MatchTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A match stepped with a counter following it; the booms the match played
// are the shots to compare with.
struct Counted {
    TestMatch m;
    MatchCounter counter;
    Counted() {
        m.begin();
        counter.start(m.world, m.run);
    }
    void step(int n) {
        for (int i = 0; i < n; ++i) {
            m.step();
            counter.update(m.world, m.run);
        }
    }
    const TankTally& green() const { return counter.tally().tanks[0]; }
    const TankTally& red() const { return counter.tally().tanks[1]; }
};

} // namespace

TEST(MatchTally, ShotsAreCountedPerTankAndMissesAreNoHits) {
    Counted c;
    c.m.parkRed();
    c.m.keys("0 E down\n0 O down");
    c.step(200); // reload 45: shots at 0, 45, 90, 135, 180 for both
    EXPECT_EQ(c.green().shots + c.red().shots, c.m.output.count("play SFX_BOOM"));
    EXPECT_EQ(c.green().shots, 5);
    EXPECT_EQ(c.red().shots, 5);
    EXPECT_EQ(c.green().hits + c.red().hits, 0);
    EXPECT_EQ(c.counter.tally().decidedAfter, -1);
}

TEST(MatchTally, FiveHitsDecideAndTheFrozenFireAfterwardsIsNotCounted) {
    Counted c;
    c.m.world.redTank.position = {260.0f, 304.0f};
    c.m.keys("0 E down");
    int updates = 0;
    while (!c.m.run.matchOver && updates < 400) {
        c.step(1);
        ++updates;
    }
    ASSERT_TRUE(c.m.run.matchOver);
    EXPECT_EQ(c.green().hits, 5);
    EXPECT_EQ(c.red().hits, 0);
    const int shotsAtTheDecision = c.green().shots;
    EXPECT_EQ(shotsAtTheDecision, c.m.output.count("play SFX_BOOM"));
    EXPECT_GE(shotsAtTheDecision, 5);
    EXPECT_EQ(c.counter.tally().decidedAfter, updates);

    // Green's fire stays held through the run-out and hits the wreck: no
    // more shots or hits are counted, and the decision stays where it was.
    c.step(200);
    EXPECT_GT(c.m.output.count("play SFX_BOOM"), shotsAtTheDecision);
    EXPECT_EQ(c.green().shots, shotsAtTheDecision);
    EXPECT_EQ(c.green().hits, 5);
    EXPECT_EQ(c.counter.tally().decidedAfter, updates);
}

TEST(MatchTally, HitsCountedFromArmourLost) {
    // One update's armour loss and what it counts, for damagePerHit 20.
    struct Case {
        const char* what;
        float before, after;
        bool timeUp;
        int hits;
    } cases[] = {
        {"one hit", 100.0f, 80.0f, false, 1},
        {"two hits in one update", 60.0f, 20.0f, false, 2},
        {"the last hit takes what is left", 10.0f, 0.0f, false, 1},
        {"a scrape of armour is still a hit", 100.0f, 99.0f, false, 1},
        {"a wreck hit again loses nothing", 0.0f, 0.0f, false, 0},
        {"after the clock ran out nothing counts", 100.0f, 80.0f, true, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestMatch m;
        m.begin();
        TallyMark before = tallyMark(m.world, m.run);
        before.armour[1] = k.before;
        before.timeUp = k.timeUp;
        before.matchOver = k.timeUp;
        m.world.redTank.armor = k.after;
        MatchTally tally;
        tallyUpdate(tally, before, m.world, m.run);
        EXPECT_EQ(tally.tanks[0].hits, k.hits);
        EXPECT_EQ(tally.tanks[1].hits, 0);
    }
}

TEST(MatchTally, TheShotRingWrappingLosesNoShot) {
    TestMatch m;
    m.begin();
    MatchTally tally;
    // Both tanks fire in one update across the end of the ring: slots
    // count - 1 and 0.
    m.world.nextShot = m.world.shotCount - 1;
    const TallyMark before = tallyMark(m.world, m.run);
    m.world.fireShot(100.0f, 100.0f, 0.0f, 1.0f, 0);
    m.world.fireShot(200.0f, 100.0f, 0.0f, 1.0f, 1);
    ASSERT_EQ(m.world.nextShot, 1);
    tallyUpdate(tally, before, m.world, m.run);
    EXPECT_EQ(tally.tanks[0].shots, 1);
    EXPECT_EQ(tally.tanks[1].shots, 1);
}
