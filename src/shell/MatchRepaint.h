#pragma once
// Drawing a match frame again only where it changed. drawMatchFrame composes
// each frame twice with the same drawing code: first noting the box of every
// piece that moves (and the arena cells that changed since the last frame),
// then drawing each piece clipped to the rectangles where this frame or the
// last one has a moving piece. Elsewhere the back buffer still holds the last
// frame, which is the same there. What goes to the screen are the finer
// rectangles of the same boxes (PresentGrid): all a frame changes lies in them.
// Every other drawing (menus, replays, clips) draws whole pictures (mode All).
#include "arena/Arena.h"
#include "match/RepaintGrid.h"

#include <cstdint>

struct BITMAP;

class MatchRepaint {
  public:
    enum class Mode { All, Measure, Changed };

    // The pieces of one frame that one drawing call makes: walks the clip
    // rectangles it is to be drawn in.
    //     for (auto p = repaint.piece(target, box, true); p.next();) draw...
    class Piece {
      public:
        // Whether to draw (once more); in mode Changed the target's clip
        // rectangle is set to the next rectangle the box overlaps.
        bool next();

      private:
        friend class MatchRepaint;
        Piece(MatchRepaint& owner, BITMAP* target, const PixelBox& box, bool moving)
            : owner_(owner), target_(target), box_(box), moving_(moving) {}
        MatchRepaint& owner_;
        BITMAP* target_;
        PixelBox box_;
        bool moving_;
        int index_ = 0;
    };

    // A piece in box; moving pieces mark the picture in mode Measure, still
    // ones (the background, the tiles, the panels' frames) do not.
    Piece piece(BITMAP* target, const PixelBox& box, bool moving) {
        return Piece(*this, target, box, moving);
    }
    Mode mode() const { return mode_; }

    // The back buffer no longer holds the last match frame: another screen or
    // a message drew on it, or a match starts. The next frame is drawn whole.
    void invalidate() { valid_ = false; }

    // A frame: beginMeasure, the measuring pass, beginPaint, the drawing pass,
    // finish. beginPaint returns whether the whole picture is drawn (the first
    // frame, or too much moved for rectangles to pay); otherwise rects() are
    // drawn, and only those need to reach the screen.
    void beginMeasure(const Arena& arena);
    bool beginPaint(const BITMAP* target);
    void finish(BITMAP* target);
    // The last frame: drawn whole, or these rectangles of it.
    bool wasWhole() const { return whole_; }
    int rectCount() const { return rectCount_; }
    const PixelBox& rect(int i) const { return rects_[i]; }
    const PixelBox* rects() const { return rects_; }
    // The rectangles of the last frame to show (when not whole): those of the
    // finer grid, or the ones drawn when the finer would be too many.
    int shownCount() const { return fine_ ? shownCount_ : rectCount_; }
    const PixelBox* shown() const { return fine_ ? shown_ : rects_; }

    // Beyond this many rectangles the frame is drawn whole.
    static constexpr int MOST_RECTS = 48;
    // Beyond this many finer rectangles the ones drawn are shown.
    static constexpr int MOST_SHOWN = 96;

  private:
    void mark(const PixelBox& box); // a moving piece's box, or a changed cell
    Mode mode_ = Mode::All;
    bool valid_ = false;
    RepaintGrid last_;      // the moving pieces of the last frame drawn
    RepaintGrid current_;   // those of this frame, and the cells that changed
    PresentGrid shownLast_; // the same on the finer grid
    PresentGrid shownCurrent_;
    PixelBox shown_[PresentGrid::MAX_RECTS];
    int shownCount_ = 0;
    bool fine_ = false;
    std::int32_t tiles_[ARENA_ROWS][ARENA_COLUMNS] = {};
    bool mirrored_[ARENA_ROWS][ARENA_COLUMNS] = {};
    PixelBox rects_[RepaintGrid::MAX_RECTS];
    int rectCount_ = 0;
    bool whole_ = true;
};
