// The byte codec every file and message format is written with: each field's
// bytes in both orders, the round trip, and what a reader does when the data
// runs out, a number is too long or a text is written two ways.
#include "core/ByteCodec.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs the callback on a writer over an empty vector and returns the bytes it produced. Checking
// size() here means each use of this helper also proves that the writer's own count agrees with
// what reached the vector.
Bytes written(ByteOrder order, const std::function<void(ByteWriter&)>& write) {
    Bytes out;
    ByteWriter w(out, order);
    write(w);
    EXPECT_EQ(w.size(), out.size());
    return out;
}

// One row of the field table. The write and readsBack callbacks must cover exactly the same bytes,
// because the round trip also demands that nothing is left over after reading.
struct FieldCase {
    const char* name;
    std::function<void(ByteWriter&)> write;
    // The two differ only for fixed-width numbers of more than one byte. A varint has one form in
    // both orders: 300 is 2 * 128 + 44, so the low seven bits go first as 0x2C with the
    // continuation bit set (0xAC), then 0x02.
    Bytes lowFirst, highFirst;
    // Reads the field back and says whether it is the value written.
    std::function<bool(ByteReader&)> readsBack;
};

// The table is built on the first call and shared by the round trip and the cut-short test, so a
// row added here is covered by both.
const std::vector<FieldCase>& fieldCases() {
    static const std::vector<FieldCase> cases = {
        {"u8",
         [](ByteWriter& w) { w.u8(0xAB); },
         {0xAB},
         {0xAB},
         [](ByteReader& r) { return r.u8() == 0xAB; }},
        {"u16",
         [](ByteWriter& w) { w.u16(0x1234); },
         {0x34, 0x12},
         {0x12, 0x34},
         [](ByteReader& r) { return r.u16() == 0x1234; }},
        {"u32",
         [](ByteWriter& w) { w.u32(0x89ABCDEF); },
         {0xEF, 0xCD, 0xAB, 0x89},
         {0x89, 0xAB, 0xCD, 0xEF},
         [](ByteReader& r) { return r.u32() == 0x89ABCDEFu; }},
        {"u64",
         [](ByteWriter& w) { w.u64(0x0102030405060708ull); },
         {8, 7, 6, 5, 4, 3, 2, 1},
         {1, 2, 3, 4, 5, 6, 7, 8},
         [](ByteReader& r) { return r.u64() == 0x0102030405060708ull; }},
        {"s32",
         [](ByteWriter& w) { w.s32(-2); },
         {0xFE, 0xFF, 0xFF, 0xFF},
         {0xFF, 0xFF, 0xFF, 0xFE},
         [](ByteReader& r) { return r.s32() == -2; }},
        {"f32",
         [](ByteWriter& w) { w.f32(1.0f); },
         {0x00, 0x00, 0x80, 0x3F},
         {0x3F, 0x80, 0x00, 0x00},
         [](ByteReader& r) { return r.f32() == 1.0f; }},
        {"varint 300",
         [](ByteWriter& w) { w.varint(300); },
         {0xAC, 0x02},
         {0xAC, 0x02},
         [](ByteReader& r) { return r.varint() == 300; }},
        {"varint top",
         [](ByteWriter& w) { w.varint(UINT64_MAX); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
         [](ByteReader& r) { return r.varint() == UINT64_MAX; }},
        {"fixed text",
         [](ByteWriter& w) { w.fixedText("abcdef", 4); },
         {'a', 'b', 'c', 'd'},
         {'a', 'b', 'c', 'd'},
         [](ByteReader& r) {
             // The fifth byte is for the terminating zero: "abcd" fills the whole field, so the
             // data itself holds none for strcmp to stop at.
             char t[5];
             return r.fixedText(t, 4) && std::strcmp(t, "abcd") == 0;
         }},
        {"fixed text padded",
         [](ByteWriter& w) { w.fixedText("ab", 4); },
         {'a', 'b', 0, 0},
         {'a', 'b', 0, 0},
         [](ByteReader& r) {
             char t[5];
             return r.fixedText(t, 4) && std::strcmp(t, "ab") == 0;
         }},
        {"short text",
         [](ByteWriter& w) { w.shortText(std::string("hey")); },
         {3, 'h', 'e', 'y'},
         {3, 'h', 'e', 'y'},
         [](ByteReader& r) { return r.shortText() == "hey"; }},
        {"short text cut",
         [](ByteWriter& w) { w.shortText("abcdef", 6, 2); },
         {2, 'a', 'b'},
         {2, 'a', 'b'},
         [](ByteReader& r) { return r.shortText() == "ab"; }},
        {"zeros",
         [](ByteWriter& w) { w.zeros(3); },
         {0, 0, 0},
         {0, 0, 0},
         [](ByteReader& r) { return r.take(3) != nullptr; }},
    };
    return cases;
}

TEST(ByteCodec, EveryFieldIsWrittenInEitherOrderAndReadBack) {
    for (const FieldCase& c : fieldCases()) {
        for (ByteOrder order : {ByteOrder::LowFirst, ByteOrder::HighFirst}) {
            SCOPED_TRACE(std::string(c.name) + (order == ByteOrder::LowFirst ? " low" : " high"));
            const Bytes bytes = written(order, c.write);
            EXPECT_EQ(bytes, order == ByteOrder::LowFirst ? c.lowFirst : c.highFirst);
            ByteReader r(bytes.data(), bytes.size(), order);
            EXPECT_TRUE(c.readsBack(r));
            // A right value is not enough: a reader that left padding or a last byte behind would
            // put the next field out of step.
            EXPECT_TRUE(r.exhausted());
        }
    }
}

// Tries each proper prefix, from no bytes at all to all but the last. The fault is placed at the
// end of the data, not at the start of the field as for a varint that is too large.
TEST(ByteCodec, EveryFieldCutShortIsAShortReadAtTheEnd) {
    for (const FieldCase& c : fieldCases()) {
        const Bytes bytes = written(ByteOrder::LowFirst, c.write);
        for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
            SCOPED_TRACE(std::string(c.name) + " cut to " + std::to_string(cut));
            ByteReader r(bytes.data(), cut);
            // The answer is ignored, since only the reader's fault state matters here.
            c.readsBack(r);
            EXPECT_EQ(r.fault(), ByteReader::Fault::Short);
            EXPECT_EQ(r.faultAt(), cut);
            // At a cut of 0 there is nothing left to read either, yet the reader does not count as
            // exhausted: a fault rules that out.
            EXPECT_FALSE(r.exhausted());
        }
    }
}

TEST(ByteCodec, AfterTheFirstFaultEveryReadYieldsZerosAndTheFaultStays) {
    const Bytes bytes = {1, 2, 3, 4, 5};
    ByteReader r(bytes.data(), bytes.size());
    EXPECT_EQ(r.u8("the mark"), 1);
    EXPECT_EQ(r.u64("the count"), 0u); // four bytes left: short
    EXPECT_EQ(r.fault(), ByteReader::Fault::Short);
    EXPECT_STREQ(r.faultWhat(), "the count");
    EXPECT_EQ(r.u8("the rest"), 0); // bytes remain, but the reader has stopped
    // Still just behind the first byte: neither the failed u64 nor the refused u8 moved the
    // position.
    EXPECT_EQ(r.at(), 1u);
    // A stop after a fault changes nothing, so the first cause is the one reported.
    r.stop(0);
    EXPECT_EQ(r.fault(), ByteReader::Fault::Short);
    EXPECT_STREQ(r.faultWhat(), "the count");

    // On a reader without a fault, stop does take effect, and it records the position it is given
    // (1) rather than the current one (2). A caller can so point back at a field it has already
    // read.
    ByteReader stopped(bytes.data(), bytes.size());
    stopped.u16();
    stopped.stop(1);
    EXPECT_EQ(stopped.fault(), ByteReader::Fault::Stopped);
    EXPECT_EQ(stopped.faultAt(), 1u);
    EXPECT_EQ(stopped.u8(), 0);
}

TEST(ByteCodec, AVarintBeyondSixtyFourBitsIsRefusedWhereItStarts) {
    // After the leading 7, nine bytes of seven bits fill bits 0 to 62, leaving room for bit 63
    // alone in the tenth. There 0x01 is the largest value allowed, and 0x02 would be bit 64.
    const Bytes overTop = {7, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02};
    // Here the payload is all zeros, but the tenth byte still announces another, so the length
    // alone is the reason to refuse it.
    const Bytes endless = {7, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00};
    for (const Bytes& bytes : {overTop, endless}) {
        ByteReader r(bytes.data(), bytes.size());
        // Stepping over the 7 makes the varint start at 1, which tells its start apart from the
        // start of the data.
        r.u8();
        EXPECT_EQ(r.varint("the update count"), 0u);
        EXPECT_EQ(r.fault(), ByteReader::Fault::TooLarge);
        EXPECT_EQ(r.faultAt(), 1u);
        EXPECT_STREQ(r.faultWhat(), "the update count");
    }
}

TEST(ByteCodec, AWriterNeverWritesPastItsRoom) {
    // The writer is told of four bytes out of six; the last two keep their 0xEE unless something
    // is written past the room.
    std::uint8_t buffer[6];
    std::memset(buffer, 0xEE, sizeof buffer);
    ByteWriter w(buffer, 4);
    w.u16(0x0102);
    EXPECT_FALSE(w.overflowed());
    w.u32(0x03040506); // two bytes fit, the rest is dropped
    w.bytes("xyz", 3);
    EXPECT_TRUE(w.overflowed());
    // Nine bytes were asked for (2 + 4 + 3), but size counts the ones stored.
    EXPECT_EQ(w.size(), 4u);
    EXPECT_EQ(buffer[4], 0xEE);
    EXPECT_EQ(buffer[5], 0xEE);
    // Padding gets its own check with a fresh writer: a fifth zero would land on buffer[4], which
    // still holds 0xEE.
    ByteWriter padding(buffer, 4);
    padding.zeros(5); // padding beyond the room
    EXPECT_TRUE(padding.overflowed());
    EXPECT_EQ(buffer[4], 0xEE);
}

// The result of fixedText says whether the bytes are the one form a writer would give that text,
// with nothing but zeros after its end. The text is delivered up to the first zero even when the
// answer is false.
TEST(ByteCodec, TextsWrittenOnlyOneWay) {
    struct Case {
        Bytes bytes;
        bool oneWay;
        const char* text;
    } cases[] = {
        {{'a', 'b', 0, 0}, true, "ab"},
        {{'a', 0, 'c', 0}, false, "a"}, // a character after the end
        {{0, 0, 0, 0}, true, ""},
        {{'w', 'x', 'y', 'z'}, true, "wxyz"},
    };
    for (const Case& c : cases) {
        ByteReader r(c.bytes.data(), c.bytes.size());
        char out[5];
        EXPECT_EQ(r.fixedText(out, 4), c.oneWay);
        EXPECT_STREQ(out, c.text);
    }
    // All five characters are present, so it is the limit of 4 that refuses the text and not a
    // lack of data. The fault is Stopped, placed at the length byte.
    const Bytes tooLong = {5, 'a', 'b', 'c', 'd', 'e'};
    ByteReader r(tooLong.data(), tooLong.size());
    EXPECT_EQ(r.shortText("a name", 4), "");
    EXPECT_EQ(r.fault(), ByteReader::Fault::Stopped);
    EXPECT_EQ(r.faultAt(), 0u);
}

} // namespace
