// Cost of the computer opponents. Run by hand: build/ai_bench.
//  - BM_Decision/LEVEL/ARENA/SIDE: one decision of a level (route finding,
//    gunnery, driving, and for the Master its plans played forward) over
//    whole matches of that level against the Ace on each shipped arena, as
//    green (SIDE 0) and as red (SIDE 1: it decides in the match mirrored). Each decision is timed
//    alone on the thread's CPU clock, three times on copies of the driver, and the quickest of the
//    three counts: a busy machine that takes the processor away mid-decision would otherwise put
//    its pause into the figures. The slowest decision is reported as max_us.
//  - BM_AceMatch: a whole Ace-against-Ace match on each shipped arena, the
//    runner's loop without its printing: both decisions and every update.
#include "ai/ComputerDriver.h"
#include "arena/Arena.h"
#include "config/Constants.h"
#include "core/Random.h"
#include "match/MatchRun.h"
#include "match/MatchWorld.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace {

// Seconds of CPU time this thread has used.
double threadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

const char* const ARENAS[] = {"crossfire", "narrow_pass",  "open_ground", "quarry",
                              "rock_maze", "rubble_field", "twin_forts"};
constexpr int ARENA_COUNT = sizeof ARENAS / sizeof ARENAS[0];

struct Match {
    Constants constants;
    Arena arena;
    TileMasks masks;
    MatchWorld world;
    MatchRun run;
    ComputerDriver green;
    ComputerDriver red;

    Match(int arenaIndex, std::uint32_t seed, AiLevel level = AiLevel::Ace, int side = 0)
        : green(side == 0 ? level : AiLevel::Ace, computerDriverSeed(seed, 0)),
          red(side == 1 ? level : AiLevel::Ace, computerDriverSeed(seed, 1)) {
        std::memset(masks.solid, 1, sizeof masks.solid);
        resetGameRandom();
        const std::string path =
            std::string(FERROVOX_SOURCE_DIR) + "/tools/assets/maps/" + ARENAS[arenaIndex] + ".txt";
        loaded = arena.loadArenaFile(path.c_str());
        world.constants = &constants;
        world.arena = &arena;
        world.masks = &masks;
        world.resetTanks();
        world.createShots();
        world.createParticles();
        run.start(world);
    }
    bool loaded = false;
};

// CPU seconds of one decision: the quickest of three runs on copies.
double decisionCost(const ComputerDriver& driver, const MatchWorld& world, int tank,
                    std::int64_t update) {
    double best = 1.0;
    for (int k = 0; k < 3; ++k) {
        auto copy = std::make_unique<ComputerDriver>(driver);
        const double t0 = threadSeconds();
        TankControls c = copy->nextControls(world, tank, update);
        const double t1 = threadSeconds();
        benchmark::DoNotOptimize(c);
        best = std::min(best, t1 - t0);
    }
    return best;
}

void BM_Decision(benchmark::State& state) {
    const AiLevel level = static_cast<AiLevel>(state.range(0));
    const int arena = static_cast<int>(state.range(1));
    const int side = static_cast<int>(state.range(2));
    std::uint32_t seed = 1;
    auto match = std::make_unique<Match>(arena, seed, level, side);
    if (!match->loaded) {
        state.SkipWithError("cannot load the arena");
        return;
    }
    double slowest = 0.0;
    std::int64_t decisions = 0;
    for (auto _ : state) {
        if (match->run.finished())
            match = std::make_unique<Match>(arena, ++seed, level, side);
        Match& m = *match;
        const std::int64_t u = m.run.updates;
        const double a = decisionCost(side == 0 ? m.green : m.red, m.world, side, u);
        TankControls g = m.green.nextControls(m.world, 0, u);
        TankControls r = m.red.nextControls(m.world, 1, u);
        m.run.update(m.world, g, r);
        slowest = std::max(slowest, a);
        ++decisions;
        state.SetIterationTime(a);
    }
    state.counters["max_us"] = slowest * 1e6;
    state.counters["decisions"] = static_cast<double>(decisions);
    state.SetLabel(std::string(aiLevelName(level)) + " " + ARENAS[arena] +
                   (side == 0 ? " green" : " red"));
}
BENCHMARK(BM_Decision)
    ->ArgsProduct({benchmark::CreateDenseRange(0, AI_LEVEL_COUNT - 1, 1),
                   benchmark::CreateDenseRange(0, ARENA_COUNT - 1, 1),
                   {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_AceMatch(benchmark::State& state) {
    const int arena = static_cast<int>(state.range(0));
    std::uint32_t seed = 1;
    std::int64_t updates = 0;
    for (auto _ : state) {
        Match m(arena, seed++);
        if (!m.loaded) {
            state.SkipWithError("cannot load the arena");
            return;
        }
        while (!m.run.finished())
            driveUpdate(m.run, m.world, m.green, m.red);
        updates += m.run.updates;
    }
    state.counters["updates"] =
        benchmark::Counter(static_cast<double>(updates), benchmark::Counter::kAvgIterations);
    state.SetLabel(ARENAS[arena]);
}
BENCHMARK(BM_AceMatch)->DenseRange(0, ARENA_COUNT - 1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
