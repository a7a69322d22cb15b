#pragma once
// The tuning values as bytes, written once for the replays and the network's
// start message and driven by the tuning key table (TUNING_KEYS): the values
// in the table's order, a flag as one byte (0 or 1), a whole number and a
// float as four bytes, low byte first (a float's IEEE bits).
#include "config/Constants.h"
#include "core/ByteCodec.h"

#include <cstddef>
#include <cstdint>

// Which values: every one (a replay keeps the file's 21), or only those the
// match reads (the start message: each computer keeps its own screen and
// speaker settings).
enum class TuningSet : std::uint8_t { Every, Match };

// The most bytes the values take.
constexpr std::size_t TUNING_MAX_BYTES = CONSTANT_COUNT * 4;

// The bytes the set takes.
std::size_t tuningByteCount(TuningSet set);

// Writes the set's values into out (room for tuningByteCount); returns the count.
std::size_t encodeTuning(const Constants& c, TuningSet set, std::uint8_t* out);
// The same onto a writer, between the fields of a larger format.
void encodeTuning(const Constants& c, TuningSet set, ByteWriter& out);

struct TuningDecode {
    enum Status { Ok, Short, BadFlag };
    Status status = Ok;
    // Short: where the bytes ran out; BadFlag: the flag that is not 0 or 1.
    std::size_t at = 0;
};
// Reads the set's values from at most `size` bytes, in order; values outside
// the set keep what they were. Stops at the first fault: a value that does
// not fit in the bytes left, or a flag other than 0 or 1.
TuningDecode decodeTuning(const std::uint8_t* in, std::size_t size, TuningSet set, Constants& c);
// The same from a reader (`at` then counts from the reader's start): a value
// cut short leaves the reader short; after a bad flag the caller decides.
TuningDecode decodeTuning(ByteReader& in, TuningSet set, Constants& c);

// Whether two tunings hold the same bits in every value of the set.
bool sameTuning(const Constants& a, const Constants& b, TuningSet set);
