#include "config/TuningCodec.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A tuning with every value away from its default, so a value written into
// another's place shows.
Constants unusual() {
    Constants c;
    c.preferFullscreen = true;
    c.preferredColorDepth = 16;
    c.reverseStereo = true;
    c.logicUpdatesPerSecond = 60;
    c.framesPerSecond = 25;
    c.logicFramesPerMatch = 12000;
    c.reloadDelay = 30;
    c.maxShots = 140;
    c.maxParticles = 700;
    float v = 1.5f;
    for (const TuningKey& k : TUNING_KEYS)
        if (k.kind == TuningKind::Float)
            c.*k.floatField = (v += 0.25f);
    return c;
}

std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

// The layout the replays and the start message have always had: every value
// (flags one byte) for a replay, the eighteen match values for the network,
// in the file's order, low byte first.
TEST(TuningCodec, BytesKeepTheLayoutOfReplaysAndStartMessages) {
    EXPECT_EQ(tuningByteCount(TuningSet::Every), 2u * 1 + 19u * 4);
    EXPECT_EQ(tuningByteCount(TuningSet::Match), 18u * 4);
    const Constants c = unusual();
    std::uint8_t every[TUNING_MAX_BYTES];
    ASSERT_EQ(encodeTuning(c, TuningSet::Every, every), 78u);
    EXPECT_EQ(every[0], 1);              // preferFullscreen
    EXPECT_EQ(le32(every + 1), 16u);     // preferredColorDepth
    EXPECT_EQ(every[5], 1);              // reverseStereo
    EXPECT_EQ(le32(every + 6), 60u);     // logicUpdatesPerSecond
    EXPECT_EQ(le32(every + 10), 25u);    // framesPerSecond
    EXPECT_EQ(le32(every + 14), 12000u); // logicFramesPerMatch
    std::uint32_t bits;
    std::memcpy(&bits, &c.bodyRotationSpeed, 4);
    EXPECT_EQ(le32(every + 74), bits);

    std::uint8_t match[TUNING_MAX_BYTES];
    ASSERT_EQ(encodeTuning(c, TuningSet::Match, match), 72u);
    EXPECT_EQ(0, std::memcmp(match, every + 6, 72)); // the same values, without the local three
}

TEST(TuningCodec, ReadsBackWhatItWrote) {
    for (TuningSet set : {TuningSet::Every, TuningSet::Match}) {
        const Constants c = unusual();
        std::uint8_t bytes[TUNING_MAX_BYTES];
        const std::size_t n = encodeTuning(c, set, bytes);
        Constants back;
        const TuningDecode read = decodeTuning(bytes, n, set, back);
        EXPECT_EQ(read.status, TuningDecode::Ok);
        EXPECT_TRUE(sameTuning(back, c, set));
        // Outside the match set, this computer's own settings stay.
        EXPECT_EQ(back.preferredColorDepth, set == TuningSet::Every ? 16 : 32);
    }
}

TEST(TuningCodec, FaultsAreFoundWhereTheyAre) {
    std::uint8_t bytes[TUNING_MAX_BYTES];
    const std::size_t n = encodeTuning(unusual(), TuningSet::Every, bytes);
    Constants c;
    // A value cut by the end of the bytes.
    TuningDecode read = decodeTuning(bytes, n - 1, TuningSet::Every, c);
    EXPECT_EQ(read.status, TuningDecode::Short);
    EXPECT_EQ(read.at, n - 1);
    // A flag other than 0 or 1 (reverseStereo at byte 5), before a shortage.
    bytes[5] = 2;
    read = decodeTuning(bytes, 20, TuningSet::Every, c);
    EXPECT_EQ(read.status, TuningDecode::BadFlag);
    EXPECT_EQ(read.at, 5u);
}

TEST(TuningCodec, SameTuningComparesBitsOfTheSetOnly) {
    const Constants a = unusual();
    Constants b = a;
    b.preferredColorDepth = 8; // this computer's own
    EXPECT_TRUE(sameTuning(a, b, TuningSet::Match));
    EXPECT_FALSE(sameTuning(a, b, TuningSet::Every));
    b = a;
    b.maxHeat = -0.0f; // equal as numbers to 0, other bits
    Constants zero = a;
    zero.maxHeat = 0.0f;
    EXPECT_FALSE(sameTuning(zero, b, TuningSet::Match));
}
