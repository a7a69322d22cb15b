// Cost of going back in a network match: restoring the snapshot of an
// update and simulating again up to the present, at every depth the session
// allows, with the shot and particle stores full at the start. Run by hand:
// build/rollback_bench.
#include "arena/Arena.h"
#include "config/Constants.h"
#include "core/Random.h"
#include "match/MatchRun.h"
#include "match/MatchWorld.h"
#include "net/RollbackSession.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace {

struct Match {
    Constants constants;
    Arena arena;
    TileMasks masks;
    MatchWorld world;
    MatchRun run;
    RollbackSession session;

    Match() {
        for (int i = 0; i < MASK_COUNT; ++i)
            for (int v = 0; v < 32; ++v)
                for (int u = 0; u < 32; ++u)
                    masks.solid[i][v][u] = (u + v * 3 + i) % 7 < 5 && u > 3 ? 1 : 0;
        for (int r = 0; r < ARENA_ROWS; ++r)
            arena.setTile(r, 12, r % 3 == 0 ? TILE_RUBBLE : TILE_ROCK5);
        arena.setTile(5, 5, TILE_GREEN_START_MARKER);
        arena.setTile(12, 19, TILE_RED_START_MARKER);
        world.constants = &constants;
        world.arena = &arena;
        world.masks = &masks;
        resetGameRandom();
        world.resetTanks();
        world.createShots();
        world.createParticles();
        run.start(world);
        session.begin(world, run, 0, 0, -1, nullptr);
    }

    // Every free shot and particle slot filled, as in the busiest moment.
    void fill() {
        for (int i = 0; i < world.shotCount; ++i)
            if (world.shots[i].owner == -1) {
                world.nextShot = i;
                world.fireShot(40.0f + static_cast<float>((i * 53) % 300),
                               40.0f + static_cast<float>((i * 37) % 520),
                               static_cast<float>((i * 29) % 360), constants.shotSpeed, i % 2);
            }
        for (int i = 0; i < world.particleCount; ++i)
            if (world.particles[i].kind == PARTICLE_NONE) {
                world.nextParticle = i;
                Vec2 p = {static_cast<float>((i * 41) % 800), static_cast<float>((i * 23) % 600)};
                world.spawnParticle(PARTICLE_MUZZLE_FLASH + i % 5, p, static_cast<float>(i), 1.0f,
                                    60 + i % 500);
            }
        world.greenTank.armor = world.redTank.armor = constants.maxArmor;
    }
};

void BM_GoBackAndResimulate(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    Match m;
    TankControls firing;
    firing.fire = true;
    TankControls press = firing;
    press.bodyLeft = true;
    for (auto _ : state) {
        state.PauseTiming();
        if (m.run.updates > 8000) {
            // Before the clock runs out: a fresh match.
            m.run.start(m.world);
            m.session.begin(m.world, m.run, 0, 0, -1, nullptr);
        }
        m.fill();
        // Run `depth` updates on a prediction, then hear that the first of
        // them had a press: everything since is simulated again.
        for (int i = 0; i < depth; ++i) {
            m.session.addLocalControls(firing);
            m.session.advance();
        }
        m.session.addRemoteControls(m.session.remoteKnown(), press);
        state.ResumeTiming();
        m.session.settle();
        state.PauseTiming();
        for (std::int64_t u = m.session.remoteKnown(); u < m.session.current(); ++u)
            m.session.addRemoteControls(u, firing);
        m.session.settle();
        state.ResumeTiming();
    }
    state.counters["depth"] = m.session.lastRollbackDepth();
    state.counters["shots"] = m.world.liveShots();
    state.counters["particles"] = m.world.liveParticles();
}
BENCHMARK(BM_GoBackAndResimulate)->DenseRange(1, MAX_PREDICTION, 3)->Arg(MAX_PREDICTION);

} // namespace

BENCHMARK_MAIN();
