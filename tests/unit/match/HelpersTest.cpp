// The vector helpers, the hit test of a tank, the tank's own operations and
// the pinned random sequence.
#include "core/Random.h"
#include "match/MatchWorld.h"
#include "match/Tank.h"
#include "match/Vec2.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(GameRandom, FirstValuesArePinned) {
    // Replays and the golden run depend on this exact sequence.
    resetGameRandom();
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int e : expected)
        EXPECT_EQ(gameRandom(), e);
    resetGameRandom();
    EXPECT_EQ(gameRandom(), 41);
}

TEST(VectorHelpers, WrapAngle) {
    struct Case {
        float in, out;
    } cases[] = {{-1.25f, 358.75f}, {361.8f, 1.8f},  {0.0f, 0.0f},      {360.0f, 0.0f},
                 {720.5f, 0.5f},    {-360.0f, 0.0f}, {-721.0f, 359.0f}, {359.5f, 359.5f}};
    for (const Case& c : cases)
        EXPECT_NEAR(wrapAngle(c.in), c.out, 1e-4f) << c.in;
    // Just below 0: 360 - 1e-6 is 360 in float; the result must stay below 360.
    for (float tiny : {-1e-6f, -1e-30f, -3.0e-5f}) {
        float w = wrapAngle(tiny);
        EXPECT_GE(w, 0.0f) << tiny;
        EXPECT_LT(w, 360.0f) << tiny;
    }
}

TEST(VectorHelpers, AngleOfLengthAndNormalized) {
    EXPECT_EQ(angleOf({0.0f, 0.0f}), 0.0f);
    EXPECT_NEAR(angleOf({0.0f, -1.0f}), 270.0f, 1e-4f);
    EXPECT_NEAR(angleOf({0.0f, 1.0f}), 90.0f, 1e-4f);
    EXPECT_NEAR(angleOf({-1.0f, 0.0f}), 180.0f, 1e-4f);
    EXPECT_NEAR(angleOf({1.0f, -1.0f}), 315.0f, 1e-3f);
    EXPECT_NEAR(angleOf({3.0f, 0.0f}), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(lengthOf({3.0f, 4.0f}), 5.0f);
    Vec2 n = normalized({0.0f, 0.0f});
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    n = normalized({-6.0f, 8.0f});
    EXPECT_FLOAT_EQ(n.x, -0.6f);
    EXPECT_FLOAT_EQ(n.y, 0.8f);
    Vec2 p = polar(2.0f, 90.0f); // y points down: 90 degrees is straight down
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 2.0f, 1e-6f);
}

TEST(VectorHelpers, NonFiniteInputsStayHarmless) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    float a = angleOf({inf, 1.0f});
    EXPECT_TRUE(std::isnan(a) || (a >= 0.0f && a <= 360.0f));
    EXPECT_FALSE(MatchWorld::insideTank({nan, nan}, {100.0f, 100.0f}, 0.0f));
    EXPECT_FALSE(MatchWorld::insideTank({inf, 0.0f}, {100.0f, 100.0f}, 0.0f));
}

namespace {
// The world point whose offset from the tank's centre, seen in the hull's
// own frame, is (lx, ly) (insideTank looks at centre - point).
Vec2 pointInFrame(Vec2 centre, float heading, float lx, float ly) {
    Vec2 d = polar(lengthOf({lx, ly}), angleOf({lx, ly}) + heading);
    return centre - d;
}
} // namespace

TEST(InsideTank, SquareOfThirtyCutByTheCircleOfTwenty) {
    struct Case {
        float lx, ly;
        bool inside;
    } cases[] = {
        {0.0f, 14.9f, true},  {14.9f, 0.0f, true},  {-14.9f, 0.0f, true},  {0.0f, -14.9f, true},
        {0.0f, 15.0f, false}, {15.0f, 0.0f, false}, {-15.0f, 0.0f, false}, {14.9f, 14.9f, false},
        {13.0f, 13.0f, true}, {0.0f, 0.0f, true},   {20.5f, 0.0f, false},  {-14.0f, -14.0f, true},
    };
    const Vec2 centre = {300.0f, 200.0f};
    for (const Case& c : cases)
        EXPECT_EQ(MatchWorld::insideTank(pointInFrame(centre, 0.0f, c.lx, c.ly), centre, 0.0f),
                  c.inside)
            << c.lx << "," << c.ly;
}

TEST(InsideTank, TheSquareTurnsWithTheHull) {
    struct Case {
        float lx, ly;
        bool inside;
    } cases[] = {
        {0.0f, 14.5f, true},  {14.5f, 0.0f, true},   {0.0f, 15.5f, false},
        {15.5f, 0.0f, false}, {12.0f, -12.0f, true}, {14.5f, 14.5f, false},
    };
    const Vec2 centre = {300.0f, 200.0f};
    for (float heading : {30.0f, 90.0f, 211.0f, 359.0f})
        for (const Case& c : cases)
            EXPECT_EQ(
                MatchWorld::insideTank(pointInFrame(centre, heading, c.lx, c.ly), centre, heading),
                c.inside)
                << "heading " << heading << " local " << c.lx << "," << c.ly;
    // 14 pixels straight above the centre: inside the upright square, and
    // still inside when the hull is turned by 45 degrees (it is within 20).
    // Along the world's diagonal at 20.5 it is outside either way.
    EXPECT_TRUE(MatchWorld::insideTank(centre - Vec2{0.0f, 14.0f}, centre, 45.0f));
    EXPECT_FALSE(MatchWorld::insideTank(centre - Vec2{14.5f, 14.5f}, centre, 0.0f));
    EXPECT_FALSE(MatchWorld::insideTank(centre - Vec2{14.5f, 14.5f}, centre, 45.0f));
}

TEST(TankOperations, LeverCyclesForwardNeutralReverseNeutral) {
    Tank t;
    t.resetTank({2, 3}, 0.0f, 100.0f);
    const float expected[] = {1.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    for (float e : expected) {
        t.switchLever();
        EXPECT_EQ(t.lever, e);
    }
}

TEST(TankOperations, ResetPutsTheTankOnTheCentreOfItsCell) {
    Tank t;
    t.heat = 50.0f;
    t.speed = 1.0f;
    t.lever = -1.0f;
    t.lastLeverDirection = 1.0f;
    t.reloadCounter = 7;
    t.resetTank({2, 3}, 180.0f, 80.0f);
    EXPECT_EQ(t.position.x, 112.0f);
    EXPECT_EQ(t.position.y, 80.0f);
    EXPECT_EQ(t.bodyAngle, 180.0f);
    EXPECT_EQ(t.gunAngle, 180.0f);
    EXPECT_EQ(t.armor, 80.0f);
    EXPECT_EQ(t.heat, 0.0f);
    EXPECT_EQ(t.speed, 0.0f);
    EXPECT_EQ(t.lever, 0.0f);
    EXPECT_EQ(t.lastLeverDirection, -1.0f);
    EXPECT_EQ(t.reloadCounter, 0);
}

TEST(TankOperations, TurningTheHullTurnsTheGunButNotTheOtherWay) {
    Tank t;
    t.resetTank({0, 0}, 0.0f, 100.0f);
    t.turnGun(-1.8f);
    EXPECT_NEAR(t.gunAngle, 358.2f, 1e-4f);
    EXPECT_EQ(t.bodyAngle, 0.0f);
    t.turnBody(2.5f);
    EXPECT_NEAR(t.bodyAngle, 2.5f, 1e-4f);
    EXPECT_NEAR(t.gunAngle, 0.7f, 1e-4f);
}

TEST(TankOperations, HeatArmourAndReload) {
    Tank t;
    t.resetTank({0, 0}, 0.0f, 100.0f);
    t.changeHeat(-5.0f, 100.0f);
    EXPECT_EQ(t.heat, 0.0f);
    t.changeHeat(150.0f, 100.0f);
    EXPECT_EQ(t.heat, 100.0f);
    t.takeDamage(30.0f);
    EXPECT_EQ(t.armor, 70.0f);
    t.takeDamage(90.0f);
    EXPECT_EQ(t.armor, 0.0f);

    t.reloadCounter = 2;
    EXPECT_FALSE(t.countDownReload(false));
    EXPECT_TRUE(t.countDownReload(false));
    EXPECT_FALSE(t.countDownReload(false)); // already ready: nothing happens
    EXPECT_EQ(t.reloadCounter, 0);
    t.reloadCounter = 1;
    EXPECT_FALSE(t.countDownReload(true)); // an overheated gun stops at 1
    EXPECT_EQ(t.reloadCounter, 1);
}

TEST(TankOperations, UpdateSpeedCoastsInNeutralAndClampsInGear) {
    Tank t;
    t.lever = 0.0f;
    t.speed = 0.1f;
    t.updateSpeed(0.0725f, 0.0f); // neutral ignores the limit
    EXPECT_NEAR(t.speed, 0.0275f, 1e-6f);
    t.updateSpeed(0.0725f, 0.0f);
    EXPECT_EQ(t.speed, 0.0f); // never crosses 0
    t.speed = -0.05f;
    t.updateSpeed(0.0725f, 5.0f);
    EXPECT_EQ(t.speed, 0.0f);
    t.lever = -1.0f;
    t.speed = -1.0f;
    t.updateSpeed(0.5f, 1.2f);
    EXPECT_EQ(t.speed, -1.2f);
    t.lever = 1.0f;
    t.speed = 2.0f;
    t.updateSpeed(0.0f, 0.0f); // a destroyed tank in gear stops at once
    EXPECT_EQ(t.speed, 0.0f);
}
