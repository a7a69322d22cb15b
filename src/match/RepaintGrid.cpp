/*
 * Turns pixel boxes into marked blocks and the marked blocks into a list of disjoint rectangles.
 * Marks only accumulate through mark, markAll and add until clear drops them, so a grid reused for
 * a new frame has to be cleared first. Reading it with any or rects leaves the marks as they are.
 */
#include "match/RepaintGrid.h"

#include <algorithm>
#include <cmath>

// The sign of radius is ignored. Radius 2.1 with margin 1 gives r = 4, a box 9 pixels wide.
PixelBox boxAround(int x, int y, float radius, int margin) {
    const int r = static_cast<int>(std::ceil(std::fabs(radius))) + margin;
    return PixelBox{x - r, y - r, x + r, y + r};
}

template <int Block> void BlockGrid<Block>::clear() {
    for (auto& row : blocks_)
        std::fill(std::begin(row), std::end(row), false);
}

template <int Block> void BlockGrid<Block>::markAll() {
    for (auto& row : blocks_)
        std::fill(std::begin(row), std::end(row), true);
}

template <int Block> void BlockGrid<Block>::mark(const PixelBox& box) {
    // Boxes wholly outside must go before the clamping below: division truncates toward zero, so
    // x1 = -5 would give column 0 and mark it.
    if (box.empty() || box.x1 < 0 || box.y1 < 0 || box.x0 >= GAME_PICTURE_W ||
        box.y0 >= GAME_PICTURE_H)
        return;
    const int c0 = std::max(box.x0, 0) / BLOCK;
    const int c1 = std::min(box.x1, GAME_PICTURE_W - 1) / BLOCK;
    const int r0 = std::max(box.y0, 0) / BLOCK;
    const int r1 = std::min(box.y1, GAME_PICTURE_H - 1) / BLOCK;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            blocks_[r][c] = true;
}

template <int Block> void BlockGrid<Block>::add(const BlockGrid& other) {
    for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < COLUMNS; ++c)
            blocks_[r][c] = blocks_[r][c] || other.blocks_[r][c];
}

template <int Block> bool BlockGrid<Block>::any() const {
    for (const auto& row : blocks_)
        for (bool b : row)
            if (b)
                return true;
    return false;
}

template <int Block> int BlockGrid<Block>::rects(PixelBox* out) const {
    // Block rectangles first (columns and rows), each run grown downward while
    // the next row has a marked run over exactly the same columns.
    int count = 0;
    // Blocks already covered by a rectangle; skipping them keeps the output disjoint and its count
    // within MAX_RECTS.
    bool taken[ROWS][COLUMNS] = {};
    for (int r = 0; r < ROWS; ++r) {
        int c = 0;
        while (c < COLUMNS) {
            if (!blocks_[r][c] || taken[r][c]) {
                ++c;
                continue;
            }
            int end = c;
            while (end + 1 < COLUMNS && blocks_[r][end + 1] && !taken[r][end + 1])
                ++end;
            int bottom = r;
            while (bottom + 1 < ROWS) {
                const int next = bottom + 1;
                // A marked neighbour at either end means the run below is wider, so it is left
                // whole for a rectangle of its own.
                bool same = (c == 0 || !blocks_[next][c - 1]) &&
                            (end + 1 == COLUMNS || !blocks_[next][end + 1]);
                for (int k = c; same && k <= end; ++k)
                    same = blocks_[next][k] && !taken[next][k];
                if (!same)
                    break;
                bottom = next;
            }
            for (int rr = r; rr <= bottom; ++rr)
                for (int k = c; k <= end; ++k)
                    taken[rr][k] = true;
            // Corners are inclusive, hence the -1. With 32-pixel blocks the last row ends at 599,
            // not 607.
            out[count++] =
                PixelBox{c * BLOCK, r * BLOCK, std::min((end + 1) * BLOCK, GAME_PICTURE_W) - 1,
                         std::min((bottom + 1) * BLOCK, GAME_PICTURE_H) - 1};
            c = end + 1;
        }
    }
    return count;
}

// The member bodies are visible only here, so another block size needs its own line to link.
template class BlockGrid<32>;
template class BlockGrid<8>;
