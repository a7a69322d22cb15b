// text_contrast: finds every line of text on screenshots of the game and
// measures how it reads against what lies around it, for the player-level
// test of readable text (test_readable_text.py).
//
//   text_contrast FONT PICTURE.ppm...
//
// FONT is the built-in font's glyphs (data/match_font/font8x8.txt); each
// PICTURE a binary PPM (P6, 8 bits a channel). For each picture it prints
//   picture NAME LINES
// and then one line per line of text found:
//   Y X INK CONTRAST RING TEXT
// Y, X: the first letter's cell; INK: the letters' colour (RRGGBB); CONTRAST:
// the least contrast of any letter against its ring; RING: the ring pixel
// that gave it (RRGGBB); TEXT: the letters read, a space for each empty cell
// between them.
//
// A letter is found where the pixels of one colour in an 8 by 8 cell are
// exactly a glyph's ink (and none of the cell's other pixels has that
// colour), and where no pixel of its ring has that colour either: the ring
// is every pixel next to the ink (the eight neighbours) that is not ink, in
// the cell or outside it. A shape in the picture that only looks like a
// letter cut out of something larger (a line, an edge) has its own colour in
// its ring and is no letter. The contrast of a letter is the least, over its
// ring pixels, of (L1 + 0.05) / (L2 + 0.05) with L the relative luminance of
// the ink and of that pixel (sRGB, as for text on screens). Letters of one
// colour on one row, 8 pixels apart or with at most two empty cells between
// them, make one line.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Glyph {
    char ch = ' ';
    std::uint8_t rows[8] = {};
    int firstX = -1, firstY = -1; // its first ink pixel, row by row
    std::vector<std::pair<int, int>> ink;
    std::vector<std::pair<int, int>> ring; // may lie outside the cell (-1..8)
    bool at(int x, int y) const {
        return x >= 0 && x < 8 && y >= 0 && y < 8 && (rows[y] >> (7 - x) & 1) != 0;
    }
};

std::vector<Glyph> readFont(const char* path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("# ", 0) != 0)
            lines.push_back(line);
    std::vector<Glyph> glyphs;
    for (std::size_t i = 0; i + 8 < lines.size(); i += 9) {
        Glyph g;
        g.ch = static_cast<char>(std::stoi(lines[i]));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (lines[i + 1 + y].size() > static_cast<std::size_t>(x) &&
                    lines[i + 1 + y][x] == '#')
                    g.rows[y] |= static_cast<std::uint8_t>(1 << (7 - x));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (g.at(x, y)) {
                    if (g.firstX < 0) {
                        g.firstX = x;
                        g.firstY = y;
                    }
                    g.ink.emplace_back(x, y);
                }
        if (g.ink.empty())
            continue; // the space
        for (int y = -1; y <= 8; ++y)
            for (int x = -1; x <= 8; ++x) {
                if (g.at(x, y))
                    continue;
                bool next = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        next |= g.at(x + dx, y + dy);
                if (next)
                    g.ring.emplace_back(x, y);
            }
        glyphs.push_back(g);
    }
    return glyphs;
}

struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px; // 0xRRGGBB
};

bool readPpm(const char* path, Picture& p) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> p.w >> p.h >> maxValue;
    in.get();
    if (!in || magic != "P6" || maxValue != 255 || p.w <= 0 || p.h <= 0)
        return false;
    std::vector<unsigned char> raw(static_cast<std::size_t>(p.w) * p.h * 3);
    in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    if (!in)
        return false;
    p.px.resize(static_cast<std::size_t>(p.w) * p.h);
    for (std::size_t i = 0; i < p.px.size(); ++i)
        p.px[i] = static_cast<std::uint32_t>(raw[3 * i]) << 16 |
                  static_cast<std::uint32_t>(raw[3 * i + 1]) << 8 | raw[3 * i + 2];
    return true;
}

double luminance(std::uint32_t c) {
    auto linear = [](unsigned v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c >> 16 & 0xFF) + 0.7152 * linear(c >> 8 & 0xFF) +
           0.0722 * linear(c & 0xFF);
}

double contrast(std::uint32_t a, std::uint32_t b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Found {
    int x, y;
    std::uint32_t ink;
    char ch;
    double contrast;
    std::uint32_t ring;
};

// The letter of glyph g at (x, y), if it is one there.
bool letterAt(const Picture& p, const Glyph& g, int x, int y, Found& f) {
    const std::uint32_t c = p.px[static_cast<std::size_t>(y + g.firstY) * p.w + x + g.firstX];
    for (int cy = 0; cy < 8; ++cy) {
        const std::uint32_t* row = &p.px[static_cast<std::size_t>(y + cy) * p.w + x];
        for (int cx = 0; cx < 8; ++cx)
            if ((row[cx] == c) != g.at(cx, cy))
                return false;
    }
    double worst = 1e9;
    std::uint32_t worstRing = 0;
    for (const auto& [rx, ry] : g.ring) {
        const int px = x + rx, py = y + ry;
        if (px < 0 || py < 0 || px >= p.w || py >= p.h)
            continue;
        const std::uint32_t r = p.px[static_cast<std::size_t>(py) * p.w + px];
        if (r == c)
            return false; // part of something larger of the same colour
        const double k = contrast(c, r);
        if (k < worst) {
            worst = k;
            worstRing = r;
        }
    }
    f = Found{x, y, c, g.ch, worst, worstRing};
    return true;
}

void measure(const Picture& p, const std::vector<Glyph>& glyphs, const char* name) {
    std::vector<Found> found;
    for (int y = 0; y + 8 <= p.h; ++y)
        for (int x = 0; x + 8 <= p.w; ++x)
            for (const Glyph& g : glyphs) {
                Found f;
                if (letterAt(p, g, x, y, f)) {
                    found.push_back(f);
                    break; // one colour's pixels make at most one glyph
                }
            }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.y != b.y ? a.y < b.y : a.ink != b.ink ? a.ink < b.ink : a.x < b.x;
    });
    std::ostringstream out;
    int lines = 0;
    for (std::size_t i = 0; i < found.size();) {
        std::size_t j = i + 1;
        std::string text(1, found[i].ch);
        double worst = found[i].contrast;
        std::uint32_t ring = found[i].ring;
        while (j < found.size() && found[j].y == found[i].y && found[j].ink == found[i].ink) {
            const int gap = found[j].x - found[j - 1].x;
            if (gap % 8 != 0 || gap > 24)
                break;
            text += std::string(static_cast<std::size_t>(gap / 8 - 1), ' ') + found[j].ch;
            if (found[j].contrast < worst) {
                worst = found[j].contrast;
                ring = found[j].ring;
            }
            ++j;
        }
        char head[96];
        std::snprintf(head, sizeof head, "%d %d %06X %.2f %06X ", found[i].y, found[i].x,
                      found[i].ink, worst, ring);
        out << head << text << "\n";
        ++lines;
        i = j;
    }
    std::cout << "picture " << name << " " << lines << "\n" << out.str();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: text_contrast FONT PICTURE.ppm...\n";
        return 2;
    }
    const std::vector<Glyph> glyphs = readFont(argv[1]);
    if (glyphs.size() < 90) {
        std::cerr << "text_contrast: no font in " << argv[1] << "\n";
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        Picture p;
        if (!readPpm(argv[i], p)) {
            std::cerr << "text_contrast: cannot read " << argv[i] << "\n";
            return 2;
        }
        measure(p, glyphs, argv[i]);
    }
    return 0;
}
