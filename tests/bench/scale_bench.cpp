// Showing one 800x600 frame on a larger screen: the scaled copy into a
// screen-sized bitmap (Allegro without a display, so the copy from there to
// the X server is not included), for each window scale and full screen on a
// 3840x2160 desktop.
#include "ShellFixture.h"
#include "shell/ScaledDisplay.h"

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
    for (auto _ : state) {
        drawScaled(picture, target, p, 0, GAME_PICTURE_H, row);
        benchmark::ClobberMemory();
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(p.w) * p.h, benchmark::Counter::kIsIterationInvariantRate,
                           benchmark::Counter::kIs1000);
    destroy_bitmap(target);
    destroy_bitmap(picture);
}

} // namespace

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

BENCHMARK_MAIN();
