/*
 * Turns true-colour painting into palette images and supplies the geometry that shading is built
 * on. Painters fill a Canvas with unrounded colours, mostly through ramp, and toIndexed then sends
 * each opaque pixel through nearestIndex, which searches the one palette that gamePalette builds
 * on first use. Transparency travels separately as a per-pixel flag and becomes index 0 only in
 * that last step. The mask and height functions keep no state and work on plain row-major arrays.
 */
#include "Paint.h"

#include <algorithm>
#include <cmath>

// t is not clamped here, so values outside 0 to 1 extrapolate past a or b; ramp clamps before it
// calls this.
Color mix(Color a, Color b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Color scaled(Color c, double f) {
    return {c.r * f, c.g * f, c.b * f};
}

double clamp01(double v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

Color ramp(const std::vector<Color>& stops, double t) {
    if (stops.size() < 2) // a single colour: nothing to blend with
        return stops.empty() ? Color{0, 0, 0} : stops.front();
    t = clamp01(t) * double(stops.size() - 1);
    // The cap keeps stops[i + 1] in range at t = 1: with six stops t becomes 5, i stays 4 and the
    // blend factor is 1, which gives the last stop exactly.
    const auto i = std::min(std::size_t(t), stops.size() - 2);
    return mix(stops[i], stops[i + 1], t - double(i));
}

namespace {

// Writes count entries from next onwards and leaves next behind them, so successive calls pack the
// palette without gaps. A count of 1 takes the first stop, which avoids dividing by zero.
void addRamp(Palette& p, int& next, const std::vector<Color>& stops, int count) {
    for (int i = 0; i < count; ++i) {
        const Color c = ramp(stops, count == 1 ? 0 : double(i) / double(count - 1));
        p[std::size_t(next++)] = Rgb{std::uint8_t(std::lround(std::clamp(c.r, 0.0, 255.0))),
                                     std::uint8_t(std::lround(std::clamp(c.g, 0.0, 255.0))),
                                     std::uint8_t(std::lround(std::clamp(c.b, 0.0, 255.0)))};
    }
}

// The order of the calls fixes every index. The ramps before the last fill 0 to 248, leaving 7
// entries for the final one, so lengthening an earlier ramp shortens that one, and the total must
// not pass 256.
Palette buildPalette() {
    Palette p{};
    int n = 0;
    // 0: transparent, and the ground colour of the 8-bit screen.
    addRamp(p, n, {{162, 81, 24}}, 1);
    // The fixed screen colours, so that every one of them is exact in 8-bit mode.
    const Color fixed[] = {{0, 0, 0},       {255, 255, 255}, {192, 192, 192}, {128, 128, 128},
                           {64, 64, 64},    {255, 162, 128}, {192, 64, 64},   {115, 29, 115},
                           {128, 255, 148}, {32, 192, 32},   {29, 115, 115},  {255, 255, 0}};
    for (const Color& c : fixed) {
        addRamp(p, n, {c}, 1);
    }
    // Warm stone of the breakable rock.
    addRamp(p, n, {{26, 22, 20}, {66, 58, 52}, {120, 108, 95}, {172, 160, 142}, {236, 228, 210}},
            32);
    // Cold slate of the bedrock.
    addRamp(p, n, {{14, 16, 24}, {46, 52, 68}, {88, 98, 118}, {150, 162, 182}}, 24);
    // Earth around the ground colour: rubble, dust and track prints.
    addRamp(p, n, {{44, 20, 6}, {96, 46, 14}, {150, 76, 24}, {200, 128, 70}, {238, 196, 146}}, 24);
    // The tanks' paint: green and red, standard and colour-safe.
    for (const bool safe : {false, true})
        for (const bool red : {false, true})
            addRamp(p, n, tankPaint(red, safe), 14);
    // Gun metal: tracks, barrels, the panel.
    addRamp(p, n, {{8, 9, 11}, {38, 41, 46}, {88, 93, 102}, {150, 156, 165}, {228, 232, 238}}, 32);
    // Fire: explosions, muzzle flash, shot, heat.
    addRamp(p, n,
            {{24, 4, 2},
             {92, 12, 4},
             {178, 40, 6},
             {238, 108, 12},
             {255, 186, 40},
             {255, 238, 140},
             {255, 255, 236}},
            36);
    // Signal green: the armour bar and the ready lamp.
    addRamp(p, n, {{8, 40, 10}, {24, 110, 28}, {60, 196, 64}, {150, 245, 130}, {230, 255, 215}},
            12);
    // Radar glass.
    addRamp(p, n, {{4, 18, 12}, {16, 62, 36}, {60, 170, 100}, {170, 255, 190}}, 12);
    // Amber.
    addRamp(p, n, {{56, 34, 0}, {160, 110, 10}, {255, 206, 70}}, 8);
    // Cold blue for glints and the lamp glass.
    addRamp(p, n, {{12, 26, 44}, {44, 90, 130}, {140, 200, 240}}, 256 - n);
    return p;
}

} // namespace

const Palette& gamePalette() {
    static const Palette palette = buildPalette();
    return palette;
}

// Compares weighted squared distances, so a green error of 10 costs 400 and a red one 200. The
// search starts at 1 because 0 means transparent, and on a tie the lower index wins.
std::uint8_t nearestIndex(Color c) {
    const Palette& p = gamePalette();
    int best = 1;
    double bestDistance = 1e30;
    for (int i = 1; i < 256; ++i) {
        const double dr = p[std::size_t(i)].r - c.r;
        const double dg = p[std::size_t(i)].g - c.g;
        const double db = p[std::size_t(i)].b - c.b;
        const double d = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return std::uint8_t(best);
}

void Canvas::paint(const std::function<bool(int, int, Color&)>& painter) {
    for (int y = 0; y < h_; ++y) {
        for (int x = 0; x < w_; ++x) {
            // A copy, so edits are dropped when the painter returns false. It holds the stored
            // colour even where the pixel is transparent, and accepting it makes the pixel opaque.
            Color c = color_[index(x, y)];
            if (painter(x, y, c)) {
                set(x, y, c);
            }
        }
    }
}

IndexedImage Canvas::toIndexed() const {
    IndexedImage out(w_, h_);
    for (int y = 0; y < h_; ++y) {
        for (int x = 0; x < w_; ++x) {
            out.at(x, y) = opaque(x, y) ? nearestIndex(color(x, y)) : 0;
        }
    }
    return out;
}

// Adding the bytes counts pixels only while each one is 0 or 1, as put stores them.
int Mask::count() const {
    int n = 0;
    for (unsigned char v : on) {
        n += v;
    }
    return n;
}

// Tests each set pixel against the whole mask, so the cost grows with the square of the pixel
// count. A full mask without the border rule keeps the 1e9 start value.
std::vector<double> distanceInside(const Mask& m, bool borderIsOutside) {
    std::vector<double> d(std::size_t(m.w) * m.h, 0.0);
    for (int y = 0; y < m.h; ++y) {
        for (int x = 0; x < m.w; ++x) {
            if (!m.get(x, y)) {
                continue;
            }
            double best = 1e9;
            if (borderIsOutside) {
                // Distance to the first column or row beyond each side: with w = 8, x = 2 gives 3
                // to the left and 6 to the right.
                best = std::min({double(x + 1), double(y + 1), double(m.w - x), double(m.h - y)});
            }
            for (int v = 0; v < m.h; ++v) {
                for (int u = 0; u < m.w; ++u) {
                    if (!m.get(u, v)) {
                        best = std::min(best, std::hypot(double(u - x), double(v - y)));
                    }
                }
            }
            d[std::size_t(y) * m.w + x] = best;
        }
    }
    return d;
}

// Flat ground yields 0.52. With dy = 0, a rise to the right of dx = 1 gives about 0.76 and a fall
// of the same size about -0.02, so callers must expect negative values.
double lightAt(const std::vector<double>& height, int w, int h, int x, int y, double steepness) {
    auto at = [&](int u, int v) {
        u = std::clamp(u, 0, w - 1);
        v = std::clamp(v, 0, h - 1);
        return height[std::size_t(v) * w + u];
    };
    const double dx = (at(x + 1, y) - at(x - 1, y)) * 0.5 * steepness;
    const double dy = (at(x, y + 1) - at(x, y - 1)) * 0.5 * steepness;
    // Normal (-dx, -dy, 1); light from the upper left and above.
    const double lx = -0.55, ly = -0.65, lz = 0.52;
    const double len = std::sqrt(dx * dx + dy * dy + 1);
    return (-dx * lx - dy * ly + lz) / len;
}
