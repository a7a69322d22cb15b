// The blocks of the match picture to draw again, and their rectangles.
#include "match/RepaintGrid.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

template <typename Grid> std::vector<PixelBox> rectsOf(const Grid& grid) {
    std::vector<PixelBox> out(Grid::MAX_RECTS);
    out.resize(static_cast<std::size_t>(grid.rects(out.data())));
    return out;
}

bool sameBox(const PixelBox& a, const PixelBox& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// Every pixel of a marked block lies in exactly one rectangle, every other
// pixel in none; checked at each block's corners, which is enough because
// rectangles are made of whole blocks (cut at the picture's edge).
template <typename Grid>
void expectExactCover(const Grid& grid, const std::vector<PixelBox>& rects) {
    for (int r = 0; r < Grid::ROWS; ++r)
        for (int c = 0; c < Grid::COLUMNS; ++c) {
            const int x0 = c * Grid::BLOCK;
            const int y0 = r * Grid::BLOCK;
            const int x1 = std::min(x0 + Grid::BLOCK, GAME_PICTURE_W) - 1;
            const int y1 = std::min(y0 + Grid::BLOCK, GAME_PICTURE_H) - 1;
            for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}) {
                int inside = 0;
                for (const PixelBox& b : rects)
                    inside += b.overlaps(PixelBox{x, y, x, y});
                ASSERT_EQ(inside, grid.marked(c, r) ? 1 : 0) << "pixel " << x << "," << y;
            }
        }
    for (const PixelBox& b : rects) {
        ASSERT_GE(b.x0, 0);
        ASSERT_GE(b.y0, 0);
        ASSERT_LT(b.x1, GAME_PICTURE_W);
        ASSERT_LT(b.y1, GAME_PICTURE_H);
    }
}

} // namespace

TEST(RepaintGrid, BoxesBecomeBlockRectangles) {
    struct Case {
        const char* what;
        std::vector<PixelBox> marks;
        std::vector<PixelBox> expected;
    };
    const Case cases[] = {
        {"nothing marked", {}, {}},
        {"inside one block", {{40, 40, 50, 50}}, {{32, 32, 63, 63}}},
        {"across a block corner", {{60, 60, 70, 70}}, {{32, 32, 95, 95}}},
        {"one pixel on a block's last column", {{63, 0, 63, 0}}, {{32, 0, 63, 31}}},
        {"partly off the top left", {{-20, -20, 5, 5}}, {{0, 0, 31, 31}}},
        {"the bottom row is cut at the picture's edge",
         {{790, 590, 900, 700}},
         {{768, 576, 799, 599}}},
        {"wholly outside", {{-50, 10, -1, 20}, {10, 600, 20, 610}}, {}},
        {"an empty box marks nothing", {{10, 10, 5, 5}}, {}},
        {"two apart", {{0, 0, 1, 1}, {100, 0, 101, 1}}, {{0, 0, 31, 31}, {96, 0, 127, 31}}},
        // Row 0 has columns 0-1, row 1 columns 0-2: the second row's run is
        // wider, so it is a rectangle of its own.
        {"an L", {{0, 0, 63, 31}, {0, 32, 95, 63}}, {{0, 0, 63, 31}, {0, 32, 95, 63}}},
        {"a column grows downward", {{0, 0, 10, 100}}, {{0, 0, 31, 127}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RepaintGrid grid;
        for (const PixelBox& b : c.marks)
            grid.mark(b);
        const std::vector<PixelBox> got = rectsOf(grid);
        EXPECT_EQ(grid.any(), !c.expected.empty());
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(sameBox(got[i], c.expected[i]))
                << i << ": " << got[i].x0 << "," << got[i].y0 << " " << got[i].x1 << ","
                << got[i].y1;
        expectExactCover(grid, got);
    }
}

TEST(RepaintGrid, WholePictureAndClearing) {
    RepaintGrid grid;
    grid.markAll();
    std::vector<PixelBox> got = rectsOf(grid);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(sameBox(got[0], {0, 0, GAME_PICTURE_W - 1, GAME_PICTURE_H - 1}));
    grid.clear();
    EXPECT_FALSE(grid.any());
    EXPECT_TRUE(rectsOf(grid).empty());
}

TEST(RepaintGrid, AddJoinsTwoFramesMarks) {
    RepaintGrid last, now;
    last.mark({10, 10, 12, 12});
    now.mark({500, 300, 502, 302});
    now.add(last);
    EXPECT_TRUE(now.marked(0, 0));
    EXPECT_TRUE(now.marked(15, 9));
    EXPECT_FALSE(now.marked(1, 0));
}

// Random scatters of boxes, as smoke and shots make them: the rectangles
// always cover the marked blocks exactly once.
// On the grid drawn and on the finer one shown; what the finer marks lies
// in what the coarser marks for the same boxes.
TEST(RepaintGrid, AnyScatterIsCoveredExactlyOnce) {
    std::mt19937 random(20261214u);
    for (int round = 0; round < 300; ++round) {
        RepaintGrid grid;
        PresentGrid fine;
        const int boxes = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < boxes; ++i) {
            const int x = static_cast<int>(random() % 900) - 50;
            const int y = static_cast<int>(random() % 700) - 50;
            const PixelBox box{x, y, x + static_cast<int>(random() % 120),
                               y + static_cast<int>(random() % 120)};
            grid.mark(box);
            fine.mark(box);
        }
        expectExactCover(grid, rectsOf(grid));
        const std::vector<PixelBox> shown = rectsOf(fine);
        expectExactCover(fine, shown);
        for (const PixelBox& b : shown)
            for (const auto& [x, y] : {std::pair{b.x0, b.y0}, {b.x1, b.y1}})
                ASSERT_TRUE(grid.marked(x / RepaintGrid::BLOCK, y / RepaintGrid::BLOCK));
    }
}

TEST(RepaintGrid, BoxAroundAPoint) {
    const PixelBox b = boxAround(100, 50, 3.2f, 2);
    EXPECT_TRUE(sameBox(b, {94, 44, 106, 56}));
    EXPECT_TRUE(sameBox(boxAround(0, 0, -4.0f, 1), {-5, -5, 5, 5}));
}
