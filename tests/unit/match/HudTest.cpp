// The status display's rules without a bitmap: the clock, the bars, the
// lever image, the smoke look and the end-of-match line.
#include "match/Hud.h"
#include "core/ResourceIds.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Checks the display helpers by calling them directly with literal inputs and comparing the
// returned text, row, image id or point. Most tests walk a local table whose rows sit on both
// sides of a threshold, and the streamed input tells which row failed. The tests share no state,
// so they can run in any order; only the result line writes into a buffer the caller supplies.
struct ClockCase {
    std::int32_t ticksLeft;
    const char* text;
    int style;
};

// At the default 30 updates per second.
const ClockCase CLOCK_CASES[] = {
    {9000, "05:00", CLOCK_PLAIN},  {9001, "05:00", CLOCK_PLAIN}, {8999, "04:59", CLOCK_PLAIN},
    {1800, "01:00", CLOCK_PLAIN},  {1799, "00:59", CLOCK_PLAIN}, {930, "00:31", CLOCK_PLAIN},
    {929, "00:30", CLOCK_ALARM},   {900, "00:30", CLOCK_ALARM},  {899, "00:29", CLOCK_WARNING},
    {870, "00:29", CLOCK_WARNING}, {869, "00:28", CLOCK_ALARM},  {840, "00:28", CLOCK_ALARM},
    {30, "00:01", CLOCK_WARNING},  {29, "00:00", CLOCK_ALARM},   {0, "00:00", CLOCK_ALARM},
    {-5, "00:00", CLOCK_ALARM},    {-300, "00:00", CLOCK_ALARM}, {36000, "20:00", CLOCK_PLAIN},
};

} // namespace

// Style follows the whole second shown, not the raw ticks: 930 / 30 = 31 is still plain, while 929
// cuts to 30 and alarms. From there even seconds alarm and odd ones warn. Negative ticks, which
// occur once time has run out, stay at 00:00.
TEST(ClockFace, ShowsMinutesAndSecondsAndBlinksInTheLastThirtySeconds) {
    for (const ClockCase& c : CLOCK_CASES) {
        const ClockFace face = clockFace(c.ticksLeft, 30);
        EXPECT_STREQ(face.text, c.text) << "ticksLeft " << c.ticksLeft;
        EXPECT_EQ(face.style, c.style) << "ticksLeft " << c.ticksLeft;
    }
    // Another rate: 60 per second, 90 seconds left.
    EXPECT_STREQ(clockFace(5400, 60).text, "01:30");
}

// The result is the first filled row counted from the top, so an empty bar gives the full height
// and a full one gives 0. 50.9 counts as 50, giving row 50 rather than 49. The final cut comes
// after the subtraction: 80 of 100 on 64 rows is 64 - 51.2 = 12.8, so 12. Values outside the range
// are clamped.
TEST(BarFirstRow, ValueFractionDroppedBeforeDividing) {
    struct Case {
        int height;
        float value, maximum;
        int first;
    } cases[] = {
        {100, 0.0f, 100.0f, 100}, {100, 100.0f, 100.0f, 0}, {100, 50.9f, 100.0f, 50},
        {100, 0.9f, 100.0f, 100}, {100, 99.5f, 100.0f, 1},  {100, -20.0f, 100.0f, 100},
        {100, 250.0f, 100.0f, 0}, {64, 80.0f, 100.0f, 12},  {64, 20.0f, 100.0f, 51},
    };
    for (const Case& c : cases)
        EXPECT_EQ(barFirstRow(c.height, c.value, c.maximum), c.first)
            << c.value << " of " << c.maximum << " on " << c.height;
}

TEST(LeverImage, OnlyTheThreeLeverPositionsHaveAnImage) {
    EXPECT_EQ(leverImage(1.0f), GFX_LEVER0);
    EXPECT_EQ(leverImage(0.0f), GFX_LEVER1);
    EXPECT_EQ(leverImage(-1.0f), GFX_LEVER2);
    // 1.0001 is in the list because the match must be exact, with no rounding to the nearest
    // position.
    for (float other : {0.5f, -0.5f, 2.0f, 1.0001f})
        EXPECT_EQ(leverImage(other), -1) << other;
}

// Shade changes one whole unit later than the pattern: 5.9 already has a pattern but is still
// black, and 10.9 has the second pattern but stays dark grey until 11.
TEST(SmokeLook, PatternAndShadeBySize) {
    struct Case {
        float size;
        int pattern, shade;
    } cases[] = {
        {0.15f, -1, SMOKE_BLACK},
        {4.9f, -1, SMOKE_BLACK},
        {5.0f, GFX_PATTERN, SMOKE_BLACK},
        {5.9f, GFX_PATTERN, SMOKE_BLACK},
        {6.0f, GFX_PATTERN, SMOKE_DARK_GREY},
        {9.99f, GFX_PATTERN, SMOKE_DARK_GREY},
        {10.9f, GFX_PATTERN2, SMOKE_DARK_GREY},
        {11.0f, GFX_PATTERN2, SMOKE_GREY},
        {12.0f, GFX_PATTERN2, SMOKE_GREY},
        {15.0f, GFX_PATTERN3, SMOKE_GREY},
        {20.0f, GFX_PATTERN4, SMOKE_GREY},
        {60.0f, GFX_PATTERN4, SMOKE_GREY},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(smokePattern(c.size), c.pattern) << c.size;
        EXPECT_EQ(smokeShade(c.size), c.shade) << c.size;
    }
}

// Any winner other than 0 or 1 reads as a draw, and the flawless flag is then ignored. The name
// full of percent signs must come out unchanged, which fails if a name is ever used as the format
// string.
TEST(ResultLine, DrawWinFlawlessWinAndNamesAsValues) {
    struct Case {
        int winner;
        bool flawless;
        const char* green;
        const char* line;
    } cases[] = {
        {-1, false, "Ann", "Well fought, but neither of you is victorious!"},
        {-1, true, "Ann", "Well fought, but neither of you is victorious!"},
        {7, false, "Ann", "Well fought, but neither of you is victorious!"},
        {0, true, "Ann", "Ann wins the match (flawless)!"},
        {0, false, "Ann", "Ann wins the match!"},
        {1, true, "Ann", "Bob wins the match (flawless)!"},
        {1, false, "Ann", "Bob wins the match!"},
        {0, false, "100%s%d%%", "100%s%d%% wins the match!"},
    };
    for (const Case& c : cases) {
        char line[128];
        composeResultLine(line, sizeof line, c.winner, c.green, "Bob", c.flawless);
        EXPECT_STREQ(line, c.line) << c.winner << " " << c.flawless;
    }
}

TEST(ResultLine, CutToTheBufferAndAlwaysTerminated) {
    char line[12];
    // Filling with non-zero bytes keeps a terminator left by chance from hiding a missing one.
    std::memset(line, 'x', sizeof line);
    composeResultLine(line, sizeof line, 0, "1234567890123456", "Bob", true);
    EXPECT_STREQ(line, "12345678901");
    // With room for one byte, only the terminator fits.
    composeResultLine(line, 1, 1, "Ann", "Bob", false);
    EXPECT_STREQ(line, "");
    // The call before left a terminator here, so a fresh marker is needed to notice a write.
    line[0] = 'x';
    composeResultLine(line, 0, 1, "Ann", "Bob", false); // nothing may be written
    EXPECT_EQ(line[0], 'x');
}

TEST(LampImage, LitOnlyOnceTheGunIsReady) {
    EXPECT_EQ(lampImage(0), GFX_LAMP1);
    for (int reloading : {1, 45, -1})
        EXPECT_EQ(lampImage(reloading), GFX_LAMP0) << reloading;
}

// Only direction matters: tanks 400 or 300 apart both put the dot 28 from the centre, as in 42 +
// 28 = 70 or 67 - 28 = 39. Tanks on one point have no direction, so that row fixes the fallback.
TEST(FoeDot, TwentyEightPixelsTowardsTheOtherTank) {
    struct Case {
        Vec2 self, foe;
        float x, y; // from a picture centred at (42, 67)
    } cases[] = {
        {{300, 300}, {300, 300}, 70, 67}, // one point: straight right
        {{100, 300}, {500, 300}, 70, 67}, {{500, 300}, {100, 300}, 14, 67},
        {{100, 100}, {100, 400}, 42, 95}, {{100, 400}, {100, 100}, 42, 39},
    };
    for (const Case& c : cases) {
        const Vec2 dot = foeDot({42.0f, 67.0f}, c.self, c.foe);
        EXPECT_NEAR(dot.x, c.x, 1e-3f) << c.self.x << "," << c.self.y;
        EXPECT_NEAR(dot.y, c.y, 1e-3f) << c.self.x << "," << c.self.y;
    }
}
