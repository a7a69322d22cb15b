#include "match/CatchUp.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CatchUpLimit, ABatchIsCutAfterAQuarterOfASecondAndTheDropLoggedOncePerMatch) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> clock; // reading after each update; the batch starts at 0
        int stopsAfter;                  // updates run before the cut; -1: never cut
    } cases[] = {
        {"an ordinary batch of microseconds", {3, 5, 9, 12}, -1},
        {"a batch after a stall: many quick updates", std::vector<std::int64_t>(5000, 40), -1},
        {"exactly a quarter of a second still runs", {100000, 250000}, -1},
        {"one microsecond over is cut", {100000, 250001, 250002}, 2},
        {"a single slow update is cut at once", {900000, 900001}, 1},
        {"updates too slow for their rate", {60000, 120000, 180000, 240000, 300000, 360000}, 5},
    };
    for (const Case& c : cases) {
        CatchUpLimit limit;
        limit.startMatch();
        limit.startBatch(0);
        int ran = 0;
        int stoppedAfter = -1;
        for (std::int64_t now : c.clock) {
            ++ran;
            if (limit.afterUpdate(now).stop) {
                stoppedAfter = ran;
                break;
            }
        }
        EXPECT_EQ(stoppedAfter, c.stopsAfter) << c.what;
    }
}

TEST(CatchUpLimit, EachBatchHasItsOwnQuarterAndEachMatchLogsItsFirstDrop) {
    CatchUpLimit limit;
    limit.startMatch();
    limit.startBatch(1000000);
    EXPECT_FALSE(limit.afterUpdate(1200000).stop);
    CatchUpLimit::Verdict cut = limit.afterUpdate(1300000);
    EXPECT_TRUE(cut.stop);
    EXPECT_TRUE(cut.logDrop);
    // The next batch starts afresh; a second drop in the match is not logged.
    limit.startBatch(1300100);
    EXPECT_FALSE(limit.afterUpdate(1500000).stop);
    cut = limit.afterUpdate(1600000);
    EXPECT_TRUE(cut.stop);
    EXPECT_FALSE(cut.logDrop);
    // The next match logs its first drop again.
    limit.startMatch();
    limit.startBatch(0);
    cut = limit.afterUpdate(CATCH_UP_LIMIT_MICROSECONDS + 1);
    EXPECT_TRUE(cut.stop);
    EXPECT_TRUE(cut.logDrop);
}
