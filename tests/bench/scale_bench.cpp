// Showing one 800x600 frame on a larger screen: the scaled copy into a
// screen-sized bitmap (Allegro without a display, so the copy from there to
// the X server is not included), for each window scale and full screen on a
// 3840x2160 desktop; and a real match's frames as the display shows them in a
// 1200x900 window, only what changed.
#include "ShellFixture.h"
#include "ai/ComputerDriver.h"
#include "core/SharpScale.h"
#include "match/MatchRun.h"
#include "shell/ScaledDisplay.h"

#include <cstring>

#include <benchmark/benchmark.h>

namespace {

void scaledFrame(benchmark::State& state, Placement p, int depth) {
    startAllegroWithoutDisplay();
    BITMAP* picture = create_bitmap_ex(depth, GAME_PICTURE_W, GAME_PICTURE_H);
    for (int y = 0; y < GAME_PICTURE_H; ++y)
        for (int x = 0; x < GAME_PICTURE_W; ++x)
            putpixel(picture, x, y, makecol_depth(depth, x & 255, y & 255, (x + y) & 255));
    BITMAP* target = create_bitmap_ex(depth, p.screenW, p.screenH);
    std::vector<std::uint8_t> row;
    SharpScaler sharp;
    for (auto _ : state) {
        drawScaled(picture, target, p, 0, GAME_PICTURE_H, row, sharp);
        benchmark::ClobberMemory();
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(p.w) * p.h, benchmark::Counter::kIsIterationInvariantRate,
                           benchmark::Counter::kIs1000);
    destroy_bitmap(target);
    destroy_bitmap(picture);
}

// The sharp scaler: a 32-bit frame scaled by a fraction (or a whole factor)
// into a screen-sized buffer, row by row as the display takes them.
void sharpFrame(benchmark::State& state, Placement p) {
    std::vector<std::uint32_t> picture(std::size_t(GAME_PICTURE_W) * GAME_PICTURE_H);
    std::vector<const std::uint32_t*> rows(GAME_PICTURE_H);
    for (int y = 0; y < GAME_PICTURE_H; ++y) {
        rows[y] = &picture[std::size_t(y) * GAME_PICTURE_W];
        for (int x = 0; x < GAME_PICTURE_W; ++x)
            picture[std::size_t(y) * GAME_PICTURE_W + x] =
                std::uint32_t((x & 255) << 16 | (y & 255) << 8 | ((x + y) & 255));
    }
    std::vector<std::uint32_t> screen(std::size_t(p.screenW) * p.screenH);
    SharpScaler scaler;
    scaler.plan(GAME_PICTURE_W, GAME_PICTURE_H, p.w, p.h);
    for (auto _ : state) {
        scaler.scale(rows.data(), 0, GAME_PICTURE_H, [&](int r, const std::uint32_t* row) {
            std::memcpy(&screen[std::size_t(p.y + r) * p.screenW + p.x], row, std::size_t(p.w) * 4);
        });
        benchmark::ClobberMemory();
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(p.w) * p.h, benchmark::Counter::kIsIterationInvariantRate,
                           benchmark::Counter::kIs1000);
}

// The frames of a match between two computer drivers (the game's images, a
// shipped arena, a frame after every update) shown on a 1.5x window as the
// display shows them: what changed in the repaint's rectangles found, scaled
// into the kept scaled picture and its screen areas copied to a memory
// bitmap standing in for the screen. Drawing the frame is not timed.
void matchFrames(benchmark::State& state) {
    std::unique_ptr<GameState> game = makeDrawingGameState(32, true);
    const Placement p = windowPlacementOfWidth(1200);
    const Placement inBuffer = atCorner(p);
    BITMAP* scaled = create_bitmap_ex(32, p.w, p.h);
    BITMAP* last = create_bitmap_ex(32, GAME_PICTURE_W, GAME_PICTURE_H);
    BITMAP* screenCopy = create_bitmap_ex(32, p.screenW, p.screenH);
    std::vector<std::uint8_t> row;
    SharpScaler sharp;
    MatchWorld& world = game->stage().world();
    MatchRun run;
    std::unique_ptr<ComputerDriver> green, red;
    std::uint32_t seed = 7;
    auto startMatch = [&] {
        game->stage().arena().loadArenaFile("maps/quarry.txt");
        game->buildTileMasks();
        world.screenWidth = GAME_PICTURE_W;
        world.screenHeight = GAME_PICTURE_H;
        world.resetTanks();
        world.createShots();
        world.createParticles();
        run = MatchRun();
        run.start(world);
        green = std::make_unique<ComputerDriver>(AiLevel::Ace, computerDriverSeed(seed, 0));
        red = std::make_unique<ComputerDriver>(AiLevel::Ace, computerDriverSeed(seed, 1));
        ++seed;
        game->repaint().invalidate();
    };
    startMatch();
    long long frames = 0, areas = 0, pixels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bool whole = true;
        while (whole) {
            if (run.finished()) {
                world.destroyStores();
                startMatch();
            }
            driveUpdate(run, world, *green, *red);
            game->drawMatchFrame(run.matchOver, run.timeUp, run.winner);
            whole = game->repaint().wasWhole();
            if (whole) { // as the display shows a whole frame
                drawScaled(game->canvas().bitmap(), scaled, inBuffer, 0, GAME_PICTURE_H, row,
                           sharp);
                blit(game->canvas().bitmap(), last, 0, 0, 0, 0, GAME_PICTURE_W, GAME_PICTURE_H);
            }
        }
        state.ResumeTiming();
        pixels += showChanges(game->canvas().bitmap(), last, scaled, screenCopy, p,
                              game->repaint().shown(), game->repaint().shownCount(), row, sharp);
        areas += game->repaint().shownCount();
        ++frames;
    }
    state.counters["rectangles/frame"] = double(areas) / double(frames);
    state.counters["screen pixels/frame"] = double(pixels) / double(frames);
    world.destroyStores();
    releaseDrawingGameState(*game);
    destroy_bitmap(screenCopy);
    destroy_bitmap(last);
    destroy_bitmap(scaled);
}

} // namespace

BENCHMARK(matchFrames)->Unit(benchmark::kMicrosecond)->Iterations(3000);

BENCHMARK_CAPTURE(sharpFrame, window_1_5x_1200x900, windowPlacementOfWidth(1200))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sharpFrame, window_2x_1600x1200, windowPlacementOfWidth(1600))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sharpFrame, fullscreen_3840x2160, fullScreenPlacement(3840, 2160))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sharpFrame, fullscreen_1920x1080, fullScreenPlacement(1920, 1080))
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(scaledFrame, window_2x_32bit, windowPlacement(2), 32)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scaledFrame, window_3x_32bit, windowPlacement(3), 32)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scaledFrame, window_4x_32bit, windowPlacement(4), 32)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scaledFrame, window_3x_16bit, windowPlacement(3), 16)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scaledFrame, fullscreen_3840x2160_32bit, fullScreenPlacement(3840, 2160), 32)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scaledFrame, window_1200x900_32bit, windowPlacementOfWidth(1200), 32)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
