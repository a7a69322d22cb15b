#include "MemoryTransport.h"
#include "NetTestSupport.h"

#include "TempFolder.h"
#include "net/NetLink.h"

#include <deque>
#include <fstream>
#include <sstream>

namespace {

struct LinkedGames : ::testing::Test {
    MemoryTransport hostNet, guestNet;
    NetLink host, guest;
    NetGame hostGame, guestGame;
    // Milliseconds. Only tick moves it; pump and connect leave it alone.
    std::uint64_t now = 1000;

    void SetUp() override {
        hostNet.other = &guestNet;
        guestNet.other = &hostNet;
    }
    void connect() {
        host.setArenaName("quarry.txt");
        host.host(&hostNet, "Alice", now);
        guest.join(&guestNet, "  Bob ", now); // kept as the register keeps names
        hostNet.event(TransportEvent::Connected);
        guestNet.event(TransportEvent::Connected);
        pump();
    }
    void pump() {
        host.pump(now);
        guest.pump(now);
        host.pump(now);
    }
    StartMessage offer(std::int32_t limit) {
        StartMessage s;
        s.constants = hostGame.constants;
        s.arena = hostGame.arena;
        s.random = 12345;
        s.updateLimit = limit;
        return s;
    }
    // Builds a game's match from what was agreed, as the game does.
    static void setUp(NetGame& g, const StartMessage& m) {
        g.constants = m.constants;
        g.arena = m.arena;
        g.random = m.random;
        g.enter();
        g.world.resetTanks();
        g.run.start(g.world);
        g.leave();
    }
    void startMatch(std::int32_t limit, int guestDelay = 1) {
        ASSERT_TRUE(host.startMatch(offer(limit), now));
        pump();
        ASSERT_EQ(guest.state(), NetLink::State::Ready);
        setUp(guestGame, guest.match());
        guestGame.enter();
        ASSERT_TRUE(guest.beginMatch(guestGame.world, guestGame.run, guestDelay, nullptr, now));
        guestGame.leave();
        pump();
        ASSERT_EQ(host.state(), NetLink::State::Ready);
        setUp(hostGame, host.match());
        hostGame.enter();
        ASSERT_TRUE(host.beginMatch(hostGame.world, hostGame.run, 0, nullptr, now));
        hostGame.leave();
    }
    // One update's time on both games.
    void tick(std::uint32_t seed = 3) {
        now += 33;
        NetLink* links[2] = {&host, &guest};
        NetGame* games[2] = {&hostGame, &guestGame};
        for (int i = 0; i < 2; ++i) {
            games[i]->enter();
            links[i]->pump(now);
            const std::int64_t u = links[i]->nextLocalUpdate() - links[i]->inputDelay();
            links[i]->step(scriptedControls(seed, i, u), now);
            games[i]->leave();
        }
    }
};

TEST_F(LinkedGames, GreetStartPlayAndAgree) {
    connect();
    ASSERT_EQ(host.state(), NetLink::State::Lobby);
    ASSERT_EQ(guest.state(), NetLink::State::Lobby);
    EXPECT_EQ(host.partnerName(), "Bob");
    EXPECT_EQ(guest.partnerName(), "Alice");
    EXPECT_EQ(guest.arenaName(), "quarry.txt");
    startMatch(300);
    // The guest plays the host's arena and generator, not its own.
    EXPECT_EQ(guestGame.random, 12345u);
    // 400 ticks leave 100 to spare for waiting on the partner. The loop watches the host alone, so
    // the ten ticks after it let the guest finish as well.
    for (int i = 0; i < 400 && host.state() == NetLink::State::Playing; ++i)
        tick();
    for (int i = 0; i < 10; ++i)
        tick();
    ASSERT_EQ(host.state(), NetLink::State::MatchOver) << host.message();
    ASSERT_EQ(guest.state(), NetLink::State::MatchOver) << guest.message();
    EXPECT_EQ(host.session().current(), 300);
    EXPECT_EQ(hostGame.hash(), guestGame.hash());
    // Shows that the games compared hashes during play, not just that they end alike.
    EXPECT_GE(host.hashesCompared(), 9u);
    EXPECT_GE(guest.hashesCompared(), 9u);

    // And again, from the same screen.
    startMatch(60);
    for (int i = 0; i < 100; ++i)
        tick(4);
    EXPECT_EQ(host.state(), NetLink::State::MatchOver);
    EXPECT_EQ(hostGame.hash(), guestGame.hash());
}

// A match that cannot be played is not offered: the host hears why, the
// guest waits on in the lobby.
TEST_F(LinkedGames, AnUnplayableMatchIsNotOffered) {
    connect();
    StartMessage noRed = offer(-1);
    noRed.arena.redStart = {-1, -1};
    EXPECT_FALSE(host.startMatch(noRed, now));
    EXPECT_EQ(host.message(), "the arena is missing a tank start position");
    StartMessage huge = offer(-1);
    huge.constants.maxShots = NET_MAX_SHOTS + 1;
    EXPECT_FALSE(host.startMatch(huge, now));
    EXPECT_EQ(host.message(), "these tuning values cannot be played over the network");
    pump();
    EXPECT_EQ(host.state(), NetLink::State::Lobby);
    EXPECT_EQ(guest.state(), NetLink::State::Lobby);
    EXPECT_TRUE(host.startMatch(offer(-1), now));
}

TEST_F(LinkedGames, DifferentVersionsAreRefusedNamingBoth) {
    guest.setVersion(NET_PROTOCOL_VERSION + 1, "9.9");
    connect();
    pump();
    ASSERT_EQ(host.state(), NetLink::State::Failed);
    ASSERT_EQ(guest.state(), NetLink::State::Failed);
    for (const NetLink* l : {&host, &guest}) {
        EXPECT_NE(l->message().find("version mismatch"), std::string::npos) << l->message();
        const std::string ours =
            std::string(GAME_VERSION) + " (protocol " + std::to_string(NET_PROTOCOL_VERSION) + ")";
        const std::string theirs =
            "9.9 (protocol " + std::to_string(NET_PROTOCOL_VERSION + 1) + ")";
        EXPECT_NE(l->message().find(ours), std::string::npos) << l->message();
        EXPECT_NE(l->message().find(theirs), std::string::npos) << l->message();
    }
}

TEST_F(LinkedGames, AThirdGameIsRefusedAndTheGuestStays) {
    connect();
    // Peer 3 stands for a newcomer; the guest is peer 0. The answer to the newcomer is therefore
    // found in sentTo[1].
    hostNet.event(TransportEvent::Connected, 3);
    pump();
    EXPECT_EQ(host.state(), NetLink::State::Lobby);
    ASSERT_EQ(hostNet.sentTo[1].size(), 1u);
    NetMessage m;
    ASSERT_EQ(decodeMessage(hostNet.sentTo[1][0].data(), hostNet.sentTo[1][0].size(), m),
              PacketFault::None);
    EXPECT_EQ(m.kind, NET_REFUSE);
    EXPECT_EQ(m.refuse.reason, REFUSE_BUSY);

    // The refused game hears why.
    MemoryTransport thirdNet;
    NetLink third;
    third.join(&thirdNet, "Carol", now);
    thirdNet.event(TransportEvent::Connected);
    // The host's recorded refusal is handed over by hand, as thirdNet is joined to no other
    // transport. It arrives from peer 0, which is the host as a joining game sees it.
    thirdNet.deliver(hostNet.sentTo[1][0].data(), hostNet.sentTo[1][0].size());
    third.pump(now);
    EXPECT_EQ(third.state(), NetLink::State::Failed);
    EXPECT_EQ(third.message(), "the host already has a guest");
}

// Each game paces its own updates (one a period, plus what pacingMs asks)
// and steps when they fall due; packets arrive as soon as sent. Whichever
// game starts ahead slows down until the two are even, the other never
// waits on purpose; once even, each update waits the moment it takes for the
// other's controls of it, so neither goes back any more.
struct ClockBalance : LinkedGames, ::testing::WithParamInterface<int> {};

TEST_P(ClockBalance, TheGameAheadSlowsUntilTheClocksAreEvenAndNeitherGoesBack) {
    const int headStartMs = GetParam(); // the host's first update this much before the guest's
    connect();
    startMatch(-1, 0);
    NetLink* links[2] = {&host, &guest};
    NetGame* games[2] = {&hostGame, &guestGame};
    std::uint64_t due[2] = {now + 100, now + 100 + static_cast<std::uint64_t>(headStartMs + 50)};
    due[0] += 50;
    int waited[2] = {0, 0};
    std::uint64_t gave550[2] = {0, 0}; // when each gave its controls of update 550
    std::int64_t rollbacksAt[2] = {0, 0};
    const std::uint64_t start = now;
    for (; now < start + 20000; ++now) {
        for (int i = 0; i < 2; ++i) {
            games[i]->enter();
            links[i]->pump(now);
            if (now >= due[i]) {
                const std::int64_t u = links[i]->nextLocalUpdate();
                if (u == 550 && links[i]->wantsLocalControls())
                    gave550[i] = now;
                if (links[i]->step(scriptedControls(3, i, u), now)) {
                    const int extra = links[i]->pacingMs(33);
                    waited[i] += extra;
                    due[i] += 33 + static_cast<std::uint64_t>(extra);
                }
            }
            games[i]->leave();
        }
        if (now == start + 10000)
            for (int i = 0; i < 2; ++i)
                rollbacksAt[i] = links[i]->session().rollbacks();
    }
    ASSERT_EQ(host.state(), NetLink::State::Playing) << host.message();
    ASSERT_EQ(guest.state(), NetLink::State::Playing) << guest.message();
    EXPECT_GT(host.hashesCompared(), 15u);
    const std::int64_t gap =
        static_cast<std::int64_t>(gave550[0]) - static_cast<std::int64_t>(gave550[1]);
    EXPECT_LE(gap < 0 ? -gap : gap, 2);
    // The game that was ahead slowed down, by about its lead; the other at
    // most by a millisecond or two where the first overshot.
    const int ahead = headStartMs > 0 ? 0 : 1;
    const int lead = headStartMs > 0 ? headStartMs : -headStartMs;
    EXPECT_LE(waited[1 - ahead], 2);
    EXPECT_GE(waited[ahead], lead - 4);
    EXPECT_LE(waited[ahead], lead + 8);
    // Even, every update has the other's controls when it runs.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(links[i]->session().rollbacks(), rollbacksAt[i]) << "game " << i;
    EXPECT_GT(host.session().current(), 550);
}

INSTANTIATE_TEST_SUITE_P(HeadStarts, ClockBalance, ::testing::Values(20, -20, 45));

// A partner silent for 2 s in a match: the match waits for it, its clock
// held (no update runs, no controls are taken), and only 20 s of silence
// lose the connection.
TEST_F(LinkedGames, SilenceInAMatchHoldsTheMatchAndTwentySecondsLoseIt) {
    connect();
    startMatch(-1);
    for (int i = 0; i < 30; ++i)
        tick();
    guestNet.silent = true; // the guest's computer goes away
    int ms = 0;
    while (!host.reconnecting() && ms < 5000) {
        tick();
        ms += 33;
    }
    EXPECT_TRUE(host.reconnecting());
    EXPECT_LE(ms, 2100 + 33);
    const std::int64_t held = host.session().current();
    while (host.state() == NetLink::State::Playing && ms < 30000) {
        tick();
        ms += 33;
        EXPECT_FALSE(host.wantsLocalControls());
    }
    EXPECT_EQ(host.session().current(), held);
    EXPECT_EQ(host.state(), NetLink::State::Failed);
    EXPECT_EQ(host.message(), "connection lost");
    EXPECT_FALSE(host.reconnecting());
    EXPECT_GE(ms, 20000);
    EXPECT_LE(ms, 20100 + 33);
}

// A path that goes away for a while and comes back: both games wait, then
// the match goes on and the two agree to its end.
TEST_F(LinkedGames, APathBackWithinTwentySecondsLetsTheMatchGoOn) {
    connect();
    startMatch(300);
    for (int i = 0; i < 60; ++i)
        tick();
    hostNet.silent = guestNet.silent = true;
    for (int i = 0; i < 8000 / 33; ++i)
        tick();
    EXPECT_TRUE(host.reconnecting());
    EXPECT_TRUE(guest.reconnecting());
    const std::int64_t held = host.session().current();
    hostNet.silent = guestNet.silent = false;
    for (int i = 0; i < 400 && host.state() == NetLink::State::Playing; ++i)
        tick();
    for (int i = 0; i < 10; ++i)
        tick();
    EXPECT_GT(host.session().current(), held);
    ASSERT_EQ(host.state(), NetLink::State::MatchOver) << host.message();
    ASSERT_EQ(guest.state(), NetLink::State::MatchOver) << guest.message();
    EXPECT_EQ(hostGame.hash(), guestGame.hash());
    EXPECT_GE(host.hashesCompared(), 9u);
}

// A partner whose every packet is dropped is as silent as one that sends
// nothing: well-formed controls with an acknowledgement no game can give
// (a hostile guest froze the host's match this way), controls of another
// match, or keep-alives of a lobby.
TEST_F(LinkedGames, APartnerSendingOnlyWhatIsDroppedIsALostConnection) {
    struct Case {
        const char* what;
        std::int32_t acknowledged;
        int matchOffset; // added to the match's number
    } cases[] = {
        {"impossible acknowledgement", 0x7FFFFFFF, 0},
        {"controls of another match", 0, 5},
        {"keep-alives", 0, 128},
    };
    struct Games : LinkedGames {
        void TestBody() override {}
    };
    for (const Case& c : cases) {
        Games g;
        g.SetUp();
        g.connect();
        g.startMatch(-1);
        for (int i = 0; i < 30; ++i)
            g.tick();
        g.guestNet.silent = true; // from now on only the forged packets arrive
        int ms = 0;
        while (g.host.state() == NetLink::State::Playing && ms < 30000) {
            InputMessage in;
            in.match = static_cast<std::uint8_t>(g.host.match().match + c.matchOffset);
            in.current = 40 + ms / 33;
            in.acknowledged = c.acknowledged;
            in.first = 0;
            in.count = 1;
            std::uint8_t packet[NET_MAX_PACKET];
            g.hostNet.deliver(packet, encodeInput(in, packet));
            g.tick();
            ms += 33;
        }
        EXPECT_EQ(g.host.state(), NetLink::State::Failed) << c.what;
        EXPECT_EQ(g.host.message(), "connection lost") << c.what;
        EXPECT_LE(ms, 20100 + 33) << c.what;
    }
}

TEST_F(LinkedGames, NobodyAnsweringEndsTheJoin) {
    guest.join(&guestNet, "Bob", now);
    // No Connected event was queued, so the guest is still waiting. The times passed in lie one
    // millisecond either side of the limit.
    guest.pump(now + NET_CONNECT_MS - 1);
    EXPECT_EQ(guest.state(), NetLink::State::Connecting);
    guest.pump(now + NET_CONNECT_MS + 1);
    EXPECT_EQ(guest.state(), NetLink::State::Failed);
    EXPECT_EQ(guest.message(), "no answer from the host");
}

TEST_F(LinkedGames, TheGuestLeavingTheLobbyLetsTheNextOneIn) {
    connect();
    guest.leave(now);
    pump();
    // Leaving the lobby is no failure for the host, which goes back to waiting.
    EXPECT_EQ(host.state(), NetLink::State::Listening);
    EXPECT_EQ(host.message(), "Bob left");
}

TEST_F(LinkedGames, DisagreementStopsBothGames) {
    connect();
    // The startMatch helper can't serve here, because it builds the guest's world from the terms
    // unchanged.
    ASSERT_TRUE(host.startMatch(offer(-1), now));
    pump();
    StartMessage changed = guest.match();
    changed.arena.setTile(9, 12, TILE_SOLID_ROCK); // the guest plays another arena
    setUp(guestGame, changed);
    guestGame.enter();
    // Still succeeds with the altered arena: the difference comes out when the hashes are compared
    // in play.
    ASSERT_TRUE(guest.beginMatch(guestGame.world, guestGame.run, 1, nullptr, now));
    guestGame.leave();
    pump();
    setUp(hostGame, host.match());
    hostGame.enter();
    ASSERT_TRUE(host.beginMatch(hostGame.world, hostGame.run, 0, nullptr, now));
    hostGame.leave();
    for (int i = 0; i < 20; ++i)
        tick();
    for (const NetLink* l : {&host, &guest}) {
        EXPECT_EQ(l->state(), NetLink::State::Failed);
        EXPECT_NE(l->message().find("disagree"), std::string::npos) << l->message();
    }
}

// Garbage of every kind is dropped and logged once per kind; the match
// goes on and still agrees.
TEST_F(LinkedGames, BadPacketsAreDroppedAndLoggedOncePerKind) {
    TempFolder folder;
    const std::string logFile = folder.file("net.log");
    {
        // The inner scope destroys the logger before the log is read below.
        Logger logger(logFile, "test");
        host.setLogger(&logger);
        connect();
        startMatch(200);
        // A fixed seed gives the same junk on each run, so a failure can be repeated.
        std::uint32_t noise = 99;
        for (int i = 0; i < 300; ++i) {
            std::uint8_t junk[64];
            for (std::uint8_t& b : junk) {
                noise = noise * 1103515245u + 12345u;
                b = static_cast<std::uint8_t>(noise >> 16);
            }
            // Sizes run from 1 to 40, within the 64 bytes filled.
            const std::size_t size = 1 + i % 40;
            if (i % 3 == 0)
                junk[0] = NET_INPUT; // inputs of the right kind, values anywhere
            hostNet.deliver(junk, size);
            // One empty packet goes in per round, 300 in all, which the count of Empty faults
            // relies on.
            hostNet.deliver(junk, 0);
            tick();
        }
        for (int i = 0; i < 20; ++i)
            tick();
        EXPECT_EQ(host.state(), NetLink::State::MatchOver) << host.message();
        EXPECT_EQ(hostGame.hash(), guestGame.hash());
        EXPECT_GT(host.badPackets(PacketFault::Empty), 100);
        EXPECT_GT(host.badPackets(PacketFault::UnknownKind), 10);
        EXPECT_GT(host.badPackets(PacketFault::BadSize), 10);
        // The host outlives the logger, so its pointer has to be cleared before this scope ends.
        host.setLogger(nullptr);
    }
    const std::string log = folder.read("net.log");
    int lines = 0;
    for (std::size_t at = log.find("dropped a packet"); at != std::string::npos;
         at = log.find("dropped a packet", at + 1))
        ++lines;
    // Three kinds of fault were counted above, so at least three lines are due. Hundreds of
    // packets were dropped, yet one line per kind keeps the total within the number of kinds.
    EXPECT_GE(lines, 3);
    EXPECT_LE(lines, static_cast<int>(PacketFault::Count));
    EXPECT_NE(log.find("empty packet"), std::string::npos);
}

} // namespace
