#include "ladder/Glicko2.h"

#include <cmath>
#include <gtest/gtest.h>
#include <utility>

namespace {

Glicko2Game game(double rating, double deviation, double score) {
    Glicko2Game g;
    g.opponent.rating = rating;
    g.opponent.deviation = deviation;
    g.score = score;
    return g;
}

} // namespace

// The worked example of Glickman's paper: 1500/200/0.06 against 1400/30
// (won), 1550/100 (lost) and 1700/300 (lost), tau 0.5. The paper rounds
// every step of its working to a few digits and gives 1464.06, 151.52 and
// 0.05999; carried at full precision the same steps give 1464.0507,
// 151.5165 and 0.0599960, which round to the paper's figures at the paper's
// own precision.
TEST(Glicko2, PaperWorkedExample) {
    Glicko2Rating player{1500.0, 200.0, 0.06};
    const Glicko2Game games[] = {game(1400, 30, 1), game(1550, 100, 0), game(1700, 300, 0)};
    const Glicko2Rating after = glicko2Update(player, games, 3);
    EXPECT_NEAR(after.rating, 1464.06, 0.01);
    EXPECT_NEAR(after.deviation, 151.52, 0.01);
    EXPECT_NEAR(after.volatility, 0.05999, 0.00001);
    EXPECT_NEAR(after.rating, 1464.0507, 0.0001);
    EXPECT_NEAR(after.deviation, 151.5165, 0.0001);
    EXPECT_NEAR(after.volatility, 0.0599960, 0.0000001);
}

TEST(Glicko2, NoGamesOnlyWidensTheDeviation) {
    const Glicko2Rating player{1620.0, 80.0, 0.06};
    const Glicko2Rating after = glicko2Update(player, nullptr, 0);
    EXPECT_EQ(after.rating, 1620.0);
    EXPECT_EQ(after.volatility, 0.06);
    EXPECT_NEAR(after.deviation, std::sqrt(80.0 * 80.0 + (0.06 * 173.7178) * (0.06 * 173.7178)),
                1e-9);
    // A newcomer's deviation is already the widest.
    EXPECT_EQ(glicko2Update(Glicko2Rating{}, nullptr, 0).deviation, 350.0);
}

// One match between two players, as the ladder rates it: each against the
// other as rated before.
TEST(Glicko2, OneMatchMovesBothPlayersTheRightWay) {
    struct Case {
        const char* what;
        Glicko2Rating a, b;
        double scoreA;
    } cases[] = {
        {"newcomers, a wins", {}, {}, 1.0},
        {"newcomers draw", {}, {}, 0.5},
        {"the stronger wins", {1800, 60, 0.06}, {1500, 60, 0.06}, 1.0},
        {"an upset", {1300, 60, 0.06}, {2100, 60, 0.06}, 1.0},
        {"a sure player beats a newcomer", {1700, 40, 0.05}, {}, 1.0},
        {"a gap far past any real one", {3500, 30, 0.06}, {100, 30, 0.06}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Glicko2Game forA{c.b, c.scoreA}, forB{c.a, 1.0 - c.scoreA};
        const Glicko2Rating a = glicko2Update(c.a, &forA, 1);
        const Glicko2Rating b = glicko2Update(c.b, &forB, 1);
        for (const Glicko2Rating* r : {&a, &b}) {
            EXPECT_TRUE(std::isfinite(r->rating) && std::isfinite(r->deviation) &&
                        std::isfinite(r->volatility));
            EXPECT_GT(r->deviation, 0.0);
            EXPECT_GT(r->volatility, 0.0);
        }
        const double expectedA = glicko2Expected(c.a, c.b);
        if (c.scoreA > expectedA) {
            EXPECT_GT(a.rating, c.a.rating);
            EXPECT_LT(b.rating, c.b.rating);
        } else if (c.scoreA < expectedA) {
            EXPECT_LT(a.rating, c.a.rating);
            EXPECT_GT(b.rating, c.b.rating);
        }
        // A newcomer's first match makes the ladder surer of it; a result as
        // expected keeps the volatility, one far from it raises it.
        for (auto [before, after] : {std::pair{c.a, a}, std::pair{c.b, b}}) {
            if (before.deviation == 350.0) {
                EXPECT_LT(after.deviation, 350.0);
            }
            if (std::fabs(c.scoreA - expectedA) > 0.99) {
                EXPECT_GT(after.volatility, before.volatility);
            } else {
                EXPECT_NEAR(after.volatility, before.volatility, 0.001);
            }
        }
    }
}

TEST(Glicko2, EqualPlayersDrawingStayEqual) {
    const Glicko2Rating p{1500, 120, 0.06};
    const Glicko2Game draw{p, 0.5};
    const Glicko2Rating after = glicko2Update(p, &draw, 1);
    EXPECT_NEAR(after.rating, 1500.0, 1e-9);
}

TEST(Glicko2, ProvisionalUntilTenRatedMatches) {
    EXPECT_TRUE(ratingProvisional(0));
    EXPECT_TRUE(ratingProvisional(9));
    EXPECT_FALSE(ratingProvisional(10));
}
