#include "NetTestSupport.h"

#include "net/MatchSnapshot.h"

namespace {

void play(NetGame& g, std::int64_t from, std::int64_t to, std::uint32_t seed) {
    g.enter();
    for (std::int64_t u = from; u < to; ++u)
        g.run.update(g.world, scriptedControls(seed, 0, u), scriptedControls(seed, 1, u));
    g.leave();
}

int brokenRocks(const Arena& a) {
    int n = 0;
    for (int r = 5; r <= 13; ++r)
        n += a.tileAt(r, 12) != TILE_ROCK1 + (r % 3);
    return n;
}

} // namespace

// Going back to a saved update and playing the same controls again gives the
// same match to the bit as playing straight on, whatever the stores, the
// arena and the generator did in between.
TEST(MatchSnapshot, RestoreAndReplayMatchesAStraightRun) {
    for (std::int64_t at : {0, 45, 300}) {
        SCOPED_TRACE(at);
        NetGame straight;
        play(straight, 0, 900, 7);

        NetGame g;
        MatchSnapshot snap;
        ASSERT_TRUE(snap.reserve(g.world.shotCount, g.world.particleCount));
        play(g, 0, at, 7);
        const std::uint64_t hashAt = g.hash();
        g.enter();
        ASSERT_TRUE(snap.save(g.world, g.run));
        g.leave();
        play(g, at, 900, 7);
        ASSERT_EQ(g.hash(), straight.hash());
        ASSERT_NE(g.hash(), hashAt);

        g.enter();
        snap.restore(g.world, g.run);
        g.leave();
        EXPECT_EQ(g.hash(), hashAt);
        EXPECT_EQ(g.run.updates, at);
        play(g, at, 900, 7);
        EXPECT_EQ(g.hash(), straight.hash());
    }
}

// The match the test above replays really uses what a snapshot must hold:
// shots, particles, broken rocks and the generator.
TEST(MatchSnapshot, TheReplayedMatchChangesCellsShotsAndGenerator) {
    NetGame g;
    const std::uint32_t before = g.random;
    play(g, 0, 300, 7);
    EXPECT_GT(brokenRocks(g.arena), 0);
    EXPECT_NE(g.random, before);
    play(g, 300, 330, 7);
    EXPECT_GT(g.world.liveShots() + g.world.liveParticles(), 0);
}

// Stores larger than the reserved room are refused, never overrun.
TEST(MatchSnapshot, RefusesStoresLargerThanItsRoom) {
    NetGame g;
    MatchSnapshot snap;
    ASSERT_TRUE(snap.reserve(g.world.shotCount - 1, g.world.particleCount));
    EXPECT_FALSE(snap.save(g.world, g.run));
    ASSERT_TRUE(snap.reserve(g.world.shotCount, g.world.particleCount));
    EXPECT_TRUE(snap.save(g.world, g.run));
    EXPECT_FALSE(snap.reserve(-1, 0));
}
