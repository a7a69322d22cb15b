#include "core/SharpScale.h"

void ScaleAxis::plan(int from, int to) {
    source.assign(static_cast<std::size_t>(to > 0 ? to : 0), 0);
    weight.assign(source.size(), 0);
    if (from <= 0 || to <= 0)
        return;
    const long long n = from, m = to;
    for (long long c = 0; c < m; ++c) {
        // Screen pixel c covers game pixels [c * n / m, (c + 1) * n / m).
        const long long a = c * n / m;
        source[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(a);
        if (m < n || (c + 1) * n <= (a + 1) * m || a + 1 >= n)
            continue; // shrinking (nearest), or wholly inside game pixel a
        // The share past the seam, in screen pixels (m * the game length
        // (c + 1) * n / m - (a + 1), over one screen pixel n / m), rounded.
        const long long past = (c + 1) * n - (a + 1) * m;
        weight[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>((past * 256 + n / 2) / n);
    }
}

bool ScaleAxis::keepsEveryPixel(int from) const {
    const long long n = from, m = size();
    for (long long c = 0; c < n && m > 0; ++c) {
        const long long k = (c * m + n - 1) / n; // the first screen pixel at or after c's start
        if (k >= m || source[static_cast<std::size_t>(k)] != c ||
            weight[static_cast<std::size_t>(k)] != 0)
            return false;
    }
    return true;
}

void SharpScaler::plan(int fromW, int fromH, int toW, int toH) {
    if (fromW == fromW_ && fromH == fromH_ && toW == toWidth() && toH == toHeight())
        return;
    fromW_ = fromW;
    fromH_ = fromH;
    columns_.plan(fromW, toW);
    rows_.plan(fromH, toH);
    keepsEveryPixel_ = columns_.keepsEveryPixel(fromW) && rows_.keepsEveryPixel(fromH);
    for (auto& c : cache_)
        c.assign(static_cast<std::size_t>(columns_.size()), 0);
    mixed_.assign(static_cast<std::size_t>(columns_.size()), 0);
    cached_[0] = cached_[1] = -1;
}

void SharpScaler::rowsShowing(int y0, int y1, int& first, int& end) const {
    if (y0 < 0)
        y0 = 0;
    if (y1 > fromH_)
        y1 = fromH_;
    first = end = 0;
    if (y0 >= y1 || fromH_ <= 0)
        return;
    const long long n = fromH_, m = toHeight();
    first = static_cast<int>(y0 * m / n);
    end = static_cast<int>((y1 * m + n - 1) / n);
    if (end > m)
        end = static_cast<int>(m);
}

const std::uint32_t* SharpScaler::scaledRow(const std::uint32_t* const* sourceRows, int y,
                                            int keep) {
    for (int i = 0; i < 2; ++i)
        if (cached_[i] == y)
            return cache_[i].data();
    // The rows are asked for top to bottom: the one above goes, unless it is
    // the row still in use.
    int slot = cached_[0] <= cached_[1] ? 0 : 1;
    if (cached_[slot] == keep && keep >= 0)
        slot ^= 1;
    cached_[slot] = y;
    std::uint32_t* out = cache_[slot].data();
    const std::uint32_t* in = sourceRows[y];
    const int n = columns_.size();
    const std::uint16_t* source = columns_.source.data();
    const std::uint16_t* weight = columns_.weight.data();
    for (int i = 0; i < n; ++i) {
        const std::uint32_t p = in[source[i]];
        out[i] = weight[i] == 0 ? p : mixPixels(p, in[source[i] + 1], weight[i]);
    }
    return out;
}
