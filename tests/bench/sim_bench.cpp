// Speed of one logic update of the match with full stores: every shot slot
// in flight, every particle slot live, both tanks driving, turning and
// firing. Run by hand: build/sim_bench.
#include "arena/Arena.h"
#include "config/Constants.h"
#include "core/Random.h"
#include "match/MatchSound.h"
#include "match/MatchWorld.h"
#include "match/SoundOutput.h"

#include <benchmark/benchmark.h>
#include <cstring>

namespace {

// Takes the sound calls like a real output would, doing nothing with them.
class SilentOutput : public SoundOutput {
  public:
    bool hasSample(int) const override { return true; }
    int play(int, int, int, int, bool) override { return voice_++ & 7; }
    void adjust(int, int, int, int, bool) override {}
    void stop(int) override {}
    void voiceSetVolume(int, int) override {}
    void voiceSetPan(int, int) override {}
    void voiceStop(int) override {}

  private:
    int voice_ = 0;
};

struct Scene {
    Constants constants;
    Arena arena;
    TileMasks masks;
    SilentOutput output;
    MatchSound sound;
    MatchWorld world;

    Scene() {
        // Rock of every kind around the edges and in a cross in the middle,
        // drawn with lopsided masks, some cells mirrored.
        for (int i = 0; i < MASK_COUNT; ++i)
            for (int v = 0; v < 32; ++v)
                for (int u = 0; u < 32; ++u)
                    masks.solid[i][v][u] = (u + v * 3 + i) % 7 < 5 && u > 3 ? 1 : 0;
        for (int c = 0; c < ARENA_COLUMNS; ++c) {
            arena.setTile(0, c, TILE_SOLID_ROCK);
            arena.setTile(ARENA_ROWS - 1, c, TILE_ROCK1 + c % 5);
        }
        for (int r = 0; r < ARENA_ROWS; ++r) {
            arena.setTile(r, 12, r % 3 == 0 ? TILE_RUBBLE : TILE_ROCK5);
            arena.mirrored[r][12] = r % 2;
        }
        arena.setTile(5, 5, TILE_GREEN_START_MARKER);
        arena.setTile(12, 19, TILE_RED_START_MARKER);
        sound.output = &output;
        sound.enabled = true;
        world.constants = &constants;
        world.arena = &arena;
        world.masks = &masks;
        world.sound = &sound;
        resetGameRandom();
        world.resetTanks();
        world.createShots();
        world.createParticles();
        world.ticksLeft = constants.logicFramesPerMatch;
        world.greenTank.lever = world.redTank.lever = 1.0f;
        refill();
    }

    // Keeps every slot busy: freed shots are fired again across the open
    // floor, freed particles come back as a mix of all kinds.
    void refill() {
        for (int i = 0; i < world.shotCount; ++i) {
            if (world.shots[i].owner != -1)
                continue;
            world.nextShot = i;
            float y = 40.0f + static_cast<float>((i * 37) % 520);
            world.fireShot(40.0f + static_cast<float>((i * 53) % 300), y,
                           static_cast<float>((i * 29) % 360), constants.shotSpeed, i % 2);
        }
        for (int i = 0; i < world.particleCount; ++i) {
            if (world.particles[i].kind != PARTICLE_NONE)
                continue;
            world.nextParticle = i;
            Vec2 p = {static_cast<float>((i * 41) % 800), static_cast<float>((i * 23) % 600)};
            int kind = PARTICLE_MUZZLE_FLASH + i % 5;
            world.spawnParticle(kind, p, static_cast<float>(i), 1.0f, 60 + i % 500);
        }
    }

    void update() {
        // Both tanks stay alive and keep their latches.
        world.greenTank.armor = world.redTank.armor = constants.maxArmor;
        world.latches[0] = {1.0f, 1.0f};
        world.latches[1] = {-1.0f, -1.0f};
        TankControls firing;
        firing.fire = true;
        world.logicUpdate(firing, firing);
        world.ticksLeft -= 1;
        refill();
    }
};

void BM_LogicUpdateFullStores(benchmark::State& state) {
    static Scene scene;
    for (auto _ : state) {
        scene.update();
        benchmark::DoNotOptimize(scene.world.greenTank.position);
    }
    state.counters["shots"] = scene.world.liveShots();
    state.counters["particles"] = scene.world.liveParticles();
}
BENCHMARK(BM_LogicUpdateFullStores);

// The refill alone, to subtract from the figure above.
void BM_RefillOnly(benchmark::State& state) {
    static Scene scene;
    for (auto _ : state) {
        scene.refill();
        benchmark::DoNotOptimize(scene.world.nextShot);
    }
}
BENCHMARK(BM_RefillOnly);

} // namespace

BENCHMARK_MAIN();
