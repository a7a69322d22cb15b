// Firing, heat and reload, shots in flight, hits on tanks and rock.
#include "MatchTestSupport.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

class Shots : public ::testing::Test {
  protected:
    TestMatch m;
    Tank& green = m.world.greenTank;
    Tank& red = m.world.redTank;
    void SetUp() override { m.begin(); }
};

} // namespace

TEST_F(Shots, HeatSequenceAndTheOverheatedGunsLongerWait) {
    m.parkRed();
    m.keys("0 E down");
    std::vector<std::int64_t> firedAt;
    std::vector<float> heatAfter;
    for (int i = 0; i < 700; ++i) {
        std::int32_t before = green.reloadCounter;
        m.step();
        if (green.reloadCounter == 45 && before != 45) {
            firedAt.push_back(m.done - 1);
            heatAfter.push_back(green.heat);
        }
    }
    ASSERT_GE(firedAt.size(), 10u);
    const float heats[] = {20, 31, 42, 53, 64, 75, 86};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(heatAfter[i], heats[i], 0.01f) << "shot " << i + 1;
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(firedAt[i] - firedAt[i - 1], 45) << "shot " << i + 1;
    EXPECT_EQ(firedAt[7] - firedAt[6], 57);
    EXPECT_NEAR(heatAfter[7], 94.6f, 0.01f);
    EXPECT_EQ(firedAt[8] - firedAt[7], 100);
    EXPECT_EQ(firedAt[9] - firedAt[8], 100);
    EXPECT_NEAR(heatAfter[9], 94.6f, 0.05f);
    // The gun-ready sound comes exactly when the gun can fire again.
    EXPECT_EQ(m.output.count("play SFX_C1READY 35 255 1000 0"),
              static_cast<int>(firedAt.size()) - 1);
    EXPECT_EQ(m.output.count("play SFX_BOOM"), static_cast<int>(firedAt.size()));
}

TEST_F(Shots, FiveHitsDestroyATankAndTheFifthStillKnocksItBack) {
    red.position = {260.0f, 304.0f};
    m.keys("0 E down");
    std::vector<float> armour;
    int knockedBack = 0;
    for (int i = 0; i < 300 && armour.size() < 5; ++i) {
        float armourBefore = red.armor;
        float xBefore = red.position.x;
        m.step();
        if (red.armor < armourBefore) {
            armour.push_back(red.armor);
            EXPECT_NEAR(red.position.x - xBefore, 5.0f, 1e-3f);
            ++knockedBack;
        }
    }
    ASSERT_EQ(armour.size(), 5u);
    EXPECT_EQ(armour[0], 80.0f);
    EXPECT_EQ(armour[3], 20.0f);
    EXPECT_EQ(armour[4], 0.0f);
    EXPECT_EQ(knockedBack, 5);
    EXPECT_TRUE(m.run.matchOver);
    EXPECT_EQ(m.run.winner, 0);
    EXPECT_GT(red.heat, 0.0f); // hits heat the gun too
    EXPECT_EQ(m.output.count("play SFX_PHROOOO"), 5);
    // A destroyed tank is still hit and knocked back; armour stays 0. Green's
    // fire key is frozen on, so it keeps firing through the run-out.
    float x = red.position.x;
    m.step(100);
    EXPECT_EQ(red.armor, 0.0f);
    EXPECT_GT(red.position.x, x + 4.0f);
}

TEST_F(Shots, RockWearsDownOneLevelPerHitAndSolidRockNever) {
    m.parkRed();
    m.arena.setTile(9, 8, TILE_ROCK3); // "3" in an arena file
    m.arena.setTile(9, 12, TILE_SOLID_ROCK);
    m.keys("0 E down");
    std::vector<int> kinds;
    int explosions = 0;
    for (int i = 0; i < 500; ++i) {
        int before = m.arena.tileAt(9, 8);
        int booms = m.output.count("play SFX_PHROOOO");
        m.step();
        if (m.output.count("play SFX_PHROOOO") > booms)
            ++explosions;
        if (m.arena.tileAt(9, 8) != before)
            kinds.push_back(m.arena.tileAt(9, 8));
    }
    EXPECT_EQ(kinds, (std::vector<int>{TILE_ROCK2, TILE_ROCK1, TILE_RUBBLE}));
    EXPECT_EQ(m.arena.tileAt(9, 12), TILE_SOLID_ROCK);
    // Three on the rock "3", the rest on the solid rock behind it.
    EXPECT_GT(explosions, 4);
}

TEST_F(Shots, ShotsPassRubbleAndTransparentPixels) {
    m.parkRed();
    m.arena.setTile(9, 6, TILE_RUBBLE);
    m.arena.setTile(9, 8, TILE_ROCK1);
    // Rock 1 is solid only in its top ten rows; the shot flies along y = 304,
    // that is v = 16 in row 9, over transparent pixels.
    for (int v = 0; v < 32; ++v)
        for (int u = 0; u < 32; ++u)
            m.masks.solid[MASK_ROCK1][v][u] = v < 10 ? 1 : 0;
    m.keys("0 E down\n1 E up");
    m.step(250);
    EXPECT_EQ(m.arena.tileAt(9, 6), TILE_RUBBLE);
    EXPECT_EQ(m.arena.tileAt(9, 8), TILE_ROCK1);
    EXPECT_EQ(m.output.count("play SFX_PHROOOO"), 0);
    EXPECT_EQ(m.world.liveShots(), 0); // it left the screen on the right
}

TEST(ShotRing, The51stShotReplacesTheFirst) {
    TestMatch m;
    m.constants.maxShots = 50;
    m.constants.reloadDelay = 1;
    m.constants.heatGainPerShot = 0.0f;
    m.begin();
    // Back to back and facing away, both firing every update.
    m.world.greenTank.position = {300.0f, 304.0f};
    m.world.greenTank.bodyAngle = m.world.greenTank.gunAngle = 180.0f;
    m.world.redTank.position = {500.0f, 304.0f};
    m.world.redTank.bodyAngle = m.world.redTank.gunAngle = 0.0f;
    m.keys("0 E down\n0 O down");
    // With a reload of 1 the count-down in the same update makes each gun
    // fire every update: 52 shots in 26 updates.
    m.step(26);
    int fired = m.output.count("play SFX_BOOM");
    ASSERT_GE(fired, 51);
    EXPECT_EQ(m.world.shotCount, 50);
    EXPECT_EQ(m.world.liveShots(), 50);
    EXPECT_EQ(m.world.nextShot, fired % 50);
    // Slot 0 holds the 51st shot, which left the green muzzle this update
    // or the one before.
    const Shot& s = m.world.shots[0];
    EXPECT_GT(s.position.x, 300.0f - 20.0f - 2 * 3.5f - 0.01f);
    EXPECT_LE(s.position.x, 300.0f - 20.0f + 0.01f);
}

TEST(ShotRing, FireShotFillsTheRingInOrderAndFailsWithoutAStore) {
    TestMatch m;
    m.constants.maxShots = 50;
    EXPECT_FALSE(m.world.fireShot(1.0f, 2.0f, 0.0f, 3.5f, 0));
    m.begin();
    for (int i = 0; i < 51; ++i)
        ASSERT_TRUE(m.world.fireShot(static_cast<float>(i), 10.0f, 90.0f, 2.0f, i % 2));
    EXPECT_EQ(m.world.shots[0].position.x, 50.0f);
    EXPECT_EQ(m.world.shots[0].owner, 0);
    EXPECT_EQ(m.world.shots[1].position.x, 1.0f);
    EXPECT_EQ(m.world.nextShot, 1);
    EXPECT_NEAR(m.world.shots[0].velocity.y, 2.0f, 1e-6f);
    EXPECT_EQ(m.output.count("play SFX_BOOM"), 51);
}

TEST(ShotFlight, LeavesTheScreenOnlyBeyondTwentyPixels) {
    struct Case {
        Vec2 position;
        bool kept;
    } cases[] = {
        {{-20.0f, 300.0f}, true},   {{-20.01f, 300.0f}, false}, {{820.0f, 300.0f}, true},
        {{820.01f, 300.0f}, false}, {{400.0f, -20.0f}, true},   {{400.0f, 620.01f}, false},
    };
    for (const Case& c : cases) {
        TestMatch m;
        m.begin();
        m.parkRed();
        // Placed one zero-length step before the spot.
        m.world.fireShot(c.position.x, c.position.y, 0.0f, 0.0f, 0);
        m.step();
        EXPECT_EQ(m.world.liveShots(), c.kept ? 1 : 0) << c.position.x << "," << c.position.y;
        EXPECT_EQ(m.output.count("play SFX_PHROOOO"), 0);
    }
}

TEST(ShotFlight, TankIsTestedBeforeRockAndNeverItsOwnShots) {
    TestMatch m;
    m.begin();
    m.parkRed();
    // A green shot right on the green tank does nothing to it.
    m.world.fireShot(m.world.greenTank.position.x, 304.0f, 0.0f, 0.0f, 0);
    m.step();
    EXPECT_EQ(m.world.greenTank.armor, 100.0f);
    EXPECT_EQ(m.world.liveShots(), 1);

    // A red shot over both green and a rock tile hits green, not the rock.
    TestMatch b;
    b.begin();
    b.parkRed();
    b.arena.setTile(9, 3, TILE_ROCK2); // under the green tank at (112, 304)
    b.world.fireShot(125.0f, 304.0f, 0.0f, 0.0f, 1);
    b.step();
    EXPECT_EQ(b.world.greenTank.armor, 80.0f);
    EXPECT_EQ(b.arena.tileAt(9, 3), TILE_ROCK2);
}

TEST(ProbeTile, FollowsTheMaskMirroredCellsAndTheScreen) {
    TestMatch m;
    // Rock 2 solid only in its left half; rubble solid only in its top row.
    std::memset(m.masks.solid, 0, sizeof m.masks.solid);
    for (int v = 0; v < 32; ++v)
        for (int u = 0; u < 16; ++u)
            m.masks.solid[MASK_ROCK2][v][u] = 1;
    for (int u = 0; u < 32; ++u)
        m.masks.solid[MASK_ROCK0][0][u] = 1;
    m.masks.solid[MASK_ROCKSOLID][5][7] = 1;
    m.arena.setTile(2, 3, TILE_ROCK2); // x 96..127, y 64..95
    m.arena.setTile(2, 4, TILE_ROCK2); // mirrored below: x 128..159
    m.arena.mirrored[2][4] = 1;
    m.arena.setTile(0, 0, TILE_RUBBLE);
    m.arena.setTile(18, 24, TILE_SOLID_ROCK); // x 768..799, y 576..607
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        Vec2 point;
        int result;
    } cases[] = {
        {{100.0f, 70.0f}, TILE_ROCK2},       {{111.9f, 70.0f}, TILE_ROCK2},
        {{112.0f, 70.0f}, PROBE_NOTHING},    {{130.0f, 70.0f}, PROBE_NOTHING},
        {{150.0f, 70.0f}, TILE_ROCK2},       {{159.5f, 95.5f}, TILE_ROCK2},
        {{5.0f, 0.0f}, PROBE_RUBBLE},        {{5.0f, 1.0f}, PROBE_NOTHING},
        {{-0.5f, 0.5f}, PROBE_RUBBLE},       {{-1.0f, 0.5f}, PROBE_NOTHING},
        {{775.0f, 581.0f}, TILE_SOLID_ROCK}, {{775.0f, 599.9f}, PROBE_NOTHING},
        {{775.0f, 600.0f}, PROBE_NOTHING},   {{800.0f, 10.0f}, PROBE_NOTHING},
        {{nan, 70.0f}, PROBE_NOTHING},       {{100.0f, nan}, PROBE_NOTHING},
        {{inf, 70.0f}, PROBE_NOTHING},       {{-inf, 70.0f}, PROBE_NOTHING},
        {{3.0e9f, -3.0e9f}, PROBE_NOTHING},  {{300.0f, 300.0f}, PROBE_NOTHING},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.world.probeTile(c.point, false), c.result) << c.point.x << "," << c.point.y;

    // Destructive probes lower rock one level and return the kind before.
    EXPECT_EQ(m.world.probeTile({100.0f, 70.0f}, true), TILE_ROCK2);
    EXPECT_EQ(m.arena.tileAt(2, 3), TILE_ROCK1);
    EXPECT_EQ(m.world.probeTile({5.0f, 0.0f}, true), PROBE_RUBBLE);
    EXPECT_EQ(m.arena.tileAt(0, 0), TILE_RUBBLE);
    EXPECT_EQ(m.world.probeTile({775.0f, 581.0f}, true), TILE_SOLID_ROCK);
    EXPECT_EQ(m.arena.tileAt(18, 24), TILE_SOLID_ROCK);
    EXPECT_EQ(m.world.probeTile({130.0f, 70.0f}, true), PROBE_NOTHING);
    EXPECT_EQ(m.arena.tileAt(2, 4), TILE_ROCK2);
}

TEST(ShotStore, HugeOrZeroSizesAreRefusedNotFatal) {
    TestMatch m;
    m.constants.maxShots = std::numeric_limits<std::int32_t>::max();
    m.constants.maxParticles = std::numeric_limits<std::int32_t>::max();
    EXPECT_FALSE(m.world.createShots());
    EXPECT_FALSE(m.world.createParticles());
    EXPECT_FALSE(m.world.particlesEnabled);
    EXPECT_EQ(m.world.shotCount, 0);
    m.constants.maxParticles = 0;
    EXPECT_FALSE(m.world.createParticles());
    EXPECT_FALSE(m.world.particlesEnabled);
    // A million slots is still a store; a match with a failed store can be
    // started again with a sane size.
    m.constants.maxShots = 1 << 20;
    m.constants.maxParticles = 1 << 20;
    EXPECT_TRUE(m.world.createShots());
    EXPECT_TRUE(m.world.createParticles());
    EXPECT_EQ(m.world.particleCount, 1 << 20);
    m.constants.maxShots = (1 << 20) + 1;
    EXPECT_FALSE(m.world.createShots());
    EXPECT_EQ(m.world.shotCount, 0);
    EXPECT_FALSE(m.world.fireShot(1.0f, 1.0f, 0.0f, 1.0f, 0));
}
