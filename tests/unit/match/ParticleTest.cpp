// Particle lifetimes and shapes, the ring store, the spawning rules of the
// logic tick and the random draws that must not depend on the store.
#include "MatchTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Updates until the particle in slot 0 is freed; the number of the update
// that freed it (from 1).
int updatesUntilFreed(Particle& p) {
    for (int n = 1; n < 100000; ++n) {
        p.updateParticle();
        if (p.kind == PARTICLE_NONE)
            return n;
    }
    return -1;
}

} // namespace

TEST(Particles, LifetimesOfEachKind) {
    const std::int32_t R = 30;
    struct Case {
        int kind;
        float size;
        std::int32_t lifetime;
        int freedIn;
    } cases[] = {
        {PARTICLE_TRAIL, 0.0f, R, 31},
        {PARTICLE_SMOKE, 0.0f, 3 * R, 91},
        {PARTICLE_MUZZLE_FLASH, 1.5f, R / 3, 11},
        {PARTICLE_EXPLOSION, 1.0f, 1000000, 33},
        {PARTICLE_TRACK, 1.0f, 20 * R, 601},
    };
    for (const Case& c : cases) {
        TestMatch m;
        m.begin();
        m.world.spawnParticle(c.kind, {100.0f, 100.0f}, 0.0f, c.size, c.lifetime);
        EXPECT_EQ(updatesUntilFreed(m.world.particles[0]), c.freedIn) << "kind " << c.kind;
        const Particle& p = m.world.particles[0];
        EXPECT_EQ(p.lifetime, -1);
        EXPECT_EQ(p.size, 0.0f);
        EXPECT_EQ(p.animation.frame, -1);
    }
}

TEST(Particles, ShapesOverTheirLives) {
    TestMatch m;
    m.begin();
    Particle& p = m.world.particles[0];

    m.world.spawnParticle(PARTICLE_TRAIL, {10.0f, 10.0f}, 0.0f, 0.0f, 30);
    for (int i = 0; i < 15; ++i)
        p.updateParticle();
    EXPECT_NEAR(p.size, 4.5f, 1e-4f); // swelled by 0.3 fifteen times
    p.updateParticle();
    EXPECT_NEAR(p.size, 4.375f, 1e-4f); // then shrinks by 0.125

    m.world.nextParticle = 0;
    m.world.spawnParticle(PARTICLE_SMOKE, {50.0f, 50.0f}, 0.0f, 0.0f, 90);
    for (int i = 0; i < 88; ++i)
        p.updateParticle();
    EXPECT_NEAR(p.size, 22.0f, 1e-4f);
    EXPECT_NEAR(p.position.y, 50.0f - 44.0f, 1e-4f); // rises half a pixel per update
    EXPECT_LE(std::abs(p.position.x - 50.0f), 88.0f);

    m.world.nextParticle = 0;
    m.world.spawnParticle(PARTICLE_MUZZLE_FLASH, {10.0f, 10.0f}, -90.0f, -1.5f, 10);
    EXPECT_EQ(p.angle, 270.0f); // angles are wrapped, sizes made positive
    EXPECT_EQ(p.size, 1.5f);
    for (int i = 0; i < 6; ++i)
        p.updateParticle();
    EXPECT_EQ(p.size, 0.0f);
    p.updateParticle();
    EXPECT_EQ(p.size, 0.0f);

    m.world.nextParticle = 0;
    m.world.spawnParticle(PARTICLE_EXPLOSION, {10.0f, 10.0f}, 0.0f, 1.0f, 1000000);
    std::vector<int> frames;
    for (int i = 0; i < 33; ++i)
        frames.push_back(p.updateParticle());
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(frames[i], i / 4) << "update " << i + 1;
    EXPECT_EQ(frames[32], -1);
    EXPECT_EQ(p.kind, PARTICLE_NONE);
}

TEST(Particles, SmokeWaversWithTwoDrawsPerUpdate) {
    TestMatch m;
    m.begin();
    m.world.spawnParticle(PARTICLE_SMOKE, {50.0f, 50.0f}, 0.0f, 0.0f, 90);
    resetGameRandom();
    m.world.particles[0].updateParticle();
    // First draws 41 (41 % 10 = 1: left) and 18467 (18467 % 3 = 2): one pixel left.
    EXPECT_EQ(m.world.particles[0].position.x, 49.0f);
    EXPECT_EQ(gameRandom(), 6334);
}

TEST(Particles, LowSpawnsNeverOverwriteSmokeOrExplosions) {
    TestMatch m;
    m.constants.maxParticles = 1;
    m.begin();
    m.world.spawnParticle(PARTICLE_SMOKE, {1.0f, 1.0f}, 0.0f, 0.0f, 90);
    m.world.spawnLowParticle(PARTICLE_TRAIL, {2.0f, 2.0f}, 0.0f, 0.0f, 30);
    EXPECT_EQ(m.world.particles[0].kind, PARTICLE_SMOKE);
    m.world.spawnParticle(PARTICLE_EXPLOSION, {3.0f, 3.0f}, 0.0f, 1.0f, 1000000);
    m.world.spawnLowParticle(PARTICLE_TRACK, {2.0f, 2.0f}, 0.0f, 1.0f, 600);
    EXPECT_EQ(m.world.particles[0].kind, PARTICLE_EXPLOSION);
    m.world.spawnParticle(PARTICLE_MUZZLE_FLASH, {4.0f, 4.0f}, 0.0f, 1.5f, 10);
    m.world.spawnLowParticle(PARTICLE_TRACK, {5.0f, 5.0f}, 0.0f, 1.0f, 600);
    EXPECT_EQ(m.world.particles[0].kind, PARTICLE_TRACK);
    EXPECT_EQ(m.world.particles[0].position.x, 5.0f);

    // The ring index advances even when a low spawn is dropped.
    TestMatch r;
    r.constants.maxParticles = 3;
    r.begin();
    r.world.spawnParticle(PARTICLE_SMOKE, {}, 0.0f, 0.0f, 90);
    r.world.nextParticle = 0;
    r.world.spawnLowParticle(PARTICLE_TRAIL, {}, 0.0f, 0.0f, 30);
    EXPECT_EQ(r.world.nextParticle, 1);
    r.world.spawnLowParticle(PARTICLE_TRAIL, {}, 0.0f, 0.0f, 30);
    r.world.spawnLowParticle(PARTICLE_TRAIL, {}, 0.0f, 0.0f, 30);
    EXPECT_EQ(r.world.nextParticle, 0);
    EXPECT_EQ(r.particlesOf(PARTICLE_TRAIL), 2);
}

TEST(Particles, ExplosionSmokeFollowsTheMatchClock) {
    // Spawned in the update with the clock at 30: smoke at 15 and 0, freed
    // at -3 (the clock runs on below 0 during the run-out).
    TestMatch m;
    m.begin();
    m.parkRed();
    m.world.ticksLeft = 30;
    m.world.spawnParticle(PARTICLE_EXPLOSION, {400.0f, 500.0f}, 0.0f, 1.0f, 1000000);
    std::vector<int> smokeAt;
    int freedAt = 999;
    for (int left = 29; left >= -5; --left) {
        m.world.ticksLeft = left;
        int before = m.particlesOf(PARTICLE_SMOKE);
        m.world.logicUpdate({}, {});
        if (m.particlesOf(PARTICLE_SMOKE) > before)
            smokeAt.push_back(left);
        if (m.particlesOf(PARTICLE_EXPLOSION) == 0 && freedAt == 999)
            freedAt = left;
    }
    EXPECT_EQ(smokeAt, (std::vector<int>{15, 0}));
    EXPECT_EQ(freedAt, -3);
}

TEST(Particles, SlowRatesStillGetAPeriodOfOneTick) {
    // At one update per second a shot trails a puff every update and a
    // running explosion smokes every update: two spawns per update.
    TestMatch m;
    m.constants.logicUpdatesPerSecond = 1;
    m.begin();
    m.parkRed();
    m.world.fireShot(300.0f, 500.0f, 0.0f, 1.0f, 0);
    m.world.spawnParticle(PARTICLE_EXPLOSION, {400.0f, 560.0f}, 0.0f, 1.0f, 1000000);
    for (int i = 0; i < 5; ++i) {
        int next = m.world.nextParticle;
        m.step();
        EXPECT_EQ(m.world.nextParticle, next + 2) << "update " << i;
    }
    EXPECT_GT(m.particlesOf(PARTICLE_TRAIL), 0);
    EXPECT_GT(m.particlesOf(PARTICLE_SMOKE), 0);
}

TEST(Particles, GunSmokeAndMuzzleFlashWhenFiring) {
    TestMatch m;
    m.begin();
    m.parkRed();
    m.keys("0 E down\n1 E up");
    m.step();
    EXPECT_EQ(m.particlesOf(PARTICLE_MUZZLE_FLASH), 1);
    EXPECT_EQ(m.particlesOf(PARTICLE_SMOKE), 4);
    const Particle* flash = nullptr;
    std::vector<const Particle*> puffs;
    for (int i = 0; i < m.world.particleCount; ++i) {
        const Particle& p = m.world.particles[i];
        if (p.kind == PARTICLE_MUZZLE_FLASH)
            flash = &p;
        if (p.kind == PARTICLE_SMOKE)
            puffs.push_back(&p);
    }
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->position.x, 132.0f);
    EXPECT_EQ(flash->size, 1.5f);
    EXPECT_EQ(flash->lifetime, 10);
    ASSERT_EQ(puffs.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(puffs[k]->size, 1.0f - 0.25f * k);
        EXPECT_EQ(puffs[k]->initialLifetime, 60 * (k + 1));
        if (k > 0) { // each 0 to 2 pixels right of and below the one before
            EXPECT_GE(puffs[k]->position.x - puffs[k - 1]->position.x, 0.0f);
            EXPECT_LE(puffs[k]->position.x - puffs[k - 1]->position.x, 2.0f);
            EXPECT_GE(puffs[k]->position.y - puffs[k - 1]->position.y, 0.0f);
            EXPECT_LE(puffs[k]->position.y - puffs[k - 1]->position.y, 2.0f);
        }
    }
}

TEST(Particles, GunSmokePuffsArePlacedByTheirDrawsXBeforeY) {
    // The update's draws: one damage smoke draw per tank (step 17), then the
    // gun smoke's eight (step 18), x before y for each puff, cumulative.
    resetGameRandom();
    int draws[10];
    for (int& d : draws)
        d = gameRandom();
    TestMatch m;
    m.begin();
    m.parkRed();
    m.keys("0 E down\n1 E up");
    m.step();
    Vec2 p = {132.0f, 304.0f}; // the muzzle, 20 right of green's centre
    int puff = 0;
    for (int i = 0; i < m.world.particleCount && puff < 4; ++i) {
        const Particle& smoke = m.world.particles[i];
        if (smoke.kind != PARTICLE_SMOKE)
            continue;
        p.x = p.x + static_cast<float>(draws[2 + 2 * puff] % 3);
        p.y = p.y + static_cast<float>(draws[3 + 2 * puff] % 3);
        EXPECT_NEAR(smoke.position.x, p.x, 1e-4f) << "puff " << puff;
        EXPECT_NEAR(smoke.position.y, p.y, 1e-4f) << "puff " << puff;
        ++puff;
    }
    EXPECT_EQ(puff, 4);
}

TEST(Particles, TrackMarksTakeTurnsGreenThenRedForEachCorner) {
    // Both hulls turn on the spot in an update whose clock suits all four
    // corners: the marks go into the ring as green 0, red 0, green 1, red 1...
    TestMatch m;
    m.begin();
    m.world.ticksLeft = 420;
    m.keys("0 A down\n0 J down");
    m.step();
    const Vec2 centre[2] = {m.world.greenTank.position, m.world.redTank.position};
    int marks = 0;
    for (int i = 0; i < m.world.particleCount; ++i) {
        const Particle& p = m.world.particles[i];
        if (p.kind != PARTICLE_TRACK)
            continue;
        const int tank = marks % 2;
        EXPECT_NEAR(lengthOf(p.position - centre[tank]), 18.0f, 0.01f) << "mark " << marks;
        ++marks;
    }
    EXPECT_EQ(marks, 8);
}

TEST(Particles, DamageSmokeGrowsWithLostArmour) {
    struct Case {
        float armour;
        int lowest, highest; // smoke puffs expected in 850 updates
    } cases[] = {{100.0f, 0, 0}, {85.0f, 0, 0}, {80.0f, 20, 80}, {40.0f, 380, 520}};
    for (const Case& c : cases) {
        TestMatch m;
        m.constants.maxParticles = 2000;
        m.begin();
        m.parkRed();
        m.world.greenTank.armor = c.armour;
        int puffs = 0;
        for (int i = 0; i < 850; ++i) {
            // Damage smoke is the only spawn here: count ring steps.
            int next = m.world.nextParticle;
            m.world.logicUpdate({}, {});
            puffs += (m.world.nextParticle - next + 2000) % 2000;
        }
        EXPECT_GE(puffs, c.lowest) << c.armour;
        EXPECT_LE(puffs, c.highest) << c.armour;
    }
}

TEST(Particles, TrackMarksOnlyWhenMovedTurnedOrPushed) {
    // Standing still: none.
    TestMatch still;
    still.begin();
    still.parkRed();
    still.step(60);
    EXPECT_EQ(still.particlesOf(PARTICLE_TRACK), 0);

    // Turning on the spot: marks from all four corners, on their own periods.
    TestMatch turn;
    turn.begin();
    turn.parkRed();
    turn.keys("0 A down");
    turn.step(420); // 420 = lcm(4, 5, 6, 7): 105 + 84 + 70 + 60 marks
    EXPECT_EQ(turn.particlesOf(PARTICLE_TRACK), 319);

    // Driving straight ahead: marks too.
    TestMatch drive;
    drive.begin();
    drive.parkRed();
    drive.keys("0 D down\n1 D up");
    drive.step(300); // clock 9000 down to 8701: 75 + 60 + 50 + 43 marks
    EXPECT_EQ(drive.particlesOf(PARTICLE_TRACK), 228);

    // Knocked back by a hit: marks in that update when its clock fits.
    TestMatch hit;
    hit.begin();
    hit.parkRed();
    hit.world.ticksLeft = 420; // every corner's period divides it
    hit.world.fireShot(hit.world.greenTank.position.x + 10.0f, 304.0f, 0.0f, 0.0f, 1);
    hit.world.logicUpdate({}, {});
    EXPECT_EQ(hit.particlesOf(PARTICLE_TRACK), 4);
}

TEST(Particles, TheMatchIsTheSameWithoutParticles) {
    // Particles never change the simulation: the same match with and
    // without a particle store ends with the same tanks.
    auto play = [](std::int32_t maxParticles, Tank& green, Tank& red) {
        TestMatch m;
        m.constants.maxParticles = maxParticles;
        m.begin();
        EXPECT_EQ(m.world.particlesEnabled, maxParticles > 0);
        m.keys("0 E down\n0 O down\n0 D down\n0 L down\n5 A down\n6 A up\n7 A down");
        m.step(900);
        green = m.world.greenTank;
        red = m.world.redTank;
    };
    Tank g1, r1, g2, r2;
    play(400, g1, r1);
    play(0, g2, r2);
    EXPECT_EQ(g1.position.x, g2.position.x);
    EXPECT_EQ(g1.position.y, g2.position.y);
    EXPECT_EQ(g1.bodyAngle, g2.bodyAngle);
    EXPECT_EQ(g1.armor, g2.armor);
    EXPECT_EQ(r1.position.x, r2.position.x);
    EXPECT_EQ(r1.armor, r2.armor);
    EXPECT_LT(r1.armor + g1.armor, 200.0f); // the run did have hits
}

TEST(Particles, GunAndDamageSmokeDrawEvenWithoutAStore) {
    // One update in which green fires: two damage smoke draws (one per tank)
    // and eight for the gun smoke, with or without particles.
    resetGameRandom();
    for (int i = 0; i < 10; ++i)
        gameRandom();
    const int eleventh = gameRandom();
    for (std::int32_t maxParticles : {0, 400}) {
        TestMatch m;
        m.constants.maxParticles = maxParticles;
        m.begin();
        m.parkRed();
        m.keys("0 E down");
        m.step();
        EXPECT_EQ(m.output.count("play SFX_BOOM"), 1);
        EXPECT_EQ(gameRandom(), eleventh) << maxParticles;
    }
}
