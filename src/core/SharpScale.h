#pragma once
// Scaling the game's picture by any factor with sharp pixels. Each game pixel
// becomes a block of screen pixels of its own colour; a screen pixel that a
// seam between two game pixels runs through shows the two colours mixed by
// how much of it each covers, so the blending is at most one screen pixel
// wide and every game pixel keeps its colour over the rest of its area. A
// whole factor has no seam inside a screen pixel: each game pixel is copied
// k x k times, exactly. (Shrinking, on a screen smaller than the picture,
// takes the nearest game pixel.)
//
// Pixels are 32 bits; each of the four bytes is mixed on its own, so any byte
// order works.
#include <cstdint>
#include <vector>

// One axis: for each screen pixel, the game pixel it starts in and how much
// (out of 256) of the next one it shows.
struct ScaleAxis {
    std::vector<std::uint16_t> source;
    std::vector<std::uint16_t> weight; // 0: the source pixel alone

    void plan(int from, int to);
    // Whether the first screen pixel showing each game pixel shows it alone.
    bool keepsEveryPixel(int from) const;
    int size() const { return static_cast<int>(source.size()); }
};

// The mix of p and q with q weighing w out of 256, byte by byte.
inline std::uint32_t mixPixels(std::uint32_t p, std::uint32_t q, std::uint32_t w) {
    const std::uint32_t v = 256 - w;
    const std::uint32_t lo = ((p & 0x00FF00FFu) * v + (q & 0x00FF00FFu) * w) >> 8;
    const std::uint32_t hi = ((p >> 8 & 0x00FF00FFu) * v + (q >> 8 & 0x00FF00FFu) * w) >> 8;
    return (lo & 0x00FF00FFu) | (hi & 0x00FF00FFu) << 8;
}

// mixPixels(p, q, 128): each byte the halved sum of the two, rounded down.
inline std::uint32_t halfwayPixel(std::uint32_t p, std::uint32_t q) {
    return (p & q) + ((p ^ q) >> 1 & 0x7F7F7F7Fu);
}

// out[i] = mixPixels(a[i], b[i], w) for n pixels (four at a time where the
// processor can).
void mixRows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t w, std::uint32_t* out,
             int n);

class SharpScaler {
  public:
    // Prepares for a picture of fromW x fromH shown as toW x toH (no
    // allocation afterwards while the sizes stay).
    void plan(int fromW, int fromH, int toW, int toH);
    int toWidth() const { return columns_.size(); }
    // Whether every game pixel is shown unmixed at the first screen pixel that
    // shows it, across and down: true at 1.5x and at every factor of 2 or
    // more; not at factors like 1.28, where some game pixel is no wider than
    // the two seams around it (the display then takes the nearest pixel).
    bool keepsEveryPixel() const { return keepsEveryPixel_; }
    int toHeight() const { return rows_.size(); }

    // The screen rows [first, end) that show anything of picture rows [y0, y1).
    void rowsShowing(int y0, int y1, int& first, int& end) const;

    // Scales what picture rows [y0, y1) show: for every screen row r among
    // them, row(r, pixels) is called with its toWidth() pixels. sourceRows[y]
    // is picture row y (all rows may be read: a seam row mixes in its
    // neighbour).
    template <typename RowSink>
    void scale(const std::uint32_t* const* sourceRows, int y0, int y1, RowSink&& row) {
        int first = 0, end = 0;
        rowsShowing(y0, y1, first, end);
        cached_[0] = cached_[1] = -1; // the picture may have changed since
        for (int r = first; r < end; ++r) {
            const int a = rows_.source[r];
            const std::uint32_t w = rows_.weight[r];
            const std::uint32_t* upper = scaledRow(sourceRows, a, -1);
            if (w == 0) {
                row(r, upper);
                continue;
            }
            const std::uint32_t* lower = scaledRow(sourceRows, a + 1, a);
            mixRows(upper, lower, w, mixed_.data(), toWidth());
            row(r, mixed_.data());
        }
    }

    // The screen columns [first, end) that show anything of picture columns
    // [x0, x1).
    void columnsShowing(int x0, int x1, int& first, int& end) const;

    // Scales what the picture's area [x0, x1) x [y0, y1) shows into the
    // target: every screen pixel that shows anything of it (a seam pixel
    // mixes in the pixel beside the area), each the very pixel scale() makes
    // there. targetRows[r] is screen row r from its column 0; the other
    // pixels of the target are left as they are.
    void scaleArea(const std::uint32_t* const* sourceRows, int x0, int x1, int y0, int y1,
                   std::uint32_t* const* targetRows);

  private:
    // Screen columns [c0, c1) of a picture row, from out[0].
    void scaledSpan(const std::uint32_t* in, int c0, int c1, std::uint32_t* out);
    // Picture row y scaled across, kept for the next screen rows (the row
    // keep stays kept).
    const std::uint32_t* scaledRow(const std::uint32_t* const* sourceRows, int y, int keep);

    bool keepsEveryPixel_ = true;
    // Growing across, the screen columns of game column x are plain_[x]
    // copies of it, then, when seam_[x] > 0, one mixing in x + 1 by that
    // weight: a row is widened game pixel by game pixel, without a test per
    // screen pixel.
    bool growing_ = false;
    std::vector<std::uint16_t> plain_;
    std::vector<std::uint16_t> seam_;
    std::vector<std::uint16_t> nextSource_;    // per screen column: the game pixel it mixes in
    std::vector<std::uint16_t> columnWeights_; // per screen column: its weight, four times
    std::vector<std::uint16_t> seamWeights_;   // seam_ four times over, one per byte
    std::vector<std::uint32_t> seamMixed_;     // a row's game pixels mixed at their seams
    bool seams_ = false;                       // whether any column is a seam
    // Whether the columns go three for every two game pixels, the middle one
    // half of each (1.5x): such a span needs no column table.
    bool threeForTwo_ = false;
    ScaleAxis columns_;
    ScaleAxis rows_;
    int fromW_ = 0;
    int fromH_ = 0;
    std::vector<std::uint32_t> cache_[2];
    int cached_[2] = {-1, -1};
    std::vector<std::uint32_t> mixed_;
};
