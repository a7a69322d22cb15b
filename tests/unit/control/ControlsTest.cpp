// The controls of one update as the match takes them: the turn latch table
// driven through logicUpdate, the keyboard's mapping onto controls (the red
// player's two keys of one action count once), the controls' bit form, and
// the order in which driveUpdate asks the two sources.
#include "MatchTestSupport.h"

#include "control/ControlSource.h"
#include "match/StateHash.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TankControls press(const char* what) {
    TankControls c;
    for (const char* p = what; *p; ++p) {
        switch (*p) {
        case 'q':
            c.gunLeft = true;
            break;
        case 'w':
            c.gunRight = true;
            break;
        case 'a':
            c.bodyLeft = true;
            break;
        case 's':
            c.bodyRight = true;
            break;
        case 'd':
            c.lever = true;
            break;
        case 'e':
            c.fire = true;
            break;
        }
    }
    return c;
}

} // namespace

TEST(TurnLatches, TheLatchTableThroughLogicUpdate) {
    // Each row: the green presses of one update, then the latches after it and
    // how far the gun turned in it (in steps of gunRotationSpeed).
    struct Row {
        const char* presses;
        float gun, body;
        float gunStep;
    } rows[] = {
        {"q", -1, 0, -1}, // a press starts the turn
        {"", -1, 0, -1},  // and it goes on with no key
        {"q", 0, 0, 0},   // the same key again stops it
        {"w", 1, 0, 1},   // the other way
        {"q", -1, 0, -1}, // the opposite key reverses at once
        {"qw", 1, 0, 1},  // both in one update: left, then right
        {"w", 0, 0, 0},   // stop
        {"a", 0, -1, 0},  // the hull has its own latch
        {"s", 0, 1, 0},   // reversed
        {"s", 0, 0, 0},   // stopped
        {"e", 0, 0, 0},   // fire and lever leave the latches alone
    };
    TestMatch m;
    m.begin();
    m.parkRed();
    for (const Row& r : rows) {
        // The hull carries the gun round with it: measure the gun against it.
        auto gunOnHull = [&] { return m.world.greenTank.gunAngle - m.world.greenTank.bodyAngle; };
        const float before = gunOnHull();
        m.world.logicUpdate(press(r.presses), TankControls());
        EXPECT_EQ(m.world.latches[0].gun, r.gun) << r.presses;
        EXPECT_EQ(m.world.latches[0].body, r.body) << r.presses;
        EXPECT_NEAR(wrapAngle(gunOnHull() - before + 180.0f) - 180.0f,
                    r.gunStep * m.constants.gunRotationSpeed, 1e-3f)
            << r.presses;
        EXPECT_EQ(m.world.latches[1].gun, 0.0f); // red untouched
    }
}

TEST(TurnLatches, ARefusedHullTurnReleasesTheLatchButNotTheControls) {
    TestMatch m;
    m.begin();
    m.parkRed();
    m.arena.setTile(9, 1, TILE_SOLID_ROCK);
    m.world.greenTank.position = {64.0f + 12.8f, 304.0f};
    const TankControls given = press("s");
    m.world.logicUpdate(given, TankControls());
    EXPECT_EQ(m.world.latches[0].body, 0.0f);
    EXPECT_TRUE(given.bodyRight); // the caller's controls are its own
}

TEST(MatchKeyboardControls, EachKeyMapsOntoItsTanksControl) {
    struct Case {
        const char* keys; // down in update 0
        int tank;
        const char* expected; // flags as in press()
    } cases[] = {
        {"0 Q down", 0, "q"},
        {"0 W down", 0, "w"},
        {"0 A down", 0, "a"},
        {"0 S down", 0, "s"},
        {"0 D down", 0, "d"},
        {"0 E down", 0, "e"},
        {"0 7_PAD down", 1, "q"},
        {"0 U down", 1, "q"},
        {"0 8_PAD down", 1, "w"},
        {"0 I down", 1, "w"},
        {"0 4_PAD down", 1, "a"},
        {"0 J down", 1, "a"},
        {"0 5_PAD down", 1, "s"},
        {"0 K down", 1, "s"},
        {"0 6_PAD down", 1, "d"},
        {"0 L down", 1, "d"},
        {"0 9_PAD down", 1, "e"},
        {"0 O down", 1, "e"},
        {"0 Q down\n0 7_PAD down", 1, "q"}, // green's key is not red's
    };
    for (const Case& c : cases) {
        TestMatch m;
        m.begin();
        m.keys(c.keys);
        m.step();
        EXPECT_EQ(m.last.tank[c.tank], press(c.expected)) << c.keys;
        if (c.tank == 1 && std::string(c.keys).find('\n') == std::string::npos) {
            EXPECT_EQ(m.last.tank[0], TankControls()) << c.keys;
        }
    }
}

TEST(MatchKeyboardControls, BothKeysOfOneActionInOneUpdateAreOnePress) {
    // Keypad 7 and U together: one press, so the latch starts (not started and
    // stopped again); one after the other: two presses.
    TestMatch together;
    together.begin();
    together.keys("0 7_PAD down\n0 U down");
    together.step();
    EXPECT_TRUE(together.last.tank[1].gunLeft);
    EXPECT_EQ(together.world.latches[1].gun, -1.0f);

    TestMatch apart;
    apart.begin();
    apart.keys("0 7_PAD down\n1 U down");
    apart.step(2);
    EXPECT_EQ(apart.world.latches[1].gun, 0.0f);
}

TEST(MatchKeyboardControls, HeldKeysPressOnceAndFireHolds) {
    TestMatch m;
    m.begin();
    m.keys("0 Q down\n0 E down\n3 E up");
    m.step();
    EXPECT_TRUE(m.last.tank[0].gunLeft);
    EXPECT_TRUE(m.last.tank[0].fire);
    m.step();
    EXPECT_FALSE(m.last.tank[0].gunLeft); // still down, no new press
    EXPECT_TRUE(m.last.tank[0].fire);
    m.step(2);
    EXPECT_FALSE(m.last.tank[0].fire);
}

TEST(TankControlsBits, RoundTripAndHighBitsIgnored) {
    for (int bits = 0; bits < 64; ++bits)
        EXPECT_EQ(TankControls::fromBits(static_cast<std::uint8_t>(bits)).toBits(), bits);
    EXPECT_EQ(TankControls::fromBits(0xC0).toBits(), 0);
    EXPECT_EQ(press("q").toBits(), 1);
    EXPECT_EQ(press("e").toBits(), 32);
}

namespace {
// Remembers every question and answers from a list.
class ScriptedSource : public ControlSource {
  public:
    std::vector<std::int64_t> asked;
    std::vector<int> tanks;
    TankControls answer;
    TankControls nextControls(const MatchWorld&, int tank, std::int64_t update) override {
        asked.push_back(update);
        tanks.push_back(tank);
        return answer;
    }
};
} // namespace

TEST(DriveUpdate, AsksEachSourceOnceAnUpdateWithItsTankAndTheUpdateNumber) {
    TestMatch m;
    m.begin();
    m.parkRed();
    ScriptedSource green, red;
    green.answer = press("qe");
    red.answer = press("d");
    for (int i = 0; i < 3; ++i) {
        UpdateControls used = driveUpdate(m.run, m.world, green, red);
        EXPECT_EQ(used.tank[0], green.answer);
        EXPECT_EQ(used.tank[1], red.answer);
    }
    EXPECT_EQ(green.asked, (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_EQ(red.asked, (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_EQ(green.tanks, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(red.tanks, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(m.world.latches[0].gun, -1.0f); // pressed three times: on, off, on
    EXPECT_EQ(m.world.redTank.lever, -1.0f);  // forward, neutral, reverse
}

TEST(StateHash, SameStateSameHashAndEachPartCounts) {
    auto fresh = [](TestMatch& m) {
        m.begin();
        m.world.fireShot(300.0f, 300.0f, 45.0f, 4.0f, 0);
        m.world.spawnParticle(PARTICLE_SMOKE, {100.0f, 100.0f}, 0.0f, 1.0f, 50);
    };
    TestMatch base;
    fresh(base);
    const std::uint64_t h = matchStateHash(base.world, base.run);
    TestMatch same;
    fresh(same);
    EXPECT_EQ(matchStateHash(same.world, same.run), h);

    struct Change {
        const char* what;
        void (*apply)(TestMatch&);
    } changes[] = {
        {"green x", [](TestMatch& m) { m.world.greenTank.position.x += 0.001f; }},
        {"red armour", [](TestMatch& m) { m.world.redTank.armor -= 1.0f; }},
        {"red reload", [](TestMatch& m) { m.world.redTank.reloadCounter = 3; }},
        {"green latch", [](TestMatch& m) { m.world.latches[0].body = 1.0f; }},
        {"shot angle", [](TestMatch& m) { m.world.shots[0].angle = 46.0f; }},
        {"shot freed", [](TestMatch& m) { m.world.shots[0].owner = -1; }},
        {"particle life", [](TestMatch& m) { m.world.particles[0].lifetime = 49; }},
        {"next particle", [](TestMatch& m) { m.world.nextParticle = 5; }},
        {"rock worn", [](TestMatch& m) { m.arena.setTile(0, 0, TILE_ROCK3); }},
        {"mirror", [](TestMatch& m) { m.arena.mirrored[4][4] = 1; }},
        {"clock", [](TestMatch& m) { m.world.ticksLeft -= 1; }},
        {"decided", [](TestMatch& m) { m.run.matchOver = true; }},
        {"frozen fire", [](TestMatch& m) { m.run.heldFire[1] = true; }},
        {"random", [](TestMatch&) { gameRandom(); }},
    };
    for (const Change& c : changes) {
        TestMatch m;
        fresh(m);
        c.apply(m);
        EXPECT_NE(matchStateHash(m.world, m.run), h) << c.what;
    }
}
