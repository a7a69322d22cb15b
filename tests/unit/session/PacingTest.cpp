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
              "END OF REPLAY (press esc)");
}
