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

// The icon as XPM data in a C header (the window's own icon, which Allegro
// hands to X): colours at 4 bits a channel, two characters a pixel, mostly
// transparent pixels as None.
bool writeXpmHeader(const std::string& path, const std::vector<std::uint8_t>& rgba, int size) {
    const char* digits = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+-";
    std::vector<int> index(std::size_t(size) * size, -1);
    std::vector<int> colours; // 12-bit colours in order of first use
    for (int i = 0; i < size * size; ++i) {
        const std::uint8_t* p = &rgba[std::size_t(i) * 4];
        if (p[3] < 128)
            continue;
        const int c = (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4);
        int k = 0;
        while (k < int(colours.size()) && colours[std::size_t(k)] != c)
            ++k;
        if (k == int(colours.size()))
            colours.push_back(c);
        index[std::size_t(i)] = k + 1;
    }
    auto code = [&](int k) { return std::string{digits[k / 64], digits[k % 64]}; };
    std::string out = "// Made by make_icons from the game's own tank: the window's icon.\n"
                      "static const char* const FERROVOX_ICON_XPM[] = {\n";
    out += "\"" + std::to_string(size) + " " + std::to_string(size) + " " +
           std::to_string(colours.size() + 1) + " 2\",\n";
    out += "\"" + code(0) + " c None\",\n";
    for (std::size_t k = 0; k < colours.size(); ++k) {
        char hex[8];
        const int c = colours[k];
        std::snprintf(hex, sizeof hex, "#%02X%02X%02X", ((c >> 8) & 15) * 17, ((c >> 4) & 15) * 17,
                      (c & 15) * 17);
        out += "\"" + code(int(k) + 1) + " c " + hex + "\",\n";
    }
    for (int y = 0; y < size; ++y) {
        out += "\"";
        for (int x = 0; x < size; ++x)
            out += code(std::max(0, index[std::size_t(y) * size + x]));
        out += y + 1 < size ? "\",\n" : "\"};\n";
    }
    return writeFile(path, std::vector<std::uint8_t>(out.begin(), out.end()));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_icons <output folder> [<xpm header>]\n");
        return 2;
    }
    const std::vector<Rgba> base = baseIcon();
    if (argc == 3) {
        constexpr int XPM_SIZE = 48;
        if (!writeXpmHeader(argv[2], resample(base, XPM_SIZE), XPM_SIZE)) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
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
