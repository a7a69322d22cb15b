#include "ai/Gunnery.h"
#include "AiTestSupport.h"

#include <cmath>

namespace {

// A target crossing the line of fire: the lead puts shot and target at the
// same spot at the same time; the game's own shot flight then meets it.
TEST(Gunnery, LeadMeetsATargetCrossingTheLine) {
    AiMatch m({});
    const Vec2 shooter = {100.0f, 300.0f};
    const Vec2 target = {500.0f, 200.0f};
    const Vec2 velocity = {0.0f, 1.75f};
    LeadSolution s = leadTarget(shooter, target, velocity, m.constants.shotSpeed, 1.0f);
    ASSERT_GT(s.flightTicks, 50.0f);
    Vec2 shot = shooter + polar(MUZZLE_OFFSET + m.constants.shotSpeed * s.flightTicks, s.angle);
    Vec2 there = target + s.flightTicks * velocity;
    EXPECT_LT(lengthOf(shot - there), 0.5f);
    // Aimed ahead of the target, not at it.
    EXPECT_GT(std::fabs(angleBetween(angleOf(target - shooter), s.angle)), 5.0f);

    const Vec2 muzzle = shooter + polar(MUZZLE_OFFSET, s.angle);
    EXPECT_EQ(traceShot(m.world, muzzle, s.angle, target, velocity, 90.0f).end, ShotEnd::Target);
    // Aimed where the target is now, the shot passes behind it.
    const float straight = angleOf(target - shooter);
    EXPECT_EQ(traceShot(m.world, shooter + polar(MUZZLE_OFFSET, straight), straight, target,
                        velocity, 90.0f)
                  .end,
              ShotEnd::Away);
}

// A tank that has just put its lever forward speeds up: the forecast of its
// motion follows the game's acceleration and top speed, stops at rock, and a
// lead along it meets the tank where a lead on its present speed misses.
TEST(Gunnery, LeadAlongTheForecastMeetsATankSpeedingUp) {
    AiMatch m({});
    const Constants& c = m.constants;
    Vec2 path[300];
    const Vec2 start = {600.0f, 450.0f};
    forecastMotion(m.arena, start, 0.0f, 270.0f, 1.0f, c.acceleration, c.maxSpeed, 300, path);
    // Up: 0.0725, then 0.145 more, ... until 1.75 per update.
    EXPECT_NEAR(path[0].y, start.y - c.acceleration, 1e-4f);
    EXPECT_NEAR(path[1].y, start.y - 3.0f * c.acceleration, 1e-4f);
    EXPECT_NEAR(path[100].y - path[101].y, c.maxSpeed, 1e-4f);
    EXPECT_NEAR(path[100].x, start.x, 1e-3f);

    const Vec2 shooter = {150.0f, 300.0f};
    LeadSolution s = leadAlong(shooter, path, 300, c.shotSpeed);
    const Vec2 muzzle = shooter + polar(MUZZLE_OFFSET, s.angle);
    EXPECT_EQ(traceShotAlong(m.world, muzzle, s.angle, path, 300, 270.0f).end, ShotEnd::Target);
    LeadSolution still = leadTarget(shooter, start, {}, c.shotSpeed, 1.0f);
    EXPECT_NE(traceShotAlong(m.world, shooter + polar(MUZZLE_OFFSET, still.angle), still.angle,
                             path, 300, 270.0f)
                  .end,
              ShotEnd::Target);

    // Rock ahead: the forecast stops short of it and stays.
    AiMatch walled({"", "", "", "", "", "", "", "", "", "..............B"});
    forecastMotion(walled.arena, {400.0f, 304.0f}, 1.75f, 0.0f, 1.0f, c.acceleration, c.maxSpeed,
                   300, path);
    EXPECT_LT(path[299].x, 14.0f * CELL_SIZE - 12.0f);
    EXPECT_GT(path[299].x, 14.0f * CELL_SIZE - 20.0f);
    EXPECT_EQ(path[298].x, path[299].x);
}

TEST(Gunnery, LeadWithoutMovementOrFactorAimsAtTheTarget) {
    const Vec2 shooter = {100.0f, 100.0f};
    const Vec2 target = {400.0f, 400.0f};
    EXPECT_NEAR(leadTarget(shooter, target, {0.0f, 0.0f}, 3.5f, 1.0f).angle, 45.0f, 0.01f);
    EXPECT_NEAR(leadTarget(shooter, target, {1.75f, -1.75f}, 3.5f, 0.0f).angle, 45.0f, 0.01f);
    // Half the lead aims between the two.
    float full = leadTarget(shooter, target, {1.75f, -1.75f}, 3.5f, 1.0f).angle;
    float half = leadTarget(shooter, target, {1.75f, -1.75f}, 3.5f, 0.5f).angle;
    EXPECT_LT(full, half);
    EXPECT_LT(half, 45.0f);
    // A target faster than the shot, running away: aimed straight at.
    LeadSolution away = leadTarget(shooter, target, {5.0f, 5.0f}, 3.5f, 1.0f);
    EXPECT_NEAR(away.angle, 45.0f, 0.01f);
}

// The trace stops at the first rock on the way, as the match's shot does.
TEST(Gunnery, TraceStopsAtRockAndClearLineSeesIt) {
    AiMatch m({"", "", "", "", "", "", "", "", "", "............3"});
    const Vec2 from = {112.0f, 304.0f};
    const Vec2 to = {688.0f, 304.0f};
    ShotTrace t = traceShot(m.world, from + polar(MUZZLE_OFFSET, 0.0f), 0.0f, to, {}, 0.0f);
    EXPECT_EQ(t.end, ShotEnd::Rock);
    EXPECT_EQ(t.rock.row, 9);
    EXPECT_EQ(t.rock.column, 12);
    EXPECT_FALSE(clearLine(m.arena, from, to));
    EXPECT_TRUE(clearLine(m.arena, from, {688.0f, 100.0f}));
    // The trace never wears the rock down.
    EXPECT_EQ(m.arena.tileAt(9, 12), TILE_ROCK3);
}

struct HeatCase {
    float heat;
    bool discipline;
    bool finishing;
    bool allowed;
};

// The gun locks at three quarters of maxHeat (75 by default); a disciplined
// gun also keeps the shot from taking it there (heat - 0.2 + 20 < 75).
TEST(Gunnery, HeatRule) {
    const HeatCase cases[] = {
        {0.0f, true, false, true},    {55.1f, true, false, true},   {55.3f, true, false, false},
        {70.0f, true, false, false},  {70.0f, true, true, true},    {70.0f, false, false, true},
        {74.9f, false, false, true},  {75.0f, false, false, false}, {75.0f, true, true, false},
        {100.0f, false, true, false},
    };
    Constants c;
    for (const HeatCase& h : cases)
        EXPECT_EQ(heatAllowsShot(h.heat, c, h.discipline, h.finishing), h.allowed)
            << "heat " << h.heat << " discipline " << h.discipline << " finishing " << h.finishing;
    // The threshold follows the constants.
    c.maxHeat = 200.0f;
    EXPECT_TRUE(heatAllowsShot(120.0f, c, true, false));
}

TEST(Gunnery, AngleBetweenFoldsIntoHalfTurns) {
    EXPECT_FLOAT_EQ(angleBetween(350.0f, 10.0f), 20.0f);
    EXPECT_FLOAT_EQ(angleBetween(10.0f, 350.0f), -20.0f);
    EXPECT_FLOAT_EQ(angleBetween(0.0f, 180.0f), 180.0f);
    EXPECT_EQ(cellOf({-0.5f, 31.9f}).column, -1);
    EXPECT_EQ(cellOf({-0.5f, 31.9f}).row, 0);
}

} // namespace

namespace {

struct FuturesCase {
    const char* name;
    Vec2 target;
    float speed;
    float body;
    int lever;
    int futures;
    bool allMet;
};

// A target that may change its mind: the aim meets every future only where
// the futures lie close together (near, or along the shot's line); a tank
// shuttling side-on far off, or standing still far off, can still be
// anywhere over tens of pixels when the shot arrives.
TEST(Gunnery, AimMeetsEveryFutureOnlyWhereTheyLieTogether) {
    AiMatch m({});
    const Constants& c = m.constants;
    const Vec2 shooter = {100.0f, 300.0f};
    const FuturesCase cases[] = {
        {"side-on at full speed, 390 px", {490.0f, 300.0f}, 1.75f, 90.0f, 1, LEVER_FUTURES, false},
        {"side-on at full speed, 80 px", {180.0f, 300.0f}, 1.75f, 90.0f, 1, LEVER_FUTURES, true},
        {"along the line of fire, 390 px", {490.0f, 300.0f}, 1.75f, 0.0f, 1, LEVER_FUTURES, true},
        {"standing still, 300 px", {400.0f, 300.0f}, 0.0f, 90.0f, 0, LEVER_FUTURES, false},
        {"one future, side-on, 390 px", {490.0f, 300.0f}, 1.75f, 90.0f, 1, 1, true},
        {"along the line, every turn too, 390 px",
         {490.0f, 300.0f},
         1.75f,
         0.0f,
         1,
         TANK_FUTURES,
         false},
        {"side-on, every turn too, 70 px", {170.0f, 300.0f}, 1.75f, 90.0f, 1, TANK_FUTURES, true},
    };
    Vec2 paths[TANK_FUTURES * 300];
    for (const FuturesCase& fc : cases) {
        const FuturesAim f = aimAtFutures(m.arena, c, shooter, fc.target, fc.speed, fc.body,
                                          fc.lever, c.maxSpeed, 0.0f, fc.futures, 300, paths);
        EXPECT_EQ(f.futures, fc.futures) << fc.name;
        EXPECT_EQ(f.met == f.futures, fc.allMet) << fc.name << ": " << f.met << " met";
        // The aim that meets them is the lead at one of them or between.
        if (fc.allMet) {
            for (int k = 0; k < fc.futures; ++k)
                EXPECT_TRUE(shotMeets(shooter + polar(MUZZLE_OFFSET, f.lead.angle), f.lead.angle,
                                      c.shotSpeed, paths + k * 300, 300, fc.body))
                    << fc.name << " future " << k;
        }
    }
}

} // namespace
