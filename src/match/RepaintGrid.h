#pragma once
// Which parts of the 800x600 match picture have to be drawn again. The picture
// is cut into 32x32 blocks; the boxes of the things that moved (where they were
// in the last frame and where they are now) mark blocks, and the marked blocks
// are merged into a few rectangles to draw. The same boxes on a grid of 8x8
// blocks give the rectangles to show: what a frame changes lies in them, and
// they cover far less of the picture than the rectangles drawn.
#include "core/DisplayLayout.h"

// A pixel rectangle, both corners included.
struct PixelBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = -1;
    int y1 = -1;
    bool empty() const { return x1 < x0 || y1 < y0; }
    bool overlaps(const PixelBox& o) const {
        return !empty() && !o.empty() && x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1;
    }
};

// A box of radius r (rounded up) plus margin around the point (x, y).
PixelBox boxAround(int x, int y, float radius, int margin);

template <int Block> class BlockGrid {
  public:
    static constexpr int BLOCK = Block;
    static constexpr int COLUMNS = (GAME_PICTURE_W + BLOCK - 1) / BLOCK;
    static constexpr int ROWS = (GAME_PICTURE_H + BLOCK - 1) / BLOCK;
    // Enough for any pattern of marked blocks.
    static constexpr int MAX_RECTS = COLUMNS * ROWS;

    void clear();
    void markAll();
    // Marks every block the box touches; the part outside the picture is ignored.
    void mark(const PixelBox& box);
    // Marks every block marked in other.
    void add(const BlockGrid& other);
    bool marked(int column, int row) const { return blocks_[row][column]; }
    bool any() const;

    // The marked blocks as rectangles in the picture (the last row and column
    // cut at its edge): each marked pixel lies in exactly one of them, no
    // unmarked block in any. Runs of blocks in a row are joined, and a run
    // with the same columns in the rows below grows downward. Returns the
    // count written to out (room for MAX_RECTS).
    int rects(PixelBox* out) const;

  private:
    bool blocks_[ROWS][COLUMNS] = {};
};

// The blocks drawn again.
using RepaintGrid = BlockGrid<32>;
// The blocks shown again.
using PresentGrid = BlockGrid<8>;
