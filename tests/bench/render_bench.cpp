// One complete match frame (whole, and as a live match draws it) into the
// 800x600 back buffer at 32 bits with the game's own images, a rocky arena and
// full stores: every shot slot and every particle slot live.
#include "ShellFixture.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// A mixed arena: rock of every kind, mirrored cells, some open floor.
void fillArena(Arena& arena) {
    arena.clearArena();
    for (int row = 0; row < ARENA_ROWS; ++row)
        for (int column = 0; column < ARENA_COLUMNS; ++column)
            arena.setTile(row, column, (row * 7 + column * 3) % 8);
    arena.setTile(9, 4, TILE_GREEN_START_MARKER);
    arena.setTile(9, 20, TILE_RED_START_MARKER);
}

// Every slot live, the kinds in the proportions of a busy match, smoke at
// all its sizes (the patterned discs are the dearest drawing).
void fillStores(MatchWorld& world) {
    for (int i = 0; i < world.shotCount; ++i) {
        Shot& s = world.shots[i];
        s.owner = i % 2;
        s.position = {static_cast<float>(40 + (i * 37) % 720),
                      static_cast<float>(40 + (i * 53) % 520)};
        s.angle = static_cast<float>((i * 29) % 360);
    }
    const int kinds[] = {PARTICLE_TRACK, PARTICLE_TRACK, PARTICLE_TRAIL,        PARTICLE_SMOKE,
                         PARTICLE_SMOKE, PARTICLE_SMOKE, PARTICLE_MUZZLE_FLASH, PARTICLE_EXPLOSION};
    for (int i = 0; i < world.particleCount; ++i) {
        Particle& p = world.particles[i];
        p = Particle{};
        p.kind = kinds[i % 8];
        p.position = {static_cast<float>(20 + (i * 41) % 760),
                      static_cast<float>(20 + (i * 67) % 560)};
        p.angle = static_cast<float>((i * 13) % 360);
        p.lifetime = 50;
        switch (p.kind) {
        case PARTICLE_SMOKE:
            p.size = static_cast<float>(i % 25);
            break;
        case PARTICLE_TRAIL:
            p.size = static_cast<float>(i % 5);
            break;
        case PARTICLE_MUZZLE_FLASH:
            p.size = 1.0f;
            break;
        case PARTICLE_EXPLOSION:
            p.animation.frame = i % 8;
            break;
        default:
            break;
        }
    }
}

void BM_MatchFrame(benchmark::State& state) {
    auto game = makeDrawingGameState(32, true);
    int loaded = 0;
    for (BITMAP* image : game->resources().images())
        loaded += image != nullptr;
    if (loaded != GFX_COUNT) {
        state.SkipWithError("the game's images are missing: build the game_data target first");
        releaseDrawingGameState(*game);
        return;
    }
    fillArena(game->stage().arena());
    game->stage().world().resetTanks();
    game->players().greenName() = "Player One";
    game->players().redName() = "Player Two";
    game->stage().world().ticksLeft = 8000;
    if (!game->stage().world().createShots() || !game->stage().world().createParticles()) {
        state.SkipWithError("stores could not be made");
        releaseDrawingGameState(*game);
        return;
    }
    fillStores(game->stage().world());
    const bool matchOver = state.range(0) != 0;
    // live: the frame as a running match draws it (drawMatchFrame: noting
    // what moved, then drawing it). With every slot live nearly every block
    // has something moving, so this is a live frame's dearest case. Else the
    // whole picture at once (composeMatchFrame: a match's first frame,
    // replays, clips).
    const bool live = state.range(1) != 0;
    for (auto _ : state) {
        if (live)
            game->drawMatchFrame(matchOver, matchOver, 0);
        else
            game->composeMatchFrame(matchOver, matchOver, 0);
        benchmark::ClobberMemory();
    }
    state.counters["shots"] = game->stage().world().shotCount;
    state.counters["particles"] = game->stage().world().particleCount;
    game->stage().world().destroyStores();
    releaseDrawingGameState(*game);
}
BENCHMARK(BM_MatchFrame)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->ArgNames({"endBox", "live"})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
