// make_icons <folder>: writes the game's desktop icon in the usual sizes as
// <folder>/<N>x<N>/apps/ferrovox.png: the green tank from the game's own art,
// turned to face up, on a tile of the arena's ground. The output is the same
// on every run.
#include "../gfx/Paint.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int BASE = 48; // the icon drawn pixel for pixel, like the game's art
constexpr int ZOOM = 16; // each base pixel as a ZOOM x ZOOM block before resampling
const int SIZES[] = {16, 24, 32, 48, 64, 128, 256};

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

// The base image: a rounded tile of ground with a darker rim, and the tank
// (36 x 31, facing right) turned a quarter to the left so the gun points up.
std::vector<Rgba> baseIcon() {
    std::vector<Rgba> px(BASE * BASE);
    const Color ground{162, 81, 24};
    const Color rim{96, 44, 12};
    const double radius = 7.0;
    for (int y = 0; y < BASE; ++y) {
        for (int x = 0; x < BASE; ++x) {
            const double cx = std::min(std::max(x + 0.5, radius), BASE - radius);
            const double cy = std::min(std::max(y + 0.5, radius), BASE - radius);
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d > radius)
                continue;
            const double edge = std::min(std::min(x, y), std::min(BASE - 1 - x, BASE - 1 - y));
            const bool onRim = d > radius - 1.5 || edge < 1.5;
            const double shade = 0.9 + 0.2 * valueNoise(x * 0.35, y * 0.35, 5);
            const Color c = onRim ? rim : scaled(ground, shade);
            px[y * BASE + x] = {c.r, c.g, c.b, 255};
        }
    }
    const Canvas tank = greenTankFromAbove();
    // Facing up: the tank's (x, y) goes to (y, W - 1 - x), centred on the tile
    // with the hull (not the gun) in the middle.
    const int offsetX = (BASE - tank.height()) / 2;
    const int offsetY = (BASE - 31) / 2 + 1 - (tank.width() - 31);
    for (int y = 0; y < tank.height(); ++y) {
        for (int x = 0; x < tank.width(); ++x) {
            if (!tank.opaque(x, y))
                continue;
            const int ix = offsetX + y;
            const int iy = offsetY + tank.width() - 1 - x;
            if (ix < 0 || iy < 0 || ix >= BASE || iy >= BASE)
                continue;
            const Color c = tank.color(x, y);
            px[iy * BASE + ix] = {c.r, c.g, c.b, 255};
        }
    }
    return px;
}

// The base image at size x size: each base pixel a ZOOM-sized block, then the
// average of the blocks under each output pixel (premultiplied by alpha).
std::vector<std::uint8_t> resample(const std::vector<Rgba>& base, int size) {
    std::vector<std::uint8_t> out(std::size_t(size) * size * 4);
    const int big = BASE * ZOOM;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int x0 = x * big / size, x1 = (x + 1) * big / size;
            const int y0 = y * big / size, y1 = (y + 1) * big / size;
            Rgba sum;
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                    const Rgba& p = base[(sy / ZOOM) * BASE + sx / ZOOM];
                    sum.r += p.r * p.a;
                    sum.g += p.g * p.a;
                    sum.b += p.b * p.a;
                    sum.a += p.a;
                }
            }
            const double n = double(x1 - x0) * (y1 - y0);
            std::uint8_t* o = &out[(std::size_t(y) * size + x) * 4];
            if (sum.a > 0) {
                o[0] = std::uint8_t(std::lround(sum.r / sum.a));
                o[1] = std::uint8_t(std::lround(sum.g / sum.a));
                o[2] = std::uint8_t(std::lround(sum.b / sum.a));
            }
            o[3] = std::uint8_t(std::lround(sum.a / n));
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons <output folder>\n");
        return 2;
    }
    const std::vector<Rgba> base = baseIcon();
    for (int size : SIZES) {
        const std::string folder = std::string(argv[1]) + "/" + std::to_string(size) + "x" +
                                   std::to_string(size) + "/apps";
        const std::string path = folder + "/ferrovox.png";
        if (!makeFolder(folder) || !writeFile(path, encodePng(size, size, resample(base, size)))) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
