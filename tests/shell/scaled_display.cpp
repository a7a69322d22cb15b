// The scaled copy of the 800x600 picture onto a larger screen, at every
// colour depth: each picture pixel becomes a whole block in a window, the
// full-screen picture keeps its bars, and a band shows only its own rows. At
// 32 bits a fractional factor has sharp pixels (core/SharpScale): what the
// screen shows is the sharp scaler's picture.
#include "ShellFixture.h"
#include "shell/ScaledDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A picture whose every pixel differs from its neighbours.
BITMAP* patternPicture(int depth) {
    BITMAP* b = create_bitmap_ex(depth, GAME_PICTURE_W, GAME_PICTURE_H);
    for (int y = 0; y < GAME_PICTURE_H; ++y)
        for (int x = 0; x < GAME_PICTURE_W; ++x)
            putpixel(b, x, y,
                     makecol_depth(depth, (x * 7 + y) & 255, (y * 5 + x * 3) & 255, (x ^ y) & 255));
    return b;
}

struct Depth : ::testing::TestWithParam<int> {
    void SetUp() override { startAllegroWithoutDisplay(); }
};

} // namespace

TEST_P(Depth, WindowScaleMakesEachPixelABlock) {
    const int depth = GetParam();
    BITMAP* picture = patternPicture(depth);
    std::vector<std::uint8_t> row;
    SharpScaler sharp;
    for (int scale : {2, 3}) {
        SCOPED_TRACE(scale);
        const Placement p = windowPlacement(scale);
        BITMAP* target = create_bitmap_ex(depth, p.screenW, p.screenH);
        clear_to_color(target, 0);
        drawScaled(picture, target, p, 0, GAME_PICTURE_H, row, sharp);
        for (int y = 0; y < p.screenH; y += 7)
            for (int x = 0; x < p.screenW; x += 5)
                ASSERT_EQ(getpixel(target, x, y), getpixel(picture, x / scale, y / scale))
                    << x << "," << y;
        for (int x = 0; x < p.screenW; ++x) // last row and column too
            ASSERT_EQ(getpixel(target, x, p.screenH - 1), getpixel(picture, x / scale, 599));
        destroy_bitmap(target);
    }
    destroy_bitmap(picture);
}

TEST_P(Depth, FullScreenFillsBetweenBarsAndBandsStayInTheirRows) {
    const int depth = GetParam();
    BITMAP* picture = patternPicture(depth);
    std::vector<std::uint8_t> row;
    SharpScaler sharp;
    for (const Placement& p : {fullScreenPlacement(1366, 768), windowPlacementOfWidth(1200)}) {
        SCOPED_TRACE(p.w);
        BITMAP* target = create_bitmap_ex(depth, p.screenW, p.screenH);
        const int bar = makecol_depth(depth, 1, 2, 3);
        clear_to_color(target, bar);
        // What the sharp scaler makes of the picture (32 bits only).
        SharpScaler reference;
        std::vector<std::uint32_t> expected(std::size_t(p.w) * p.h, 0);
        std::vector<int> written(p.h, 0);
        reference.plan(GAME_PICTURE_W, GAME_PICTURE_H, p.w, p.h);
        // Sharp where every game pixel keeps a screen pixel of its own (1.5x
        // here), else the nearest pixel (1024x768 is 1.28x).
        const bool sharpShown = depth == 32 && reference.keepsEveryPixel();
        EXPECT_EQ(reference.keepsEveryPixel(), p.w == 1200);
        if (sharpShown) {
            reference.scale(reinterpret_cast<const std::uint32_t* const*>(picture->line), 285, 316,
                            [&](int r, const std::uint32_t* pixels) {
                                std::copy(pixels, pixels + p.w, &expected[std::size_t(r) * p.w]);
                                written[r] = 1;
                            });
        }
        drawScaled(picture, target, p, 285, 316, row, sharp); // the message band only
        for (int y = 0; y < p.screenH; ++y) {
            const int shown = getpixel(target, p.x + 10, y);
            if (sharpShown) {
                ASSERT_EQ(shown, written[y] ? int(expected[std::size_t(y) * p.w + 10]) : bar) << y;
                continue;
            }
            const int source = pictureRowAt(p, y);
            const bool inBand = source >= 285 && source < 316;
            ASSERT_EQ(shown, inBand ? getpixel(picture, pictureColumnAt(p, 10), source) : bar) << y;
        }
        drawScaled(picture, target, p, 0, GAME_PICTURE_H, row, sharp);
        if (sharpShown)
            reference.scale(reinterpret_cast<const std::uint32_t* const*>(picture->line), 0,
                            GAME_PICTURE_H, [&](int r, const std::uint32_t* pixels) {
                                std::copy(pixels, pixels + p.w, &expected[std::size_t(r) * p.w]);
                            });
        for (int y = 0; y < p.screenH; y += 3) {
            if (p.x > 0) {
                ASSERT_EQ(getpixel(target, p.x - 1, y), bar);
                ASSERT_EQ(getpixel(target, p.x + p.w, y), bar);
            }
            for (int x = 0; x < p.w; x += 11)
                ASSERT_EQ(getpixel(target, p.x + x, y),
                          sharpShown ? int(expected[std::size_t(y) * p.w + x])
                                     : getpixel(picture, pictureColumnAt(p, x), pictureRowAt(p, y)))
                    << x << "," << y;
        }
        destroy_bitmap(target);
    }
    destroy_bitmap(picture);
}

namespace {

// A picture changed only inside some boxes: the rectangles of the 32x32
// blocks they touch as RepaintGrid merges them (as a match frame changes),
// or the boxes themselves (any edges).
int changeBlocks(BITMAP* picture, std::uint32_t& seed, PixelBox* rects, bool blocks) {
    RepaintGrid grid;
    const int depth = bitmap_color_depth(picture);
    for (int n = 0; n < 6; ++n) {
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>(seed >> 8) % GAME_PICTURE_W;
        const int y = static_cast<int>(seed >> 18) % GAME_PICTURE_H;
        const int r = 3 + static_cast<int>(seed % 40);
        const PixelBox box{x - r, y - r, x + r, y + r};
        grid.mark(box);
        if (!blocks)
            rects[n] = box;
        // Inside the box, and only there.
        for (int py = std::max(box.y0, 0); py <= std::min(box.y1, GAME_PICTURE_H - 1); ++py)
            for (int px = std::max(box.x0, 0); px <= std::min(box.x1, GAME_PICTURE_W - 1); ++px)
                putpixel(picture, px, py,
                         makecol_depth(depth, (px * 13 + n * 50) & 255, (py * 3 + n) & 255,
                                       (seed >> (n % 8)) & 255));
    }
    return blocks ? grid.rects(rects) : 6;
}

} // namespace

// Only the screen pixels that show something of the changed rectangles are
// scaled and copied, and the screen is then byte for byte what scaling the
// whole picture makes: in windows of whole and half scales, full screens of
// sharp pixels (with seams inside a screen pixel at 3.6x) and of nearest
// pixels, at every depth, frame after frame.
TEST_P(Depth, ScaledRectanglesAreTheWholePictureScaled) {
    const int depth = GetParam();
    for (const Placement& p :
         {windowPlacementOfWidth(1200), windowPlacementOfWidth(1600), windowPlacementOfWidth(2000),
          fullScreenPlacement(1920, 1080), fullScreenPlacement(1366, 768)}) {
        SCOPED_TRACE(p.w);
        BITMAP* picture = patternPicture(depth);
        BITMAP* shown = create_bitmap_ex(depth, p.screenW, p.screenH);
        BITMAP* whole = create_bitmap_ex(depth, p.screenW, p.screenH);
        clear_to_color(shown, makecol_depth(depth, 1, 2, 3));
        clear_to_color(whole, makecol_depth(depth, 1, 2, 3));
        std::vector<std::uint8_t> row, wholeRow;
        SharpScaler sharp, wholeSharp;
        drawScaled(picture, shown, p, 0, GAME_PICTURE_H, row, sharp);
        drawScaled(picture, whole, p, 0, GAME_PICTURE_H, wholeRow, wholeSharp);
        // The picture as last shown: the display scales only what changed in
        // each rectangle since.
        BITMAP* last = create_bitmap_ex(depth, GAME_PICTURE_W, GAME_PICTURE_H);
        blit(picture, last, 0, 0, 0, 0, GAME_PICTURE_W, GAME_PICTURE_H);
        BITMAP* scratch = create_bitmap_ex(depth, p.w, p.h);
        std::uint32_t seed = 99u + static_cast<std::uint32_t>(p.w);
        for (int frame = 0; frame < 12; ++frame) {
            SCOPED_TRACE(frame);
            PixelBox rects[RepaintGrid::MAX_RECTS];
            int count = changeBlocks(picture, seed, rects, frame % 2 == 0);
            if (frame % 4 < 2) {
                // As the display does: what changed in each, through the
                // corner of a scratch bitmap.
                showChanges(picture, last, scratch, shown, p, rects, count, row, sharp);
            } else {
                blit(picture, last, 0, 0, 0, 0, GAME_PICTURE_W, GAME_PICTURE_H);
                drawScaledAreas(picture, shown, p, rects, count, row, sharp);
            }
            BITMAP* before = create_bitmap_ex(depth, p.screenW, p.screenH);
            blit(whole, before, 0, 0, 0, 0, p.screenW, p.screenH);
            drawScaled(picture, whole, p, 0, GAME_PICTURE_H, wholeRow, wholeSharp);
            // What changed on the screen lies inside the rectangles' screen
            // areas (the display copies those to the screen, nothing else).
            const std::size_t rowBytes = static_cast<std::size_t>(p.screenW) * ((depth + 7) / 8);
            int outside = 0;
            for (int y = 0; y < p.screenH && frame < 3; ++y)
                for (int x = 0; x < p.screenW; ++x) {
                    if (x == 0 && std::memcmp(before->line[y], whole->line[y], rowBytes) == 0)
                        break;
                    if (getpixel(before, x, y) == getpixel(whole, x, y))
                        continue;
                    bool inside = false;
                    for (int i = 0; i < count && !inside; ++i) {
                        const PixelBox a = screenArea(p, rects[i]);
                        inside = x >= a.x0 && x <= a.x1 && y >= a.y0 && y <= a.y1;
                    }
                    outside += !inside;
                }
            destroy_bitmap(before);
            ASSERT_EQ(outside, 0) << "changed pixels outside the areas copied";
            int differing = 0;
            for (int y = 0; y < p.screenH; ++y)
                differing +=
                    std::memcmp(shown->line[y], whole->line[y],
                                static_cast<std::size_t>(p.screenW) * ((depth + 7) / 8)) != 0;
            ASSERT_EQ(differing, 0) << "rows";
        }
        destroy_bitmap(scratch);
        destroy_bitmap(last);
        destroy_bitmap(whole);
        destroy_bitmap(shown);
        destroy_bitmap(picture);
    }
}

// What changed in an area since the picture was last shown: the smallest box
// of the area holding every differing pixel, and those pixels noted as shown.
TEST_P(Depth, ChangedWithinAnAreaIsItsSmallestBox) {
    const int depth = GetParam();
    BITMAP* now = patternPicture(depth);
    BITMAP* before = create_bitmap_ex(depth, GAME_PICTURE_W, GAME_PICTURE_H);
    blit(now, before, 0, 0, 0, 0, GAME_PICTURE_W, GAME_PICTURE_H);
    // A pixel changed: one bit of it flipped.
    auto change = [&](int x, int y) { putpixel(now, x, y, getpixel(now, x, y) ^ 1); };
    auto same = [](const PixelBox& a, const PixelBox& b) {
        return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
    };
    const PixelBox area{64, 32, 127, 95};
    EXPECT_TRUE(changedWithin(now, before, area).empty());
    change(70, 40);
    change(100, 90);
    change(130, 50); // outside the area: not its business
    EXPECT_TRUE(same(changedWithin(now, before, area), PixelBox{70, 40, 100, 90}));
    EXPECT_TRUE(changedWithin(now, before, area).empty()); // noted as shown
    EXPECT_TRUE(
        same(changedWithin(now, before, PixelBox{0, 0, 799, 599}), PixelBox{130, 50, 130, 50}));
    // Corners and the picture's edge.
    change(799, 599);
    change(0, 0);
    EXPECT_TRUE(
        same(changedWithin(now, before, PixelBox{-5, -5, 900, 700}), PixelBox{0, 0, 799, 599}));
    destroy_bitmap(before);
    destroy_bitmap(now);
}

INSTANTIATE_TEST_SUITE_P(ScaledDisplay, Depth, ::testing::Values(8, 15, 16, 24, 32));
