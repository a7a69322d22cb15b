/*
 * Packs tuning values into bytes, unpacks them and compares them, each by a walk over TUNING_KEYS
 * with the same set filter and widths. The bytes carry no keys, count or version, so both sides
 * must use the same table order and the same set.
 */
#include "config/TuningCodec.h"

#include <cstring>

namespace {

bool inSet(const TuningKey& k, TuningSet set) {
    return set == TuningSet::Every || k.matchValue;
}

// The whole table takes 2 flags + 19 * 4 = 78 bytes, the match set 18 * 4 = 72.
std::size_t width(const TuningKey& k) {
    return k.kind == TuningKind::Bool ? 1 : 4;
}

std::uint32_t bitsOf(const Constants& c, const TuningKey& k) {
    switch (k.kind) {
    case TuningKind::Bool:
        return c.*k.boolField ? 1u : 0u;
    case TuningKind::Int:
        return static_cast<std::uint32_t>(c.*k.intField);
    case TuningKind::Float: {
        std::uint32_t bits;
        const float v = c.*k.floatField;
        std::memcpy(&bits, &v, sizeof bits);
        return bits;
    }
    }
    return 0;
}

} // namespace

std::size_t tuningByteCount(TuningSet set) {
    std::size_t n = 0;
    for (const TuningKey& k : TUNING_KEYS)
        if (inSet(k, set))
            n += width(k);
    return n;
}

std::size_t encodeTuning(const Constants& c, TuningSet set, std::uint8_t* out) {
    std::size_t n = 0;
    for (const TuningKey& k : TUNING_KEYS) {
        if (!inSet(k, set))
            continue;
        const std::uint32_t bits = bitsOf(c, k);
        // Shifting makes the layout independent of the machine's byte order: 300 becomes 44, 1, 0,
        // 0.
        for (std::size_t i = 0; i < width(k); ++i)
            out[n++] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    return n;
}

TuningDecode decodeTuning(const std::uint8_t* in, std::size_t size, TuningSet set, Constants& c) {
    TuningDecode result;
    std::size_t n = 0;
    for (const TuningKey& k : TUNING_KEYS) {
        if (!inSet(k, set))
            continue;
        // n grows only after this check has passed, so it never exceeds size and the subtraction
        // cannot wrap. Values decoded before a fault stay in c.
        if (size - n < width(k)) {
            result.status = TuningDecode::Short;
            result.at = size;
            return result;
        }
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < width(k); ++i)
            bits |= static_cast<std::uint32_t>(in[n + i]) << (8 * i);
        switch (k.kind) {
        case TuningKind::Bool:
            if (bits > 1) {
                result.status = TuningDecode::BadFlag;
                result.at = n;
                return result;
            }
            c.*k.boolField = bits == 1;
            break;
        case TuningKind::Int:
            c.*k.intField = static_cast<std::int32_t>(bits);
            break;
        case TuningKind::Float: {
            float v;
            std::memcpy(&v, &bits, sizeof v);
            c.*k.floatField = v;
            break;
        }
        }
        n += width(k);
    }
    return result;
}

// Compares bits, not numbers: 0.0 and -0.0 differ, and a NaN matches one with the same bits.
bool sameTuning(const Constants& a, const Constants& b, TuningSet set) {
    for (const TuningKey& k : TUNING_KEYS)
        if (inSet(k, set) && bitsOf(a, k) != bitsOf(b, k))
            return false;
    return true;
}
