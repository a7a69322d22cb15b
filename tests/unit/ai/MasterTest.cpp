// CPU Master, the level that plays its plans forward in a snapshot of the
// match: it must leave the real match and the game's random stream exactly
// as they were, allocate nothing once it is made, play one match per seed,
// and win what it should.
#include "AiTestSupport.h"
#include "match/StateHash.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}

// Every allocation of this test program is counted (and served as usual).
void* operator new(std::size_t n) {
    ++allocations;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// Open ground with a block of rock in the middle: the tanks see each other
// from the start, shots fly, rock wears down.
const std::vector<std::string> FIELD = {"",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "............3",
                                        "..X.........3.........Y",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "BBBBBBBBBBBBBBBBBBBBBBBBB"};

// Two Masters, so that the planner is checked on both sides (the red one
// decides in the match mirrored).
TEST(Master, PlansInASnapshotAndLeavesTheMatchAndTheGameRandomAsTheyWere) {
    AiMatch m(FIELD);
    ComputerDriver masters[2] = {ComputerDriver(AiLevel::Master, 12),
                                 ComputerDriver(AiLevel::Master, 11)};
    ASSERT_NE(masters[0].planner(), nullptr);
    EXPECT_EQ(ComputerDriver(AiLevel::Ace, 1).planner(), nullptr);
    long allocated = 0;
    for (int i = 0; i < 1500 && !m.run.finished(); ++i) {
        TankControls controls[2];
        for (int t = 0; t < 2; ++t) {
            const std::uint64_t before = matchStateHash(m.world, m.run);
            const std::uint32_t randomBefore = gameRandomState();
            const long count = allocations.load();
            controls[t] = masters[t].nextControls(m.world, t, m.done);
            allocated += allocations.load() - count;
            ASSERT_EQ(matchStateHash(m.world, m.run), before) << "update " << i << " tank " << t;
            ASSERT_EQ(gameRandomState(), randomBefore) << "update " << i << " tank " << t;
        }
        m.run.update(m.world, controls[0], controls[1]);
        ++m.done;
    }
    EXPECT_EQ(allocated, 0);
    // They did plan: many plans played forward in the fight.
    EXPECT_GT(masters[0].planner()->plansPlayed(), 500);
    EXPECT_GT(masters[1].planner()->plansPlayed(), 500);
}

TEST(Master, OneSeedOneMatch) {
    auto play = [](std::uint32_t seed) {
        AiMatch match(FIELD);
        ComputerDriver green(AiLevel::Master, computerDriverSeed(seed, 0));
        ComputerDriver red(AiLevel::Veteran, computerDriverSeed(seed, 1));
        match.step(green, red, 2000);
        return matchStateHash(match.world, match.run);
    };
    EXPECT_EQ(play(3), play(3));
    EXPECT_NE(play(3), play(4));
}

// A copy of a driver plans on from where the original was, on its own
// stores (its snapshot, and the mirrored match of the red tank's driver).
TEST(Master, ACopyPlaysOnLikeTheOriginal) {
    for (int tank = 0; tank < 2; ++tank) {
        AiMatch m(FIELD);
        ComputerDriver master(AiLevel::Master, 5);
        IdleControlSource still;
        for (int i = 0; i < 200; ++i)
            tank == 0 ? m.step(master, still) : m.step(still, master);
        ComputerDriver copy(master);
        ASSERT_NE(copy.planner(), master.planner());
        for (int i = 0; i < 50; ++i) {
            const TankControls a = master.nextControls(m.world, tank, m.done);
            const TankControls b = copy.nextControls(m.world, tank, m.done);
            ASSERT_EQ(a, b) << "tank " << tank << " update " << i;
            if (tank == 0)
                m.run.update(m.world, a, TankControls());
            else
                m.run.update(m.world, TankControls(), a);
            ++m.done;
        }
    }
}

} // namespace
