#include "session/Pacing.h"

#include <gtest/gtest.h>
#include <string>

// One update per period, plus what the link asks; a long stall is not made
// up with a burst.
TEST(NetPacer, PacesUpdatesAndNeverBursts) {
    NetPacer pacer(30, 1000);
    EXPECT_EQ(pacer.periodUs(), 33333u);
    EXPECT_FALSE(pacer.due(999));
    EXPECT_EQ(pacer.waitUs(400), 600u);
    EXPECT_TRUE(pacer.due(1000));
    pacer.ran(1500, 0);
    EXPECT_EQ(pacer.dueUs(), 1000u + 33333u);
    pacer.ran(34400, 4); // the partner runs behind: 4 ms more
    EXPECT_EQ(pacer.dueUs(), 1000u + 2 * 33333u + 4000u);
    pacer.ran(1000000, 0); // a stall of most of a second
    EXPECT_EQ(pacer.dueUs(), 1000000u);
    EXPECT_FALSE(pacer.due(1000000 - 1));
}

TEST(ReplayPace, SpeedsPauseAndTheStatusLine) {
    struct Case {
        int faster;
        int slower;
        const char* name;
        int updatesIn8Ticks;
    };
    const Case cases[] = {
        {0, 0, "1x", 8}, {1, 0, "2x", 16}, {5, 0, "4x", 32}, {0, 1, "1/2x", 4}, {0, 7, "1/4x", 2},
    };
    for (const Case& c : cases) {
        ReplayPace pace;
        for (int i = 0; i < c.faster; ++i)
            pace.faster();
        for (int i = 0; i < c.slower; ++i)
            pace.slower();
        EXPECT_STREQ(pace.speedName(), c.name);
        int updates = 0;
        for (int i = 0; i < 8; ++i)
            updates += pace.tick();
        EXPECT_EQ(updates, c.updatesIn8Ticks) << c.name;
    }
    ReplayPace pace;
    pace.slower(); // 1/2x: an update every second tick
    EXPECT_EQ(pace.tick(), 0);
    pace.togglePause();
    EXPECT_EQ(pace.tick(), 0); // paused: the half update waits
    pace.togglePause();
    EXPECT_EQ(pace.tick(), 1);
    char line[64];
    EXPECT_EQ(std::string(pace.statusLine(false, line, sizeof line)), "REPLAY 1/2x");
    pace.togglePause();
    EXPECT_EQ(std::string(pace.statusLine(false, line, sizeof line)), "REPLAY 1/2x  PAUSED");
    EXPECT_EQ(std::string(pace.statusLine(true, line, sizeof line)),
              "END OF REPLAY (enter: results, esc: back)");
}

// Updates fall due at the logic rate from the start, the first one period
// after it; taken and dropped ones are gone; any rate over any time counts
// without overflow.
TEST(UpdateClock, UpdatesFallDueAtTheLogicRate) {
    struct Case {
        const char* what;
        std::int32_t rate;
        std::uint64_t afterUs; // from the start
        std::int64_t due;
        std::uint64_t firstDueUs; // after the start
    };
    const Case cases[] = {
        {"nothing at the start", 30, 0, 0, 33334},
        {"just before the first", 30, 33333, 0, 33334},
        {"the first", 30, 33334, 1, 33334},
        {"a second at 30", 30, 1000000, 30, 33334},
        {"a rate below 1 is 1 a second", 0, 999999, 0, 1000000},
        {"a negative rate too", -5, 2000000, 2, 1000000},
        {"the highest rate in a millisecond", 2147483647, 1000, 2147483, 1},
        {"the highest rate for a year", 2147483647, 31536000ull * 1000000u,
         2147483647ll * 31536000ll, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t start = 5000000;
        UpdateClock clock(c.rate, start);
        EXPECT_EQ(clock.due(start + c.afterUs), c.due);
        EXPECT_EQ(clock.nextDueUs(), start + c.firstDueUs);
        EXPECT_EQ(clock.due(start - 1), 0); // before the start
    }
}

TEST(UpdateClock, TakenAndDroppedUpdatesAreGone) {
    UpdateClock clock(30, 0);
    EXPECT_EQ(clock.due(100000), 3);
    clock.take();
    EXPECT_EQ(clock.due(100000), 2);
    EXPECT_EQ(clock.nextDueUs(), 66667u); // the second one's moment, already passed
    EXPECT_EQ(clock.drop(100000), 2);
    EXPECT_EQ(clock.due(100000), 0);
    EXPECT_EQ(clock.nextDueUs(), 133334u); // the fourth
    EXPECT_EQ(clock.drop(100000), 0);
    EXPECT_EQ(clock.due(133334), 1);
}
