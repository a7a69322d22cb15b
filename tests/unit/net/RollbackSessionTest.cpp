#include "NetTestSupport.h"

#include "net/RollbackSession.h"

#include <deque>
#include <map>
#include <vector>

namespace {

// Keeps the hash of every simulation of an update and, in order, the hash
// each update had when it became final.
struct HashObserver : SessionObserver {
    std::uint64_t lastHash[ROLLBACK_WINDOW] = {};
    std::vector<std::uint64_t> finalHashes;
    std::int64_t simulations = 0;
    void simulated(std::int64_t update, const MatchWorld& world, const MatchRun& run) override {
        lastHash[update % ROLLBACK_WINDOW] = matchStateHash(world, run);
        ++simulations;
    }
    void finalized(std::int64_t update) override {
        ASSERT_EQ(update, static_cast<std::int64_t>(finalHashes.size()));
        finalHashes.push_back(lastHash[update % ROLLBACK_WINDOW]);
    }
};

// The controls of update u as both games finally use them: each player's
// controls given at the update they pressed, delayed by their input delay.
TankControls finalControls(std::uint32_t seed, int tank, std::int64_t u, int delay) {
    return u >= delay ? scriptedControls(seed, tank, u - delay) : TankControls();
}

std::vector<std::uint64_t> straightHashes(std::uint32_t seed, std::int32_t matchFrames,
                                          std::int64_t limit, const int delay[2]) {
    NetGame g(matchFrames);
    std::vector<std::uint64_t> hashes;
    g.enter();
    for (std::int64_t u = 0; !g.run.finished() && (limit < 0 || u < limit); ++u) {
        g.run.update(g.world, finalControls(seed, 0, u, delay[0]),
                     finalControls(seed, 1, u, delay[1]));
        hashes.push_back(matchStateHash(g.world, g.run));
    }
    g.leave();
    return hashes;
}

// One of two games joined by a simulated link.
struct Side {
    explicit Side(std::int32_t matchFrames) : game(matchFrames) {}
    NetGame game;
    RollbackSession session;
    HashObserver observer;
    int tank = 0;
    int delay = 0;
};

struct Packet {
    std::int64_t first;
    std::vector<TankControls> controls;
};

struct LinkCase {
    const char* name;
    int latency;   // updates a packet takes
    int jitter;    // up to this many more (packets overtake each other)
    int lossEvery; // every n-th packet is lost (0: none)
    int delay[2];  // input delay of green and red
};

// Two games play a match over a link that delays, reorders and loses packets
// of controls; each packet repeats every control the other game has not yet
// confirmed, as the network code sends them.
void playOverLink(const LinkCase& c, std::uint32_t seed, std::int32_t matchFrames,
                  std::int64_t limit, Side* sides[2]) {
    std::map<std::int64_t, std::vector<Packet>> inFlight[2]; // by arrival tick, to side i
    std::uint32_t noise = seed;
    std::int64_t sent = 0;
    for (int i = 0; i < 2; ++i) {
        sides[i]->tank = i;
        sides[i]->delay = c.delay[i];
        sides[i]->game.enter();
        ASSERT_TRUE(sides[i]->session.begin(sides[i]->game.world, sides[i]->game.run, i, c.delay[i],
                                            limit, &sides[i]->observer));
        sides[i]->game.leave();
    }
    (void)matchFrames;
    for (std::int64_t tick = 0; tick < 20000; ++tick) {
        if (sides[0]->session.over() && sides[1]->session.over())
            return;
        for (int i = 0; i < 2; ++i) {
            Side& s = *sides[i];
            s.game.enter();
            auto arrived = inFlight[i].find(tick);
            if (arrived != inFlight[i].end()) {
                for (const Packet& p : arrived->second)
                    for (std::size_t k = 0; k < p.controls.size(); ++k)
                        s.session.addRemoteControls(p.first + static_cast<std::int64_t>(k),
                                                    p.controls[k]);
                inFlight[i].erase(arrived);
            }
            if (s.session.localKnown() <= s.session.current() + s.delay && !s.session.over())
                s.session.addLocalControls(
                    scriptedControls(seed, s.tank, s.session.localKnown() - s.delay));
            if (s.session.canAdvance())
                s.session.advance();
            else
                s.session.settle();
            s.game.leave();
        }
        for (int i = 0; i < 2; ++i) {
            Side& from = *sides[i];
            Packet p;
            p.first = sides[1 - i]->session.remoteKnown(); // as acknowledged
            for (std::int64_t u = p.first; u < from.session.localKnown(); ++u)
                p.controls.push_back(from.session.localControls(u));
            ++sent;
            if (c.lossEvery > 0 && sent % c.lossEvery == 0)
                continue;
            noise = noise * 1103515245u + 12345u;
            const int extra = c.jitter > 0 ? static_cast<int>((noise >> 16) % (c.jitter + 1)) : 0;
            inFlight[1 - i][tick + 1 + c.latency + extra].push_back(p);
        }
    }
    FAIL() << "the match did not end";
}

class RollbackOverLink : public ::testing::TestWithParam<LinkCase> {};

// Whatever the link does, both games make every update final with the same
// state as a straight run with the final controls, and end together.
TEST_P(RollbackOverLink, BothGamesFinalizeTheStraightRun) {
    const LinkCase& c = GetParam();
    for (std::int64_t limit : {std::int64_t(400), std::int64_t(-1)}) {
        SCOPED_TRACE(limit);
        const std::int32_t updates = 200; // a short match: over after 200 + 300 updates
        Side green(updates), red(updates);
        Side* sides[2] = {&green, &red};
        playOverLink(c, 11, updates, limit, sides);
        const std::vector<std::uint64_t> expected = straightHashes(11, updates, limit, c.delay);
        ASSERT_EQ(green.observer.finalHashes.size(), expected.size());
        ASSERT_EQ(red.observer.finalHashes.size(), expected.size());
        for (std::size_t u = 0; u < expected.size(); ++u) {
            ASSERT_EQ(green.observer.finalHashes[u], expected[u]) << "green, update " << u;
            ASSERT_EQ(red.observer.finalHashes[u], expected[u]) << "red, update " << u;
        }
        EXPECT_TRUE(green.session.over());
        EXPECT_TRUE(red.session.over());
        EXPECT_EQ(green.game.hash(), red.game.hash());
        EXPECT_LE(green.session.deepestRollback(), MAX_PREDICTION);
        if (c.latency > 0) {
            EXPECT_GT(green.session.rollbacks() + red.session.rollbacks(), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Links, RollbackOverLink,
                         ::testing::Values(LinkCase{"same_machine", 0, 0, 0, {0, 0}},
                                           LinkCase{"near", 2, 0, 0, {0, 0}},
                                           LinkCase{"jitter_and_loss", 3, 3, 7, {1, 1}},
                                           LinkCase{"far_uneven_delays", 6, 4, 5, {1, 0}},
                                           LinkCase{"beyond_prediction", 12, 2, 0, {0, 1}}),
                         [](const ::testing::TestParamInfo<LinkCase>& i) {
                             return std::string(i.param.name);
                         });

struct SoloSession : ::testing::Test {
    NetGame game{200};
    RollbackSession session;
    HashObserver observer;
    void SetUp() override {
        game.enter();
        ASSERT_TRUE(session.begin(game.world, game.run, 0, 0, -1, &observer));
    }
    void TearDown() override { game.leave(); }
    // Runs n updates with idle local controls (green: the lever once at 0).
    void run(int n, bool leverFirst = false) {
        for (int i = 0; i < n; ++i) {
            TankControls c;
            c.lever = leverFirst && session.localKnown() == 0;
            session.addLocalControls(c);
            ASSERT_TRUE(session.canAdvance());
            session.advance();
        }
    }
};

// The other player's fire is predicted held as it last was, presses are not
// repeated: a steady fire arriving late needs no going back; a press does,
// from the update it was made in.
TEST_F(SoloSession, PredictsHeldFireAndNoPresses) {
    TankControls fire;
    fire.fire = true;
    ASSERT_EQ(session.addRemoteControls(0, fire), RollbackSession::Arrival::Added);
    run(6);
    for (std::int64_t u = 1; u < 6; ++u)
        session.addRemoteControls(u, fire);
    session.settle();
    EXPECT_EQ(session.rollbacks(), 0);
    EXPECT_EQ(session.finalUpdates(), 6);

    run(4);
    TankControls press = fire;
    press.bodyLeft = true;
    session.addRemoteControls(6, fire);
    session.addRemoteControls(7, press);
    session.settle();
    EXPECT_EQ(session.rollbacks(), 1);
    EXPECT_EQ(session.lastRollbackDepth(), 3); // updates 7, 8 and 9 again
    EXPECT_EQ(session.finalUpdates(), 8);
}

TEST_F(SoloSession, ArrivalsOutsideTheWindowAreRefused) {
    run(3);
    TankControls c;
    EXPECT_EQ(session.addRemoteControls(1, c), RollbackSession::Arrival::OutOfWindow); // a gap
    EXPECT_EQ(session.addRemoteControls(0, c), RollbackSession::Arrival::Added);
    EXPECT_EQ(session.addRemoteControls(0, c), RollbackSession::Arrival::Duplicate);
    EXPECT_EQ(session.addRemoteControls(-5, c), RollbackSession::Arrival::Duplicate);
    for (std::int64_t u = 1; u < ROLLBACK_WINDOW; ++u)
        EXPECT_EQ(session.addRemoteControls(u, c), RollbackSession::Arrival::Added);
    EXPECT_EQ(session.addRemoteControls(ROLLBACK_WINDOW, c),
              RollbackSession::Arrival::OutOfWindow); // beyond what can be kept
}

// Without the other player's controls the game runs on only so far.
TEST_F(SoloSession, WaitsWhenThePredictionIsTooDeep) {
    run(MAX_PREDICTION);
    session.addLocalControls(TankControls());
    EXPECT_FALSE(session.canAdvance());
    session.addRemoteControls(0, TankControls());
    EXPECT_TRUE(session.canAdvance());
}

// An update simulated again is silent; the next update heard starts the
// loops the corrected state needs: the red tank, predicted still, really
// moved off, so its track rumble starts.
TEST_F(SoloSession, GoingBackIsSilentAndLoopsFollowTheCorrection) {
    run(5, true);
    EXPECT_EQ(game.output.count("play SFX_TRACKBASE_P2"), 0);
    TankControls lever;
    lever.lever = true;
    session.addRemoteControls(0, lever);
    const std::size_t before = game.output.calls.size();
    session.settle();
    EXPECT_EQ(session.rollbacks(), 1);
    EXPECT_EQ(game.output.calls.size(), before);        // nothing heard while going back
    EXPECT_EQ(game.output.count("play SFX_SWITCH"), 1); // green's lever, heard once
    run(1);
    EXPECT_EQ(game.output.count("play SFX_TRACKBASE_P2"), 1);
    EXPECT_EQ(game.output.count("play SFX_SWITCH"), 1); // red's lever is not heard late
}

} // namespace
