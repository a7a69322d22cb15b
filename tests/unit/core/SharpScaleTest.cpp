// Scaling the picture with sharp pixels: whole factors copy, fractions blend
// only the screen pixel a seam runs through, and every game pixel keeps its
// colour at the centre of its area.
#include "core/SharpScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

struct Picture {
    int w, h;
    std::vector<std::uint32_t> pixels;
    std::vector<const std::uint32_t*> rows;
    Picture(int w_, int h_, unsigned seed) : w(w_), h(h_), pixels(std::size_t(w_) * h_) {
        std::mt19937 random(seed);
        for (auto& p : pixels)
            p = random();
        for (int y = 0; y < h; ++y)
            rows.push_back(&pixels[std::size_t(y) * w]);
    }
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * w + x]; }
};

struct Screen {
    int w, h;
    std::vector<std::uint32_t> pixels;
    std::vector<int> written; // times each row was written
    Screen(int w_, int h_) : w(w_), h(h_), pixels(std::size_t(w_) * h_, 0xDEADBEEF), written(h_) {}
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * w + x]; }
};

Screen scaled(SharpScaler& scaler, const Picture& p, int toW, int toH, int y0, int y1) {
    Screen s(toW, toH);
    scaler.plan(p.w, p.h, toW, toH);
    scaler.scale(p.rows.data(), y0, y1, [&](int r, const std::uint32_t* row) {
        std::copy(row, row + toW, &s.pixels[std::size_t(r) * toW]);
        ++s.written[r];
    });
    return s;
}

// Whether c lies, byte by byte, between a and b (inclusive).
bool between(std::uint32_t c, std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int x = c >> shift & 255, lo = std::min(a >> shift & 255, b >> shift & 255),
                  hi = std::max(a >> shift & 255, b >> shift & 255);
        if (x < lo || x > hi)
            return false;
    }
    return true;
}

TEST(SharpScale, WholeFactorsCopyEachPixelExactly) {
    const Picture p(80, 60, 1);
    SharpScaler scaler;
    for (int k : {1, 2, 3, 4}) {
        const Screen s = scaled(scaler, p, 80 * k, 60 * k, 0, 60);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                ASSERT_EQ(s.at(x, y), p.at(x / k, y / k)) << k << " " << x << "," << y;
    }
}

TEST(SharpScale, FractionsKeepEachGamePixelAtTheCentreOfItsArea) {
    const Picture p(80, 60, 2);
    SharpScaler scaler;
    // 1.5x (a window on 1080p), 2.5x, 3.6x (full screen on 3840x2160) and 1.8x.
    for (const auto& [w, h] : {std::pair{120, 90}, {200, 150}, {288, 216}, {144, 108}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Screen s = scaled(scaler, p, w, h, 0, 60);
        const double sx = double(w) / p.w, sy = double(h) / p.h;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                ASSERT_EQ(s.at(int((x + 0.5) * sx), int((y + 0.5) * sy)), p.at(x, y))
                    << x << "," << y;
        // Everything else is the colour of the game pixel under it or a mix
        // of it with the next one across the seam inside that screen pixel.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int gx = int(x / sx), gy = int(y / sy);
                const bool seamX = int((x + 1) / sx - 1e-9) != gx && gx + 1 < p.w;
                const bool seamY = int((y + 1) / sy - 1e-9) != gy && gy + 1 < p.h;
                const std::uint32_t c = s.at(x, y);
                if (!seamX && !seamY) {
                    ASSERT_EQ(c, p.at(gx, gy)) << x << "," << y;
                } else if (seamX && !seamY) {
                    ASSERT_TRUE(between(c, p.at(gx, gy), p.at(gx + 1, gy))) << x << "," << y;
                } else if (seamY && !seamX) {
                    ASSERT_TRUE(between(c, p.at(gx, gy), p.at(gx, gy + 1))) << x << "," << y;
                }
            }
    }
}

TEST(SharpScale, SeamPixelsMixByTheShareEachSideCovers) {
    // Two columns black | white at 1.5x: 0 0 | mixed (half) | 255 ...
    Picture p(2, 1, 0);
    p.pixels = {0x00000000u, 0xFFFFFFFFu};
    SharpScaler scaler;
    const Screen s = scaled(scaler, p, 3, 1, 0, 1);
    EXPECT_EQ(s.at(0, 0), 0u);
    EXPECT_EQ(s.at(1, 0), 0x7F7F7F7Fu); // 255 * 128 / 256
    EXPECT_EQ(s.at(2, 0), 0xFFFFFFFFu);
    // 5 game pixels on 7 screen pixels: the seam after game pixel 0 falls at
    // 1.4, so screen pixel 1 is 60 % white (154 of 256).
    Picture q(5, 1, 0);
    q.pixels = {0u, 0xFFFFFFFFu, 0u, 0xFFFFFFFFu, 0u};
    const Screen t = scaled(scaler, q, 7, 1, 0, 1);
    EXPECT_EQ(t.at(1, 0) & 255, 255u * 154 / 256);
}

// Every screen pixel is what the two axes' plans say: the pixel it starts in
// mixed with its right and lower neighbours by their weights (the seams of
// the rows mixed after the seams of the columns). The scaler widens rows game
// pixel by game pixel and mixes seam rows four pixels at a time; this holds
// it to the plain rule at many factors, odd widths included.
TEST(SharpScale, EveryScreenPixelFollowsTheAxesPlans) {
    struct Case {
        int fromW, fromH, toW, toH;
    } cases[] = {{80, 60, 80, 60},   {80, 60, 103, 77},  {80, 60, 120, 90},
                 {80, 60, 160, 120}, {80, 60, 200, 150}, {80, 60, 288, 216},
                 {80, 60, 320, 240}, {79, 61, 283, 219}, {80, 60, 56, 42}};
    for (const Case& c : cases) {
        const Picture p(c.fromW, c.fromH, 7);
        SharpScaler scaler;
        const Screen s = scaled(scaler, p, c.toW, c.toH, 0, c.fromH);
        ScaleAxis across, down;
        across.plan(c.fromW, c.toW);
        down.plan(c.fromH, c.toH);
        auto widened = [&](int y, int x) {
            const int a = across.source[x];
            const std::uint32_t w = across.weight[x];
            return w == 0 ? p.at(a, y) : mixPixels(p.at(a, y), p.at(a + 1, y), w);
        };
        int wrong = 0;
        for (int y = 0; y < c.toH; ++y)
            for (int x = 0; x < c.toW; ++x) {
                const int b = down.source[y];
                const std::uint32_t w = down.weight[y];
                const std::uint32_t want =
                    w == 0 ? widened(b, x) : mixPixels(widened(b, x), widened(b + 1, x), w);
                wrong += s.at(x, y) != want;
            }
        EXPECT_EQ(wrong, 0) << c.fromW << "x" << c.fromH << " on " << c.toW << "x" << c.toH;
    }
}

TEST(SharpScale, ABandOfRowsWritesWhatTheWholeFrameWould) {
    const Picture p(80, 60, 3);
    SharpScaler scaler;
    const Screen whole = scaled(scaler, p, 120, 90, 0, 60);
    for (const auto& [y0, y1] : {std::pair{0, 1}, {7, 8}, {10, 31}, {59, 60}, {-5, 3}, {55, 99}}) {
        SCOPED_TRACE(std::to_string(y0) + ".." + std::to_string(y1));
        const Screen band = scaled(scaler, p, 120, 90, y0, y1);
        for (int r = 0; r < 90; ++r) {
            // A screen row is written when it shows any of the band's rows.
            const int top = r * 60 / 90, bottom = ((r + 1) * 60 - 1) / 90;
            const bool shows = bottom >= std::max(y0, 0) && top < std::min(y1, 60);
            ASSERT_EQ(band.written[r], shows ? 1 : 0) << r;
            if (shows) {
                for (int x = 0; x < 120; ++x)
                    ASSERT_EQ(band.at(x, r), whole.at(x, r)) << x << "," << r;
            }
        }
    }
    EXPECT_EQ(scaled(scaler, p, 120, 90, 30, 30).written, std::vector<int>(90, 0));
}

// An area of the picture scaled into a kept screen: exactly the screen
// pixels that show it are written, each what the whole frame has there; the
// areas start and end at every column of a seam's pattern (1.5x widens two
// game pixels at a time, other factors column by column).
TEST(SharpScale, AnAreaWritesWhatTheWholeFrameWouldAndNothingElse) {
    const Picture p(80, 60, 5);
    SharpScaler scaler;
    for (const auto& [w, h] : {std::pair{120, 90}, {200, 150}, {103, 77}}) {
        const Screen whole = scaled(scaler, p, w, h, 0, 60);
        for (int x0 : {0, 1, 2, 3, 5, 41})
            for (int width : {1, 2, 3, 4, 5, 7, 12, 80})
                for (const auto& [y0, y1] : {std::pair{0, 60}, {13, 14}, {29, 33}}) {
                    const int x1 = std::min(x0 + width, 80);
                    SCOPED_TRACE(std::to_string(w) + " wide, columns " + std::to_string(x0) + ".." +
                                 std::to_string(x1) + ", rows " + std::to_string(y0) + ".." +
                                 std::to_string(y1));
                    Screen area(w, h);
                    std::vector<std::uint32_t*> rows;
                    for (int r = 0; r < h; ++r)
                        rows.push_back(&area.pixels[std::size_t(r) * w]);
                    scaler.scaleArea(p.rows.data(), x0, x1, y0, y1, rows.data());
                    int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
                    scaler.columnsShowing(x0, x1, c0, c1);
                    scaler.rowsShowing(y0, y1, r0, r1);
                    int wrong = 0;
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) {
                            const bool shows = x >= c0 && x < c1 && y >= r0 && y < r1;
                            wrong += area.at(x, y) != (shows ? whole.at(x, y) : 0xDEADBEEF);
                        }
                    ASSERT_EQ(wrong, 0);
                }
    }
}

TEST(SharpScale, WhichFactorsKeepEveryPixelAtItsFirstScreenPixel) {
    SharpScaler scaler;
    struct Case {
        int w, h;
        bool keeps;
    } cases[] = {
        {800, 600, true},   {1200, 900, true},  {1600, 1200, true}, {2880, 2160, true},
        {1440, 1080, true}, {1024, 768, false}, {1120, 840, false},
    };
    for (const Case& c : cases) {
        scaler.plan(800, 600, c.w, c.h);
        EXPECT_EQ(scaler.keepsEveryPixel(), c.keeps) << c.w;
    }
}

TEST(SharpScale, ShrinkingTakesTheNearestPixel) {
    const Picture p(80, 60, 4);
    SharpScaler scaler;
    const Screen s = scaled(scaler, p, 64, 48, 0, 60);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(s.at(x, y), p.at(x * 80 / 64, y * 60 / 48));
}

} // namespace
