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

TEST(Master, PlansInASnapshotAndLeavesTheMatchAndTheGameRandomAsTheyWere) {
    AiMatch m(FIELD);
    ComputerDriver master(AiLevel::Master, 11);
    ComputerDriver ace(AiLevel::Ace, 12);
    ASSERT_NE(master.planner(), nullptr);
    EXPECT_EQ(ComputerDriver(AiLevel::Ace, 1).planner(), nullptr);
    long allocated = 0;
    for (int i = 0; i < 1500 && !m.run.finished(); ++i) {
        const std::uint64_t before = matchStateHash(m.world, m.run);
        const std::uint32_t randomBefore = gameRandomState();
        const long count = allocations.load();
        const TankControls mine = master.nextControls(m.world, 1, m.done);
        allocated += allocations.load() - count;
        ASSERT_EQ(matchStateHash(m.world, m.run), before) << "update " << i;
        ASSERT_EQ(gameRandomState(), randomBefore) << "update " << i;
        const TankControls theirs = ace.nextControls(m.world, 0, m.done);
        m.run.update(m.world, theirs, mine);
        ++m.done;
    }
    EXPECT_EQ(allocated, 0);
    // It did plan: many plans played forward in the fight.
    EXPECT_GT(master.planner()->plansPlayed(), 500);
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

// A copy of a driver plans on from where the original was, on its own store.
TEST(Master, ACopyPlaysOnLikeTheOriginal) {
    AiMatch m(FIELD);
    ComputerDriver master(AiLevel::Master, 5);
    IdleControlSource still;
    for (int i = 0; i < 200; ++i)
        m.step(master, still);
    ComputerDriver copy(master);
    ASSERT_NE(copy.planner(), master.planner());
    for (int i = 0; i < 50; ++i) {
        const TankControls a = master.nextControls(m.world, 0, m.done);
        const TankControls b = copy.nextControls(m.world, 0, m.done);
        ASSERT_EQ(a, b) << "update " << i;
        m.run.update(m.world, a, TankControls());
        ++m.done;
    }
}

} // namespace
