// Driving: the lever, speed and its limits, hull turns against rock, the
// nudge back from rock, tanks pushing each other and the screen edges.
#include "MatchTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

class Movement : public ::testing::Test {
  protected:
    TestMatch m;
    Tank& green = m.world.greenTank;
    Tank& red = m.world.redTank;
    void SetUp() override { m.begin(); }
};

} // namespace

TEST_F(Movement, LeverKeyCyclesOncePerPress) {
    // D held for three updates is one press; then three more presses.
    m.keys("0 D down\n3 D up\n5 D down\n6 D up\n8 D down\n9 D up\n11 D down\n12 D up\n"
           "14 D down\n15 D up");
    const float after[] = {1, 1, 1, 1, 1, 0, 0, 0, -1, -1, -1, 0, 0, 0, 1};
    for (float lever : after) {
        m.step();
        EXPECT_EQ(green.lever, lever) << "update " << m.done - 1;
    }
}

TEST_F(Movement, ReachesTopSpeedIn25UpdatesAndLessWithLostArmour) {
    m.parkRed();
    m.keys("0 D down");
    m.step(24);
    EXPECT_LT(green.speed, 1.75f);
    EXPECT_NEAR(green.speed, 24 * 0.0725f, 1e-4f);
    m.step();
    EXPECT_EQ(green.speed, 1.75f);
    m.step(5);
    EXPECT_EQ(green.speed, 1.75f);
    // Driving right at top speed: 1.75 pixels per update along the heading.
    float x = green.position.x;
    m.step();
    EXPECT_NEAR(green.position.x - x, 1.75f, 1e-4f);
    EXPECT_EQ(green.position.y, 304.0f);

    TestMatch half;
    half.begin();
    half.parkRed();
    half.world.greenTank.armor = 50.0f;
    half.keys("0 D down");
    half.step(60);
    EXPECT_EQ(half.world.greenTank.speed, 0.875f);
}

TEST_F(Movement, CoastsToAStopInNeutralAndBrakesThroughZeroInReverse) {
    m.parkRed();
    green.position = {60.0f, 304.0f};
    m.keys("0 D down\n1 D up\n30 D down\n31 D up");
    m.step(30);
    ASSERT_EQ(green.speed, 1.75f);
    m.step(); // update 30: neutral
    EXPECT_NEAR(green.speed, 1.75f - 0.0725f, 1e-5f);
    int updates = 1;
    while (green.speed > 0.0f && updates < 100) {
        float before = green.speed;
        m.step();
        ++updates;
        EXPECT_LE(before - green.speed, 0.0725f + 1e-5f);
    }
    EXPECT_EQ(updates, 25);
    EXPECT_EQ(green.speed, 0.0f);
    m.step(3);
    EXPECT_EQ(green.speed, 0.0f);

    // Reverse from full speed: down by the acceleration every update, through 0.
    TestMatch r;
    r.begin();
    r.parkRed();
    r.world.greenTank.position = {60.0f, 304.0f};
    r.keys("0 D down\n1 D up\n30 D down\n31 D up\n32 D down\n33 D up");
    r.step(32);
    ASSERT_EQ(r.world.greenTank.lever, 0.0f);
    r.step(); // update 32: reverse
    ASSERT_EQ(r.world.greenTank.lever, -1.0f);
    float previous = r.world.greenTank.speed;
    for (int i = 0; i < 60; ++i) {
        r.step();
        float s = r.world.greenTank.speed;
        EXPECT_NEAR(previous - s, s == -1.75f ? previous + 1.75f : 0.0725f, 1e-5f);
        previous = s;
    }
    EXPECT_EQ(r.world.greenTank.speed, -1.75f);
}

TEST_F(Movement, RubbleLimitsSpeedWhileACornerIsOnIt) {
    m.parkRed();
    for (int row = 8; row <= 10; ++row)
        for (int col = 6; col <= 8; ++col)
            m.arena.setTile(row, col, TILE_RUBBLE); // x 192..287
    m.keys("0 D down");
    int onRubble = 0;
    float lastX = green.position.x;
    for (int i = 0; i < 200; ++i) {
        m.step();
        // With the centre in this range some corner is always on the rubble.
        if (green.position.x > 200.0f && green.position.x < 290.0f) {
            ++onRubble;
            EXPECT_EQ(green.speed, 0.9f) << "x " << green.position.x;
        }
        EXPECT_GT(green.position.x, lastX); // rubble never stops a tank
        lastX = green.position.x;
    }
    EXPECT_GT(onRubble, 50);
    EXPECT_GT(green.position.x, 320.0f);
    EXPECT_EQ(green.speed, 1.75f); // back to full speed on the floor

    // In neutral the rubble limit does not apply: the tank coasts down.
    TestMatch n;
    n.begin();
    n.parkRed();
    n.arena.setTile(9, 4, TILE_RUBBLE);
    n.world.greenTank.speed = 1.5f;
    n.step();
    EXPECT_NEAR(n.world.greenTank.speed, 1.5f - 0.0725f, 1e-5f);
}

TEST_F(Movement, RefusedHullTurnClearsTheInputUntilPressedAgain) {
    m.parkRed();
    m.arena.setTile(9, 1, TILE_SOLID_ROCK);
    // The rear corners sit just right of the rock; any turn swings one in.
    green.position = {64.0f + 12.8f, 304.0f};
    m.keys("0 S down\n1 S up");
    m.step();
    EXPECT_EQ(green.bodyAngle, 0.0f);
    EXPECT_EQ(m.world.latches[0].body, 0.0f);
    EXPECT_EQ(m.output.count("play SFX_TRACKSROTATE_P1"), 0);
    m.arena.setTile(9, 1, TILE_FLOOR); // the obstacle is gone...
    m.step(5);
    EXPECT_EQ(green.bodyAngle, 0.0f); // ...but the latch was cleared
    m.keys("10 S down");
    m.step(5);
    EXPECT_NEAR(green.bodyAngle, 1.25f, 1e-4f); // turns from the new press on
    EXPECT_NEAR(green.gunAngle, 1.25f, 1e-4f);
}

TEST_F(Movement, DrivingIntoRockStopsAndNudgesBack) {
    m.parkRed();
    m.arena.setTile(9, 6, TILE_ROCK5);
    // Standing with both front corners just inside the rock column at x = 192:
    // two blocked corners, half a pixel back along each corner's direction.
    green.position = {180.0f, 304.0f};
    m.step();
    EXPECT_GT(180.0f - green.position.x, 0.6f);
    EXPECT_LE(180.0f - green.position.x, 1.0f);
    EXPECT_NEAR(green.position.y, 304.0f, 0.05f);

    // Driving into it: the tank never gets in and never wears the rock.
    TestMatch d;
    d.begin();
    d.parkRed();
    d.arena.setTile(9, 6, TILE_ROCK5);
    d.keys("0 D down");
    float closest = 0.0f;
    for (int i = 0; i < 120; ++i) {
        d.step();
        closest = std::max(closest, d.world.greenTank.position.x);
    }
    EXPECT_LT(closest + 12.73f, 192.0f);
    EXPECT_GT(closest + 12.73f, 192.0f - 2.0f);
    EXPECT_EQ(d.arena.tileAt(9, 6), TILE_ROCK5);
    EXPECT_EQ(d.world.greenTank.speed, 1.75f); // still in gear, pressing on

    // Only one corner blocked: at most half a pixel.
    TestMatch one;
    one.begin();
    one.parkRed();
    one.arena.setTile(10, 6, TILE_SOLID_ROCK); // below-right: only corner 0 (45 degrees)
    one.world.greenTank.position = {180.0f, 309.0f};
    one.step();
    EXPECT_GT(180.0f - one.world.greenTank.position.x, 0.3f);
    EXPECT_LE(180.0f - one.world.greenTank.position.x, 0.5f);
    EXPECT_LT(one.world.greenTank.position.y, 309.0f);
}

TEST_F(Movement, EachNudgeStartsFromThePositionTheEarlierOnesLeft) {
    // Both front corners (k = 0 at 45 degrees, k = 3 at 315) in the rock
    // column at x = 192: corner 0 nudges first, and corner 3 is nudged away
    // from the position corner 0 left, not from the one the update began with.
    m.parkRed();
    m.arena.setTile(9, 6, TILE_ROCK5);
    const Vec2 start = {180.0f, 304.0f};
    green.position = start;
    const Vec2 corner0 = start + polar(18.0f, 45.0f);
    const Vec2 corner3 = start + polar(18.0f, 315.0f);
    const Vec2 afterFirst = start - 0.5f * normalized(corner0 - start);
    const Vec2 afterSecond = afterFirst - 0.5f * normalized(corner3 - afterFirst);
    m.step();
    EXPECT_NEAR(green.position.x, afterSecond.x, 1e-5f);
    EXPECT_NEAR(green.position.y, afterSecond.y, 1e-5f);
    // Nudging both from the start would leave y at 304 (the two pushes cancel).
    EXPECT_LT(green.position.y, 304.0f - 0.005f);
}

TEST_F(Movement, ThePushBetweenTanksFollowsTheirNewPositions) {
    // Green drives straight down beside red. The push direction is taken from
    // the positions both would reach this update (green 1.75 lower), so red
    // is pushed a little upward as well as to the right.
    green.position = {300.0f, 300.0f};
    green.bodyAngle = green.gunAngle = 90.0f;
    green.lever = 1.0f;
    green.speed = 1.75f;
    red.position = {325.0f, 300.0f};
    red.bodyAngle = red.gunAngle = 180.0f;
    const Vec2 n = normalized(Vec2{325.0f, 300.0f} - (Vec2{300.0f, 300.0f} + polar(1.75f, 90.0f)));
    m.step();
    EXPECT_NEAR(red.position.x, 325.0f + n.x, 1e-4f);
    EXPECT_NEAR(red.position.y, 300.0f + n.y, 1e-4f);
    EXPECT_LT(red.position.y, 300.0f - 0.05f);
    EXPECT_NEAR(green.position.x, 300.0f - n.x, 1e-4f);
    EXPECT_NEAR(green.position.y, 300.0f - n.y + 1.75f, 1e-4f);
}

TEST_F(Movement, TouchingTanksPushEachOtherApart) {
    green.position = {300.0f, 300.0f};
    red.position = {325.0f, 300.0f};
    red.bodyAngle = red.gunAngle = 180.0f;
    m.step();
    EXPECT_NEAR(green.position.x, 299.0f, 1e-4f);
    EXPECT_NEAR(red.position.x, 326.0f, 1e-4f);
    EXPECT_EQ(green.position.y, 300.0f);
    // A tank driving into the other one pushes it along.
    TestMatch p;
    p.begin();
    Tank& g = p.world.greenTank;
    Tank& r = p.world.redTank;
    r.position = {g.position.x + 40.0f, g.position.y};
    p.keys("0 D down");
    p.step(100);
    EXPECT_GT(r.position.x, 112.0f + 40.0f + 30.0f);
    EXPECT_GT(r.position.x - g.position.x, 20.0f);
}

TEST_F(Movement, ScreenEdges) {
    // A tank that would leave the screen does not move.
    m.parkRed();
    green.position = {0.5f, 304.0f};
    green.bodyAngle = green.gunAngle = 180.0f;
    green.lever = 1.0f;
    green.speed = 1.0f;
    m.step();
    EXPECT_EQ(green.position.x, 0.5f);

    // Tanks pushed past the edges are put back at 1 or W - 1 / H - 1.
    struct Case {
        Vec2 in, out;
    } cases[] = {
        {{-3.0f, 300.0f}, {1.0f, 300.0f}}, {{805.0f, 300.0f}, {799.0f, 300.0f}},
        {{400.0f, -0.5f}, {400.0f, 1.0f}}, {{400.0f, 600.0f}, {400.0f, 599.0f}},
        {{-2.0f, 650.0f}, {1.0f, 599.0f}},
    };
    for (const Case& c : cases) {
        TestMatch e;
        e.begin();
        e.parkRed();
        e.world.greenTank.position = c.in;
        e.step();
        EXPECT_EQ(e.world.greenTank.position.x, c.out.x);
        EXPECT_EQ(e.world.greenTank.position.y, c.out.y);
    }
}

TEST_F(Movement, DestroyedTankNeitherTurnsNorMoves) {
    m.parkRed();
    green.armor = 0.0f;
    const Vec2 start = green.position;
    m.keys("0 D down\n0 S down\n0 W down");
    m.step(20);
    EXPECT_EQ(green.position.x, start.x);
    EXPECT_EQ(green.bodyAngle, 0.0f);
    EXPECT_EQ(green.gunAngle, 0.0f);
    EXPECT_EQ(green.lever, 0.0f);
}
