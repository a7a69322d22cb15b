/*
 * Tracks changes in two grids, a coarse one for painting and a finer one for showing, each joined
 * with the last frame's so that places a piece has left are covered too. beginMeasure and the
 * measuring pass fill them, beginPaint picks rectangles or the whole picture, and finish hands
 * them on as the last frame's. The shared mode_ steers every piece's loop in between.
 */
#include "shell/MatchRepaint.h"

#include <allegro.h>

bool MatchRepaint::Piece::next() {
    switch (owner_.mode_) {
    case Mode::All:
        return index_++ == 0;
    // Returns false after marking, so the caller's loop body draws nothing in this pass.
    case Mode::Measure:
        if (moving_)
            owner_.mark(box_);
        return false;
    case Mode::Changed:
        while (index_ < owner_.rectCount_) {
            const PixelBox& r = owner_.rects_[index_++];
            if (r.overlaps(box_)) {
                set_clip_rect(target_, r.x0, r.y0, r.x1, r.y1);
                return true;
            }
        }
        return false;
    }
    return false;
}

void MatchRepaint::mark(const PixelBox& box) {
    current_.mark(box);
    shownCurrent_.mark(box);
}

void MatchRepaint::beginMeasure(const Arena& arena) {
    current_.clear();
    shownCurrent_.clear();
    // A cell whose tile or mirroring changed (rock worn down) is drawn again.
    for (int row = 0; row < ARENA_ROWS; ++row)
        for (int column = 0; column < ARENA_COLUMNS; ++column) {
            const std::int32_t tile = arena.tileAt(row, column);
            const bool mirrored = arena.isMirrored(row, column);
            if (tile != tiles_[row][column] || mirrored != mirrored_[row][column])
                mark(PixelBox{column * CELL_SIZE, row * CELL_SIZE,
                              column * CELL_SIZE + CELL_SIZE - 1, row * CELL_SIZE + CELL_SIZE - 1});
            tiles_[row][column] = tile;
            mirrored_[row][column] = mirrored;
        }
    mode_ = Mode::Measure;
}

bool MatchRepaint::beginPaint(const BITMAP* target) {
    RepaintGrid changed = current_;
    changed.add(last_);
    rectCount_ = changed.rects(rects_);
    // 48 rectangles are still painted one by one; 49 make the frame whole.
    const bool whole = !valid_ || !target || target->w != GAME_PICTURE_W ||
                       target->h != GAME_PICTURE_H || rectCount_ > MOST_RECTS;
    mode_ = whole ? Mode::All : Mode::Changed;
    whole_ = whole;
    return whole;
}

void MatchRepaint::finish(BITMAP* target) {
    // Piece::next leaves the clip at its last rectangle, which would cut off later drawing.
    if (target)
        set_clip_rect(target, 0, 0, target->w - 1, target->h - 1);
    fine_ = false;
    if (!whole_) {
        PresentGrid shown = shownCurrent_;
        shown.add(shownLast_);
        shownCount_ = shown.rects(shown_);
        fine_ = shownCount_ <= MOST_SHOWN;
    }
    // Takes this frame's boxes alone, not the joined grid, or old places would pile up frame after
    // frame.
    last_ = current_;
    shownLast_ = shownCurrent_;
    valid_ = target != nullptr;
    mode_ = Mode::All;
}
