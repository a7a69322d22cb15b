/*
 * Turns the tuning values into bytes and back by walking TUNING_KEYS, so that writing, reading,
 * counting and comparing share one order and one choice of values. The overloads on raw buffers
 * wrap them in a ByteWriter or ByteReader and pass on to the stream overloads, which do the work.
 * Both ends must name the same set, since the bytes carry neither keys nor a count.
 */
#include "config/TuningCodec.h"

#include <cstring>

namespace {

bool inSet(const TuningKey& k, TuningSet set) {
    return set == TuningSet::Every || k.matchValue;
}

std::size_t width(const TuningKey& k) {
    return k.kind == TuningKind::Bool ? 1 : 4;
}

// The value's bits widened to 32: a flag becomes 0 or 1, and a float's pattern is copied with
// memcpy, so 20.0f gives 0x41A00000 and nothing is rounded.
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
    ByteWriter w(out, TUNING_MAX_BYTES);
    encodeTuning(c, set, w);
    return w.size();
}

void encodeTuning(const Constants& c, TuningSet set, ByteWriter& out) {
    for (const TuningKey& k : TUNING_KEYS) {
        if (!inSet(k, set))
            continue;
        const std::uint32_t bits = bitsOf(c, k);
        if (k.kind == TuningKind::Bool)
            out.u8(static_cast<std::uint8_t>(bits));
        else
            out.u32(bits);
    }
}

TuningDecode decodeTuning(const std::uint8_t* in, std::size_t size, TuningSet set, Constants& c) {
    ByteReader r(in, size);
    return decodeTuning(r, set, c);
}

// Values are stored as they are read, so after a fault c already holds those that came before it.
// Numbers get no range check here.
TuningDecode decodeTuning(ByteReader& in, TuningSet set, Constants& c) {
    TuningDecode result;
    for (const TuningKey& k : TUNING_KEYS) {
        if (!inSet(k, set))
            continue;
        // Taken before the read moves the reader on, so that a bad flag is reported at its own
        // byte.
        const std::size_t at = in.at();
        const std::uint32_t bits =
            k.kind == TuningKind::Bool ? in.u8("the tuning") : in.u32("the tuning");
        if (in.failed()) {
            result.status = TuningDecode::Short;
            result.at = in.faultAt();
            return result;
        }
        switch (k.kind) {
        case TuningKind::Bool:
            if (bits > 1) {
                result.status = TuningDecode::BadFlag;
                result.at = at;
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
    }
    return result;
}

// Compares bits, not numbers: 0.0f and -0.0f differ, while two NaNs of the same pattern count as
// equal.
bool sameTuning(const Constants& a, const Constants& b, TuningSet set) {
    for (const TuningKey& k : TUNING_KEYS)
        if (inSet(k, set) && bitsOf(a, k) != bitsOf(b, k))
            return false;
    return true;
}
