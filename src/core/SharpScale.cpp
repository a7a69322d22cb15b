#include "core/SharpScale.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {
// Four pixels p mixed with four pixels q as mixPixels does, each byte widened
// to 16 bits (255 * 256 at most, so nothing carries); wLow holds the weights
// of q's first two pixels (each four times, one per byte), wHigh the last two.
__m128i mixFour(__m128i p, __m128i q, __m128i wLow, __m128i wHigh) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(256);
    const __m128i lo = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), _mm_sub_epi16(full, wLow)),
                      _mm_mullo_epi16(_mm_unpacklo_epi8(q, zero), wLow)),
        8);
    const __m128i hi = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), _mm_sub_epi16(full, wHigh)),
                      _mm_mullo_epi16(_mm_unpackhi_epi8(q, zero), wHigh)),
        8);
    return _mm_packus_epi16(lo, hi);
}

__m128i loadFour(const std::uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// halfwayPixel of four pixel pairs: the rounded-up average less the bit it
// rounded up by.
__m128i halfwayFour(__m128i p, __m128i q) {
    return _mm_sub_epi8(_mm_avg_epu8(p, q), _mm_and_si128(_mm_xor_si128(p, q), _mm_set1_epi8(1)));
}
} // namespace
#endif

namespace {
// Whether an axis shows every two game pixels on three screen pixels, the
// middle one mixing both halfway (a growth of exactly 1.5).
bool threeForTwo(const ScaleAxis& axis, int from) {
    if (from <= 0 || from % 2 != 0 || axis.size() != from / 2 * 3)
        return false;
    for (int c = 0; c < axis.size(); ++c) {
        const int k = c % 3;
        if (axis.source[static_cast<std::size_t>(c)] != c / 3 * 2 + (k == 2 ? 1 : 0) ||
            axis.weight[static_cast<std::size_t>(c)] != (k == 1 ? 128 : 0))
            return false;
    }
    return true;
}
} // namespace

void mixRows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t w, std::uint32_t* out,
             int n) {
    int i = 0;
    if (w == 128) { // halfway: no multiplication
#if defined(__SSE2__)
        for (; i + 4 <= n; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                             halfwayFour(loadFour(a + i), loadFour(b + i)));
#endif
        for (; i < n; ++i)
            out[i] = halfwayPixel(a[i], b[i]);
        return;
    }
#if defined(__SSE2__)
    const __m128i weight = _mm_set1_epi16(static_cast<short>(w));
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         mixFour(loadFour(a + i), loadFour(b + i), weight, weight));
#endif
    for (; i < n; ++i)
        out[i] = mixPixels(a[i], b[i], w);
}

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
    growing_ = toW >= fromW && fromW > 0;
    plain_.assign(static_cast<std::size_t>(growing_ ? fromW : 0), 0);
    seam_.assign(plain_.size(), 0);
    if (growing_)
        for (int c = 0; c < columns_.size(); ++c) {
            // A column mixing in the next game pixel is the last of its own.
            const std::size_t x = columns_.source[static_cast<std::size_t>(c)];
            const std::uint16_t w = columns_.weight[static_cast<std::size_t>(c)];
            if (w == 0)
                ++plain_[x];
            else
                seam_[x] = w;
        }
    // Per screen column: the pixel after the one it starts in (never past
    // the row), and its weight four times, one for each byte of a pixel.
    nextSource_.assign(columns_.source.size(), 0);
    columnWeights_.assign(columns_.source.size() * 4, 0);
    for (std::size_t c = 0; c < columns_.source.size(); ++c) {
        const int next = columns_.source[c] + 1;
        nextSource_[c] = static_cast<std::uint16_t>(next < fromW ? next : fromW - 1);
        for (int b = 0; b < 4; ++b)
            columnWeights_[c * 4 + b] = columns_.weight[c];
    }
    // Each seam weight four times, one for each byte of its pixel.
    seamWeights_.assign(seam_.size() * 4, 0);
    for (std::size_t x = 0; x < seam_.size(); ++x)
        for (int b = 0; b < 4; ++b)
            seamWeights_[x * 4 + b] = seam_[x];
    seamMixed_.assign(seam_.size(), 0);
    threeForTwo_ = threeForTwo(columns_, fromW);
    seams_ = false;
    for (const std::uint16_t w : seam_)
        seams_ = seams_ || w != 0;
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

void SharpScaler::columnsShowing(int x0, int x1, int& first, int& end) const {
    if (x0 < 0)
        x0 = 0;
    if (x1 > fromW_)
        x1 = fromW_;
    first = end = 0;
    if (x0 >= x1 || fromW_ <= 0)
        return;
    const long long n = fromW_, m = toWidth();
    if (m < n) { // shrinking: the nearest pixels, found whole
        end = static_cast<int>(m);
        return;
    }
    first = static_cast<int>(x0 * m / n);
    end = static_cast<int>((x1 * m + n - 1) / n);
    if (end > m)
        end = static_cast<int>(m);
}

void SharpScaler::scaledSpan(const std::uint32_t* in, int c0, int c1, std::uint32_t* out) {
    // Column by column: the pixel each starts in mixed with the next by the
    // column's weight (weight 0 gives the pixel itself, exactly), four
    // columns at a time where the processor can.
    const std::uint16_t* source = columns_.source.data();
    const std::uint16_t* next = nextSource_.data();
    const std::uint16_t* weight = columns_.weight.data();
    int c = c0;
    if (threeForTwo_) {
        // Game pixels p, q as p, halfway, q: the columns up to the first of
        // a three one by one, then three at a time, six at a time where the
        // processor can.
        for (; c < c1 && c % 3 != 0; ++c)
            *out++ = mixPixels(in[source[c]], in[next[c]], weight[c]);
        const std::uint32_t* from = in + c / 3 * 2;
#if defined(__SSE2__)
        // Four game pixels make six columns; each store writes one column
        // past its three, which the next store writes again.
        for (; c + 7 <= c1; c += 6, from += 4, out += 6) {
            const __m128i p = loadFour(from);
            const __m128i half = halfwayFour(p, _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 3, 0, 1)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi32(p, half));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3), _mm_unpackhi_epi32(p, half));
        }
#endif
        for (; c + 3 <= c1; c += 3, from += 2, out += 3) {
            out[0] = from[0];
            out[1] = halfwayPixel(from[0], from[1]);
            out[2] = from[1];
        }
        for (; c < c1; ++c)
            *out++ = mixPixels(in[source[c]], in[next[c]], weight[c]);
        return;
    }
#if defined(__SSE2__)
    const std::uint16_t* weights = columnWeights_.data() + static_cast<std::size_t>(c0) * 4;
    for (; c + 4 <= c1; c += 4, weights += 16, out += 4) {
        const __m128i p =
            _mm_set_epi32(static_cast<int>(in[source[c + 3]]), static_cast<int>(in[source[c + 2]]),
                          static_cast<int>(in[source[c + 1]]), static_cast<int>(in[source[c]]));
        const __m128i q =
            _mm_set_epi32(static_cast<int>(in[next[c + 3]]), static_cast<int>(in[next[c + 2]]),
                          static_cast<int>(in[next[c + 1]]), static_cast<int>(in[next[c]]));
        const __m128i wLow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights));
        const __m128i wHigh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), mixFour(p, q, wLow, wHigh));
    }
#endif
    for (; c < c1; ++c)
        *out++ = mixPixels(in[source[c]], in[next[c]], weight[c]);
}

void SharpScaler::scaleArea(const std::uint32_t* const* sourceRows, int x0, int x1, int y0, int y1,
                            std::uint32_t* const* targetRows) {
    int first = 0, end = 0, c0 = 0, c1 = 0;
    rowsShowing(y0, y1, first, end);
    columnsShowing(x0, x1, c0, c1);
    const int n = c1 - c0;
    if (n <= 0)
        return;
    // The last two picture rows scaled across the area, wherever they are
    // (a screen row of the target, or one of the two rows kept here), so a
    // row mixed from two others reuses what is already there.
    int knownRow[2] = {-1, -1};
    const std::uint32_t* known[2] = {nullptr, nullptr};
    int older = 0;
    auto find = [&](int y) -> const std::uint32_t* {
        return knownRow[0] == y ? known[0] : knownRow[1] == y ? known[1] : nullptr;
    };
    auto remember = [&](int y, const std::uint32_t* at) {
        knownRow[older] = y;
        known[older] = at;
        older ^= 1;
    };
    // One of the kept rows, not the one still wanted.
    auto keptRow = [&](const std::uint32_t* inUse) {
        std::uint32_t* row = cache_[0].data() == inUse ? cache_[1].data() : cache_[0].data();
        for (int i = 0; i < 2; ++i)
            if (known[i] == row)
                knownRow[i] = -1;
        return row;
    };
    for (int r = first; r < end; ++r) {
        const int a = rows_.source[r];
        const std::uint32_t w = rows_.weight[r];
        std::uint32_t* out = targetRows[r] + c0;
        if (w == 0) {
            if (const std::uint32_t* done = find(a))
                std::memcpy(out, done, static_cast<std::size_t>(n) * 4);
            else
                scaledSpan(sourceRows[a], c0, c1, out);
            remember(a, out);
            continue;
        }
        const std::uint32_t* upper = find(a);
        if (!upper) {
            std::uint32_t* row = keptRow(nullptr);
            scaledSpan(sourceRows[a], c0, c1, row);
            remember(a, row);
            upper = row;
        }
        const std::uint32_t* lower = find(a + 1);
        if (!lower) {
            std::uint32_t* row = keptRow(upper);
            scaledSpan(sourceRows[a + 1], c0, c1, row);
            remember(a + 1, row);
            lower = row;
        }
        mixRows(upper, lower, w, out, n);
    }
    cached_[0] = cached_[1] = -1; // the kept rows hold this area's spans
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
    if (growing_) {
        const std::uint16_t* plain = plain_.data();
        const std::uint16_t* seam = seam_.data();
        // Each game pixel mixed with the next by its seam's weight first
        // (four at a time where the processor can), then laid out.
        std::uint32_t* mixed = seamMixed_.data();
        int x = seams_ ? 0 : fromW_;
#if defined(__SSE2__)
        const std::uint16_t* weights = seamWeights_.data();
        for (; x + 5 <= fromW_; x += 4, weights += 16) { // reads up to in[x + 4]
            const __m128i wLow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights));
            const __m128i wHigh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(mixed + x),
                             mixFour(loadFour(in + x), loadFour(in + x + 1), wLow, wHigh));
        }
#endif
        for (; x < fromW_; ++x)
            mixed[x] = seam[x] == 0 ? in[x] : mixPixels(in[x], in[x + 1], seam[x]);
        for (x = 0; x < fromW_; ++x) {
            const std::uint32_t p = in[x];
            for (int k = plain[x]; k > 0; --k)
                *out++ = p;
            if (seam[x] != 0)
                *out++ = mixed[x];
        }
        return cache_[slot].data();
    }
    const int n = columns_.size();
    const std::uint16_t* source = columns_.source.data();
    const std::uint16_t* weight = columns_.weight.data();
    for (int i = 0; i < n; ++i) {
        const std::uint32_t p = in[source[i]];
        out[i] = weight[i] == 0 ? p : mixPixels(p, in[source[i] + 1], weight[i]);
    }
    return out;
}
