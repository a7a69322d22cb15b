#include "AiTestSupport.h"
#include "ai/Gunnery.h"
#include "ai/Steering.h"
#include "ai/StuckWatch.h"
#include "match/StateHash.h"

#include <cmath>

namespace {

struct PressCase {
    float latch;
    int wanted;
    bool left;
    bool right;
};

// The latch table backwards: the one press that takes each latch state to
// each wanted turn.
TEST(Driver, PressesMoveTheLatchWhereItIsWanted) {
    const PressCase cases[] = {
        {0.0f, 0, false, false},   {0.0f, -1, true, false}, {0.0f, 1, false, true},
        {-1.0f, -1, false, false}, {-1.0f, 0, true, false}, {-1.0f, 1, false, true},
        {1.0f, 1, false, false},   {1.0f, 0, false, true},  {1.0f, -1, true, false},
    };
    for (const PressCase& p : cases) {
        bool left = false, right = false;
        pressTowards(p.latch, p.wanted, left, right);
        EXPECT_EQ(left, p.left) << p.latch << " -> " << p.wanted;
        EXPECT_EQ(right, p.right) << p.latch << " -> " << p.wanted;
        TurnLatches l;
        l.body = p.latch;
        TankControls c;
        c.bodyLeft = left;
        c.bodyRight = right;
        latchTurns(l, c);
        EXPECT_EQ(l.body, static_cast<float>(p.wanted));
    }
}

TEST(Driver, StuckWatchFiresOnlyWhenTryingWithoutHeadway) {
    StuckWatch pushing(18);
    int firedAt = -1;
    for (int i = 0; i < 40 && firedAt < 0; ++i)
        if (pushing.update({100.0f + 0.5f * (i % 2), 100.0f}, 0.0f, true, false))
            firedAt = i;
    // The first update anchors; 18 more without headway make it stuck.
    EXPECT_EQ(firedAt, 18);

    StuckWatch refusedTurn(18);
    bool fired = false;
    for (int i = 0; i < 19; ++i)
        fired = refusedTurn.update({100.0f, 100.0f}, 90.0f, false, true) || fired;
    EXPECT_TRUE(fired);

    StuckWatch driving(18), turning(18), resting(18);
    for (int i = 0; i < 200; ++i) {
        EXPECT_FALSE(driving.update({100.0f + 0.5f * i, 100.0f}, 0.0f, true, false));
        EXPECT_FALSE(turning.update({100.0f, 100.0f}, wrapAngle(1.25f * i), false, true));
        EXPECT_FALSE(resting.update({100.0f, 100.0f}, 0.0f, false, false));
    }
}

// The longest stretch, in updates, a tank tried to drive or turn without
// getting anywhere (no 3 pixels, no 3 degrees). A hull turn the rock
// refuses is released by the match in the same update, so a press of a turn
// key counts as trying too.
struct HeadwayMeter {
    Vec2 anchor;
    float angle = 0.0f;
    int run = 0;
    int longest = 0;
    void look(const Tank& t, const TurnLatches& l, const TankControls& c) {
        const bool trying = t.lever != 0.0f || l.body != 0.0f || c.bodyLeft || c.bodyRight;
        if (!trying || lengthOf(t.position - anchor) >= 3.0f ||
            std::fabs(angleBetween(angle, t.bodyAngle)) >= 3.0f) {
            anchor = t.position;
            angle = t.bodyAngle;
            run = 0;
            return;
        }
        if (++run > longest)
            longest = run;
    }
};

struct StillCase {
    const char* name;
    std::vector<std::string> rows;
};

// Each level, from a start that puts rock and a dead end in its way, gets
// to a tank that never moves and destroys it, and never spends 3 s pushing
// a wall or turning against rock.
TEST(Driver, ReachesAndDestroysAStillTankWithoutGettingStuck) {
    const StillCase cases[] = {
        {"walled start with a gate of rock",
         {"", "", "", "", "", "", "", "BBBBBB", "B....B", "B.X..2", "B....B", "BBBBBB", "", "", "",
          "", "", "", "BBBBBBBBBBBBBBBBBBBBBBBBB"}},
        {"dead end facing the far side",
         {"", "", "", "", "", "", "", "....BBBBBB", "....B", "..X.B.............Y", "....B",
          "....BBBBBB", "", "", "", "", "", "", "BBBBBBBBBBBBBBBBBBBBBBBBB"}},
        {"facing the dead end of a lane too narrow to turn in",
         {"", "", "", "", "", "", "", "", "...BBBBBBB", "......X..B", "...BBBBBBB", "", "", "", "",
          "", "", "", "BBBBBBBBBBBBBBBBBBBBBBBBB"}},
        {"a maze of walls",
         {"", "", "", "", "", "..........B", "..........B", "BBBBB.....B", "....B.....B...B",
          "..X.B.....B...B...Y", "....B.........B", "....BBBB......B", "..............B", "", "",
          "", "", "", "BBBBBBBBBBBBBBBBBBBBBBBBB"}},
    };
    for (const StillCase& sc : cases) {
        for (int level = 0; level < AI_LEVEL_COUNT; ++level) {
            AiMatch m(sc.rows);
            if (m.arena.redStart.row < 0) {
                m.arena.setTile(9, 21, TILE_RED_START_MARKER);
                m.world.resetTanks();
            }
            ComputerDriver driver(static_cast<AiLevel>(level), 7);
            IdleControlSource still;
            HeadwayMeter meter;
            const int limit = 60 * m.constants.logicUpdatesPerSecond;
            while (!m.run.matchOver && m.done < limit) {
                m.step(driver, still);
                meter.look(m.world.greenTank, m.world.latches[0], m.last.tank[0]);
            }
            const char* name = aiLevelName(static_cast<AiLevel>(level));
            if (level >= static_cast<int>(AiLevel::Ace)) {
                EXPECT_TRUE(m.run.matchOver && m.run.winner == 0) << sc.name << ": " << name;
            }
            EXPECT_LT(meter.longest, 3 * m.constants.logicUpdatesPerSecond)
                << sc.name << ": " << name;
        }
    }
}

struct ShotCase {
    const char* name;
    AiLevel level;
    const char* row;  // row 9 of the arena, with both start cells
    const char* wall; // rows 8 and 10
    float heat;       // the green gun's heat at the start
    float foeGun;     // the red (still) tank's gun angle
    int updates;
    bool fires;
};

// When a driver pulls the trigger at close quarters: a shot that lands is
// fired even if it locks the gun, and the last rock between the tanks is
// left for the other to open while its gun points this way (in a tunnel of
// solid rock, so the only way on is through it).
TEST(Driver, WhenToFireAtCloseQuarters) {
    const ShotCase cases[] = {
        {"close up, a landing shot that locks the gun", AiLevel::Ace, "..X.....Y", "", 60.0f,
         180.0f, 20, true},
        {"far off, no shot that locks the gun", AiLevel::Ace, "..X...................Y", "", 60.0f,
         180.0f, 20, false},
        {"the last rock, the other's gun on it: waits", AiLevel::Ace, "B.X3Y.B", "BBBBBBB", 0.0f,
         180.0f, 100, false},
        {"the last rock, the other's gun turned away: shoots", AiLevel::Ace, "B.X3Y.B", "BBBBBBB",
         0.0f, 90.0f, 100, true},
        {"the Veteran shoots the last rock itself", AiLevel::Veteran, "B.X3Y.B", "BBBBBBB", 0.0f,
         180.0f, 100, true},
    };
    for (const ShotCase& sc : cases) {
        std::vector<std::string> rows(8, "");
        rows.push_back(sc.wall);
        rows.push_back(sc.row);
        rows.push_back(sc.wall);
        AiMatch m(rows);
        m.world.greenTank.heat = sc.heat;
        m.world.redTank.gunAngle = sc.foeGun;
        ComputerDriver driver(sc.level, 11);
        IdleControlSource still;
        bool fired = false;
        for (int i = 0; i < sc.updates && !fired; ++i) {
            m.step(driver, still);
            fired = m.last.tank[0].fire;
        }
        EXPECT_EQ(fired, sc.fires) << sc.name;
    }
}

// A tank that only sits and holds its fire.
struct HoldFire : ControlSource {
    TankControls nextControls(const MatchWorld&, int, std::int64_t) override {
        TankControls out;
        out.fire = true;
        return out;
    }
};

// Whether two opposite corners of a hull lie in rock: wedged, it can neither
// turn nor move until the rock is shot away.
bool wedged(const Arena& arena, const Tank& t) {
    bool in[4];
    for (int k = 0; k < 4; ++k) {
        const Vec2 p =
            t.position + polar(TANK_CORNER_RADIUS, t.bodyAngle + static_cast<float>(45 + 90 * k));
        const Cell c = cellOf(p);
        in[k] = c.row >= 0 && c.row < ARENA_ROWS && c.column >= 0 && c.column < ARENA_COLUMNS &&
                isRockKind(arena.tileAt(c.row, c.column));
    }
    return (in[0] && in[2]) || (in[1] && in[3]);
}

// Plays an Ace as green (its own seed) against `red` on the arena for up to a
// minute; the updates its hull stood wedged.
int aceUpdatesWedged(const std::vector<std::string>& rows, std::uint32_t seed, ControlSource& red) {
    AiMatch m(rows);
    ComputerDriver driver(AiLevel::Ace, seed);
    int updates = 0;
    while (!m.run.matchOver && m.done < 60 * m.constants.logicUpdatesPerSecond) {
        m.step(driver, red);
        updates += wedged(m.arena, m.world.greenTank) ? 1 : 0;
    }
    return updates;
}

// A lane one cell high with a tank holding fire down it, and one opening in
// its side. Weaving across the line of fire or heading for cover through the
// opening turns the hull in the lane; a hit on a hull askew there knocked it
// into the lane's walls, and it stood wedged, gun locked, in the other's
// fire. Each start along the lane, each place of the opening, a few seeds.
TEST(Driver, NeverWedgesItsHullInALaneUnderFire) {
    const std::string lane = ".....444444444444444444";
    for (int start = 5; start <= 12; ++start) {
        for (int opening = 7; opening <= 12; ++opening) {
            std::string row = ".......................Y";
            row[start] = 'X';
            std::string side = lane;
            side[opening] = '.';
            side[opening - 1] = '2';
            std::vector<std::string> rows(ARENA_ROWS, "");
            rows[8] = lane;
            rows[9] = row;
            rows[10] = side;
            rows[18] = "BBBBBBBBBBBBBBBBBBBBBBBBB";
            for (std::uint32_t seed = 1; seed <= 6; ++seed) {
                HoldFire red;
                EXPECT_EQ(aceUpdatesWedged(rows, seed, red), 0)
                    << "start column " << start << ", opening at column " << opening << ", seed "
                    << seed;
            }
        }
    }
}

// A tank that drives round and round, its gun turning, fire held.
struct Circle : ControlSource {
    TankControls nextControls(const MatchWorld&, int, std::int64_t update) override {
        TankControls out;
        out.fire = true;
        if (update == 0) {
            out.bodyLeft = true;
            out.gunRight = true;
            out.lever = true;
        }
        return out;
    }
};

// A wall with one gate shot open in it, the other tank circling and firing
// on one side or the other. A hull turned across the line of fire at the
// gate's mouth was driven into the gate askew and stood wedged there.
// Each start by the gate, each place of the other, a few seeds.
TEST(Driver, NeverWedgesItsHullInAGateUnderFire) {
    struct Place {
        int row;
        int column;
    };
    const Place greens[] = {{8, 10}, {9, 10}, {10, 10}, {8, 11}, {9, 11}, {10, 11}};
    const Place reds[] = {{9, 19}, {4, 18}, {14, 18}, {14, 5}};
    for (const Place g : greens) {
        for (const Place r : reds) {
            std::vector<std::string> rows(ARENA_ROWS, "............B");
            rows[9] = "............0";
            rows[18] = "BBBBBBBBBBBBBBBBBBBBBBBBB";
            rows[g.row][g.column] = 'X';
            rows[r.row].resize(ARENA_COLUMNS, '.');
            rows[r.row][r.column] = 'Y';
            for (std::uint32_t seed = 1; seed <= 4; ++seed) {
                Circle red;
                EXPECT_EQ(aceUpdatesWedged(rows, seed, red), 0)
                    << "green at " << g.row << "," << g.column << ", red at " << r.row << ","
                    << r.column << ", seed " << seed;
            }
        }
    }
}

// The drivers draw only from their own stream: asking them for controls
// leaves the game's generator where it was, and one seed plays one match.
TEST(Driver, OwnRandomStreamAndSeededMatches) {
    AiMatch m({});
    ComputerDriver a(AiLevel::Rookie, 3), b(AiLevel::Ace, 3);
    const std::uint32_t before = gameRandomState();
    for (int i = 0; i < 200; ++i) {
        a.nextControls(m.world, 0, i);
        b.nextControls(m.world, 1, i);
    }
    EXPECT_EQ(gameRandomState(), before);

    auto play = [](std::uint32_t seed) {
        AiMatch match({"", "", "", "", "", "", "", "", "..........3", "..X.......3.........Y"});
        ComputerDriver green(AiLevel::Veteran, computerDriverSeed(seed, 0));
        ComputerDriver red(AiLevel::Rookie, computerDriverSeed(seed, 1));
        match.step(green, red, 3000);
        return matchStateHash(match.world, match.run);
    };
    EXPECT_EQ(play(5), play(5));
    EXPECT_NE(play(5), play(6));
}

TEST(Driver, LevelNamesReadInAnyCase) {
    AiLevel l = AiLevel::Rookie;
    EXPECT_TRUE(parseAiLevel("ACE", l));
    EXPECT_EQ(l, AiLevel::Ace);
    EXPECT_TRUE(parseAiLevel("veteran", l));
    EXPECT_EQ(l, AiLevel::Veteran);
    EXPECT_TRUE(parseAiLevel("RooKie", l));
    EXPECT_EQ(l, AiLevel::Rookie);
    EXPECT_TRUE(parseAiLevel("MASTER", l));
    EXPECT_EQ(l, AiLevel::Master);
    for (const char* bad : {"", "aces", "ac", "expert", "rookie ", "masters"})
        EXPECT_FALSE(parseAiLevel(bad, l)) << bad;
    EXPECT_FALSE(parseAiLevel(nullptr, l));
    EXPECT_STREQ(aiLevelName(AiLevel::Veteran), "Veteran");
}

} // namespace

namespace {

// An arena that is its own mirror image left to right.
const std::vector<std::string> MIRROR_FIELD = {"",
                                               "",
                                               "",
                                               "",
                                               ".....BB...........BB.....",
                                               ".....B.....3.3.....B.....",
                                               "",
                                               "",
                                               "..X...................Y..",
                                               "",
                                               "",
                                               ".......2.........2.......",
                                               ".....B.............B.....",
                                               ".....BB...........BB.....",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "BBBBBBBBBBBBBBBBBBBBBBBBB"};

// A person's shuttle: the hull turned a quarter, then the lever pressed
// every 40 updates (forward, neutral, reverse, neutral), a shot every 3 s;
// `mirrored` turns the other way.
struct Shuttle : ControlSource {
    explicit Shuttle(bool m) : mirrored(m) {}
    bool mirrored;
    TankControls nextControls(const MatchWorld&, int, std::int64_t u) override {
        TankControls c;
        const bool turnKey = u == 0 || u == 72;
        c.bodyLeft = turnKey && !mirrored;
        c.bodyRight = turnKey && mirrored;
        c.lever = u >= 80 && (u - 80) % 40 == 0;
        c.fire = u % 90 == 0;
        return c;
    }
};

Vec2 mirrored(Vec2 p) {
    return {static_cast<float>(ARENA_COLUMNS * CELL_SIZE) - p.x, p.y};
}

} // namespace

// A level plays alike from either side: the green driver against a shuttle
// and the red driver (the same seed) against the shuttle's mirror image
// play mirror images of one match, the tanks' paths a hair apart at most
// (the match's own sums round differently on the two sides).
TEST(Driver, PlaysAlikeFromEitherSide) {
    for (int level = 0; level < AI_LEVEL_COUNT; ++level) {
        AiMatch a(MIRROR_FIELD);
        AiMatch b(MIRROR_FIELD);
        ComputerDriver green(static_cast<AiLevel>(level), 21);
        ComputerDriver red(static_cast<AiLevel>(level), 21);
        Shuttle shuttle(false);
        Shuttle mirror(true);
        float gap = 0.0f;
        int fired = 0;
        for (int i = 0; i < 900 && !a.run.finished() && !b.run.finished(); ++i) {
            a.step(green, shuttle);
            b.step(mirror, red);
            fired += a.last.tank[0].fire ? 1 : 0;
            gap = std::max(
                gap, lengthOf(a.world.greenTank.position - mirrored(b.world.redTank.position)));
            gap = std::max(
                gap, lengthOf(a.world.redTank.position - mirrored(b.world.greenTank.position)));
            ASSERT_EQ(a.last.tank[0].fire, b.last.tank[1].fire) << "update " << i;
        }
        const char* name = aiLevelName(static_cast<AiLevel>(level));
        EXPECT_LT(gap, 0.5f) << name;
        EXPECT_GT(fired, 0) << name;
        EXPECT_EQ(a.run.matchOver, b.run.matchOver) << name;
        if (a.run.matchOver && b.run.matchOver) {
            EXPECT_EQ(a.run.winner, 1 - b.run.winner) << name;
        }
    }
}
