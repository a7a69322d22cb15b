// Explosion frames (a flash that swells into a fireball and burns out into
// thinning smoke) and the mask patterns of see-through boxes and smoke.
#include "Paint.h"

#include <cmath>

namespace {

constexpr int EXPLOSION_SIZE = 32;

const std::vector<Color> FIRE = {{92, 12, 4},    {178, 40, 6},    {238, 108, 12},
                                 {255, 186, 40}, {255, 238, 140}, {255, 255, 236}};
const std::vector<Color> SMOKE = {{14, 14, 16}, {40, 40, 42}, {74, 72, 70}, {108, 102, 96}};

Canvas explosion(int frame) {
    const double radius[8] = {5.5, 9.5, 12.5, 14.0, 15.0, 15.5, 15.8, 16.0};
    const double heat[8] = {1.15, 1.05, 0.92, 0.74, 0.55, 0.38, 0.24, 0.12};
    const double edge[8] = {0.0, 0.0, 0.02, 0.06, 0.12, 0.2, 0.3, 0.4};
    const double holes[8] = {0.0, 0.0, 0.0, 0.16, 0.26, 0.34, 0.42, 0.5};
    const double c = EXPLOSION_SIZE / 2.0;
    const double r0 = radius[frame];
    Canvas img(EXPLOSION_SIZE, EXPLOSION_SIZE);
    for (int y = 0; y < EXPLOSION_SIZE; ++y) {
        for (int x = 0; x < EXPLOSION_SIZE; ++x) {
            const double dx = x + 0.5 - c, dy = y + 0.5 - c;
            const double r = std::hypot(dx, dy);
            // The same billows grow with the ball, so the frames belong together.
            const double n = fractalNoise(dx / r0 * 2.6 + 9, dy / r0 * 2.6 + 9, 5, 3);
            double s = 1.0 - r / r0 + 0.55 * (n - 0.5);
            if (frame == 0) {
                // The first flash: a hot core with short star spikes.
                const double a = std::atan2(dy, dx);
                s = 1.0 - r / (r0 * (0.75 + 0.45 * std::pow(std::fabs(std::cos(a * 3.0)), 6)));
            }
            if (s <= edge[frame]) {
                continue;
            }
            const double wisp = fractalNoise(x / 3.0, y / 3.0, 61 + frame, 2);
            if (wisp < holes[frame] * (1.2 - s)) {
                continue;
            }
            const double t = heat[frame] * (0.35 + 0.95 * s) + 0.1 * (n - 0.5);
            if (t > 0.3) {
                img.set(x, y, ramp(FIRE, (t - 0.3) / 0.8));
            } else {
                img.set(x, y, ramp(SMOKE, 0.25 + t * 1.6 + 0.3 * (wisp - 0.5)));
            }
        }
    }
    // Sparks thrown out in the early frames.
    if (frame >= 1 && frame <= 4) {
        AssetRandom rnd(300);
        for (int i = 0; i < 10; ++i) {
            const double a = rnd.range(0, 6.2831853);
            const double d = r0 + 1.0 + rnd.range(0, 2.5) - frame * 0.2;
            const int x = int(c + std::cos(a) * d), y = int(c + std::sin(a) * d);
            if (img.inside(x, y) && !img.opaque(x, y)) {
                img.set(x, y, ramp(FIRE, 0.85 - frame * 0.15));
            }
        }
    }
    return img;
}

// An 8x8 mask with the given share of its 64 pixels set, spread evenly by
// the ordered-dither matrix so lower shares are subsets of higher ones.
Canvas pattern(int setPixels) {
    static const int bayer[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
        {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
        {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
    Canvas c(8, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            if (bayer[y][x] < setPixels) {
                c.set(x, y, Color{255, 255, 255});
            }
        }
    }
    return c;
}

} // namespace

void addEffectImages(std::vector<NamedImage>& out) {
    for (int f = 0; f < 8; ++f) {
        out.push_back({"EXPL" + std::to_string(f) + ".PCX", explosion(f).toIndexed()});
    }
    out.push_back({"PATTERN.PCX", pattern(32).toIndexed()});
    out.push_back({"PATTERN2.PCX", pattern(22).toIndexed()});
    out.push_back({"PATTERN3.PCX", pattern(14).toIndexed()});
    out.push_back({"PATTERN4.PCX", pattern(8).toIndexed()});
    out.push_back({"PATTERN5.PCX", pattern(4).toIndexed()});
}
