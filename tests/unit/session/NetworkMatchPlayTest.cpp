#include "MemoryTransport.h"
#include "NetTestSupport.h"

#include "session/NetworkMatchPlay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// This computer's player as the match meets it: the updates it was asked
// for, in order, and when.
struct AskedPlayer : ControlSource {
    std::uint32_t seed = 5;
    std::vector<std::int64_t> asked;
    TankControls nextControls(const MatchWorld&, int tank, std::int64_t update) override {
        asked.push_back(update);
        return scriptedControls(seed, tank, update);
    }
};

struct CountedHooks : NetMatchHooks {
    int pumps = 0;
    void pump() override { ++pumps; }
};

// One computer: its link, its match, its player and the pass's decisions.
struct Side {
    MemoryTransport net;
    NetLink link;
    NetGame game;
    AskedPlayer player;
    ScreenKeys keys;
    std::unique_ptr<NetworkMatchPlay> play;
    NetworkMatchPlay::Pass last;
    bool closed = false;
    int passes = 0;
    int frames = 0;
    int holdChanges = 0;
    std::vector<std::uint64_t> frameUs; // when each frame was drawn

    // Builds the match the link agreed, as the game does, and begins it.
    bool begin(std::uint64_t nowUs, int delay) {
        const StartMessage& m = link.match();
        game.constants = m.constants;
        game.arena = m.arena;
        game.random = m.random;
        game.enter();
        game.world.resetTanks();
        game.run.start(game.world);
        const bool begun = link.beginMatch(game.world, game.run, delay, nullptr, nowUs / 1000);
        game.leave();
        return begun;
    }
    // The screen's pass at nowUs (none after it closed).
    void pass(std::uint64_t nowUs) {
        if (closed)
            return;
        ++passes;
        game.enter();
        last = play->pass(keys, player, nowUs);
        game.leave();
        closed = last.close;
        holdChanges += last.holdChanged;
        if (last.ran) {
            ++frames;
            frameUs.push_back(nowUs);
        }
    }
};

class NetworkMatchPlayTest : public ::testing::Test {
  protected:
    Side host, guest;
    CountedHooks hooks;
    std::uint64_t nowUs = 1000000;
    std::uint64_t startUs = 0; // the matches' screens opened

    // Two games greeted, a match of `limit` updates agreed and begun (its
    // clock `clock` updates, 0: the default), each screen opened with no key
    // down.
    void start(std::int32_t limit, std::int32_t clock = 0) {
        if (clock > 0)
            host.game.constants.logicFramesPerMatch = clock;
        host.net.other = &guest.net;
        guest.net.other = &host.net;
        const std::uint64_t ms = nowUs / 1000;
        host.link.host(&host.net, "Alice", ms);
        guest.link.join(&guest.net, "Bob", ms);
        host.net.event(TransportEvent::Connected);
        guest.net.event(TransportEvent::Connected);
        pumpBoth();
        ASSERT_EQ(host.link.state(), NetLink::State::Lobby);
        StartMessage s;
        s.constants = host.game.constants;
        s.arena = host.game.arena;
        s.random = 12345;
        s.updateLimit = limit;
        ASSERT_TRUE(host.link.startMatch(s, ms));
        pumpBoth();
        ASSERT_TRUE(guest.begin(nowUs, 1));
        pumpBoth();
        ASSERT_TRUE(host.begin(nowUs, 0));
        host.play = std::make_unique<NetworkMatchPlay>(host.link, host.game.run, &hooks, nowUs);
        guest.play = std::make_unique<NetworkMatchPlay>(guest.link, guest.game.run, nullptr, nowUs);
        startUs = nowUs;
        host.play->open(host.keys);
        guest.play->open(guest.keys);
    }
    void pumpBoth() {
        host.link.pump(nowUs / 1000);
        guest.link.pump(nowUs / 1000);
        host.link.pump(nowUs / 1000);
    }
    // The screen loop's passes on both computers, a millisecond apart.
    void run(int milliseconds) {
        for (int i = 0; i < milliseconds && !(host.closed && guest.closed); ++i) {
            nowUs += 1000;
            host.pass(nowUs);
            guest.pass(nowUs);
        }
    }
    // Asked for every update the side's controls drive, each once, in order
    // (the first ones, within the input delay, run with idle controls).
    static void expectAskedOnceEachInOrder(const Side& side) {
        const std::vector<std::int64_t>& asked = side.player.asked;
        const std::int64_t delay = side.link.inputDelay();
        for (std::size_t i = 0; i < asked.size(); ++i)
            ASSERT_EQ(asked[i], delay + static_cast<std::int64_t>(i)) << "ask " << i;
        EXPECT_EQ(delay + static_cast<std::int64_t>(asked.size()), side.link.nextLocalUpdate());
    }
};

// A match played to its end: one update per period (never a burst), a frame
// after each, each computer's player asked once for each update it drives
// and never otherwise, the hooks heard at every pass, both games agreeing.
TEST_F(NetworkMatchPlayTest, PlaysToItsEndAtItsPaceAskingEachUpdateOnce) {
    start(90);
    run(10000);
    ASSERT_TRUE(host.closed && guest.closed);
    ASSERT_EQ(host.link.state(), NetLink::State::MatchOver) << host.link.message();
    ASSERT_EQ(guest.link.state(), NetLink::State::MatchOver) << guest.link.message();
    EXPECT_FALSE(host.play->left());
    EXPECT_EQ(host.holdChanges, 0);
    for (Side* side : {&host, &guest}) {
        const std::int64_t updates = side->link.session().current();
        EXPECT_GE(updates, 90);
        EXPECT_EQ(side->frames, updates);
        expectAskedOnceEachInOrder(*side);
        // At 30 updates a second: update k never before k periods from the
        // start, and the match not much longer than its updates' periods.
        for (std::size_t k = 0; k < side->frameUs.size(); ++k)
            ASSERT_GE(side->frameUs[k], startUs + k * 33333u) << "update " << k;
        EXPECT_LE(side->frameUs.back() - startUs, static_cast<std::uint64_t>(updates) * 40000u);
    }
    EXPECT_EQ(host.game.hash(), guest.game.hash());
    EXPECT_EQ(hooks.pumps, host.passes - 1); // every pass but the one that found it over
}

// ESC: a press held changes nothing; a first release asks (for five
// seconds, while the match goes on), a second in that time leaves at that
// pass, while the match runs and while it holds for a silent other
// computer; after the five seconds a release asks again; in the run-out one
// release leaves.
struct EscCase {
    const char* what;
    bool silent;       // the other computer goes silent first
    bool decided;      // in the run-out
    int secondAfterMs; // the second ESC after the first (-1: none)
    bool leaves;
};
class EscInNetworkMatch : public NetworkMatchPlayTest,
                          public ::testing::WithParamInterface<EscCase> {
  protected:
    // ESC pressed, held 300 ms, released.
    void tapEsc() {
        host.keys.esc = true;
        run(300);
        host.keys.esc = false;
        run(1);
    }
};

TEST_P(EscInNetworkMatch, AFirstReleaseAsksASecondLeaves) {
    const EscCase& c = GetParam();
    start(-1, c.decided ? 1800 : 0); // the shortest clock: a minute
    run(1000);
    if (c.decided) {
        for (int ms = 0; ms < 70000 && !host.game.run.matchOver; ++ms)
            run(1);
        ASSERT_TRUE(host.game.run.matchOver);
    }
    if (c.silent) {
        host.net.silent = guest.net.silent = true;
        run(static_cast<int>(NET_SILENCE_MS) + 500);
        ASSERT_EQ(host.play->hold(), NetworkMatchPlay::Hold::Reconnecting);
    }
    const int framesBefore = host.frames;
    tapEsc();
    if (c.silent)
        EXPECT_EQ(host.frames, framesBefore);
    else
        EXPECT_GE(host.frames, framesBefore + 9); // held, the match went on
    if (c.secondAfterMs >= 0) {
        ASSERT_FALSE(host.closed);
        EXPECT_TRUE(host.play->asking(nowUs));
        run(c.secondAfterMs - 301);
        EXPECT_EQ(host.play->asking(nowUs), c.secondAfterMs < 5000);
        tapEsc();
    }
    EXPECT_EQ(host.closed, c.leaves);
    EXPECT_EQ(host.play->left(), c.leaves);
    if (!c.leaves) {
        EXPECT_TRUE(host.play->asking(nowUs)); // asked again
        return;
    }
    EXPECT_TRUE(host.last.close);
    EXPECT_FALSE(host.last.ran);
    // The screen tells the link on closing: still playing until then.
    EXPECT_EQ(host.link.state(), NetLink::State::Playing);
    const std::size_t asked = host.player.asked.size();
    run(100);
    EXPECT_EQ(host.player.asked.size(), asked); // a closed match asks nothing
}

INSTANTIATE_TEST_SUITE_P(Passes, EscInNetworkMatch,
                         ::testing::Values(EscCase{"running", false, false, 1000, true},
                                           EscCase{"holding", true, false, 1000, true},
                                           EscCase{"question_lapsed", false, false, 5500, false},
                                           EscCase{"run_out", false, true, -1, true}),
                         [](const auto& info) { return std::string(info.param.what); });

// The other computer silent: after NET_SILENCE_MS the match holds (told
// once), no update runs and no controls are asked for; heard again, the
// hold ends (told once) and the match goes on to its end. Silent for
// NET_RECONNECT_MS, the match is lost and the screen closes, not left.
struct SilenceCase {
    const char* what;
    int silentMs;
    bool lost;
};
class SilenceInNetworkMatch : public NetworkMatchPlayTest,
                              public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(SilenceInNetworkMatch, HoldsTheMatchUntilHeardOrLost) {
    const SilenceCase& c = GetParam();
    start(300);
    run(1000);
    host.net.silent = guest.net.silent = true;
    int heldAt = -1;
    std::size_t askedWhenHeld = 0;
    int framesWhenHeld = 0;
    for (int ms = 0; ms < c.silentMs && !host.closed; ++ms) {
        run(1);
        if (heldAt < 0 && host.play->hold() == NetworkMatchPlay::Hold::Reconnecting) {
            heldAt = ms;
            EXPECT_TRUE(host.last.holdChanged);
            askedWhenHeld = host.player.asked.size();
            framesWhenHeld = host.frames;
        }
    }
    ASSERT_GE(heldAt, static_cast<int>(NET_SILENCE_MS) - 100);
    EXPECT_LE(heldAt, static_cast<int>(NET_SILENCE_MS) + 100);
    EXPECT_EQ(host.player.asked.size(), askedWhenHeld);
    EXPECT_EQ(host.frames, framesWhenHeld);
    EXPECT_EQ(host.holdChanges, 1);
    EXPECT_STREQ(NetworkMatchPlay::holdBand(NetworkMatchPlay::Hold::Reconnecting),
                 "reconnecting ...");
    if (c.lost) {
        EXPECT_TRUE(host.closed);
        EXPECT_FALSE(host.play->left());
        EXPECT_EQ(host.link.state(), NetLink::State::Failed);
        return;
    }
    EXPECT_FALSE(host.closed);
    host.net.silent = guest.net.silent = false;
    run(20000);
    ASSERT_EQ(host.link.state(), NetLink::State::MatchOver) << host.link.message();
    EXPECT_EQ(host.holdChanges, 2);
    EXPECT_EQ(host.play->hold(), NetworkMatchPlay::Hold::None);
    EXPECT_GT(host.frames, framesWhenHeld);
    expectAskedOnceEachInOrder(host);
    EXPECT_EQ(host.game.hash(), guest.game.hash());
}

INSTANTIATE_TEST_SUITE_P(
    Passes, SilenceInNetworkMatch,
    ::testing::Values(SilenceCase{"heard_again", 6000, false},
                      SilenceCase{"lost", static_cast<int>(NET_RECONNECT_MS) + 3000, true}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
