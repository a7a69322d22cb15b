// The ICE path and the duel carried over it, two sides in one process on
// this computer's loopback address (no STUN/TURN server: host candidates).
#include "net/IceLink.h"
#include "net/IceTransport.h"
#include "net/NetLink.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock keeps a change of the system time from stretching or cutting a wait. NetLink is
// given this count as its time, too.
std::uint64_t msSince(Clock::time_point start) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The module is in the build's game folder, not beside the tests.
const bool MODULE_FOLDER_SET = (setIceModuleFolder(FERROVOX_GAME_DIR), true);

// The test's clock for the links, as the game's would be.
std::uint64_t nowMs() {
    static const Clock::time_point start = Clock::now();
    return msSince(start);
}

// Pumps both until `done` holds or `limitMs` passes; true when it held.
template <typename Pump, typename Done> bool until(Pump pump, Done done, int limitMs = 5000) {
    // The condition is asked before the first pump and again before the time limit is looked at,
    // so one met by the last pump still counts. It is asked once a round and not again after it
    // holds, which matters where asking also takes a datagram out.
    const Clock::time_point start = Clock::now();
    while (!done()) {
        if (msSince(start) > static_cast<std::uint64_t>(limitMs))
            return false;
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Two links gathered and told each other's descriptions.
struct LinkedPair {
    IceLink host;
    IceLink guest;
    bool connect() {
        const std::vector<std::string> local{"127.0.0.1"};
        if (!host.start(true, RelayServer{}, nowMs(), local) ||
            !guest.start(false, RelayServer{}, nowMs(), local))
            return false;
        auto pump = [&] {
            host.pump(nowMs());
            guest.pump(nowMs());
        };
        if (!until(pump, [&] {
                return host.state() == IceLink::State::Gathered &&
                       guest.state() == IceLink::State::Gathered;
            }))
            return false;
        if (!guest.setRemoteDescription(host.localDescription()) ||
            !host.setRemoteDescription(guest.localDescription()))
            return false;
        return until(pump, [&] {
            return host.state() == IceLink::State::Connected &&
                   guest.state() == IceLink::State::Connected;
        });
    }
};

} // namespace

TEST(IceLink, FindsADirectPathAndCarriesDatagramsBothWays) {
    LinkedPair pair;
    ASSERT_TRUE(pair.connect()) << pair.host.error() << " / " << pair.guest.error();
    EXPECT_FALSE(pair.host.relayed());
    EXPECT_FALSE(pair.guest.relayed());
    EXPECT_NE(pair.host.localDescription().find("a=candidate"), std::string::npos);

    // Datagrams of several sizes, each way, arrive whole and in the order sent
    // (nothing is lost on loopback).
    const std::size_t sizes[] = {1, 17, 600, 1300};
    for (int way = 0; way < 2; ++way) {
        IceLink& from = way == 0 ? pair.host : pair.guest;
        IceLink& to = way == 0 ? pair.guest : pair.host;
        for (std::size_t size : sizes) {
            std::uint8_t data[1300];
            for (std::size_t i = 0; i < size; ++i)
                data[i] = static_cast<std::uint8_t>(i * 7 + size + way);
            ASSERT_TRUE(from.send(data, size));
            std::uint8_t got[1500];
            std::size_t gotSize = 0;
            ASSERT_TRUE(until([&] { to.pump(nowMs()); },
                              [&] { return to.receive(got, sizeof got, gotSize); }, 2000))
                << "a datagram of " << size << " bytes never arrived";
            ASSERT_EQ(gotSize, size);
            EXPECT_EQ(std::memcmp(got, data, size), 0);
        }
    }
}

TEST(IceLink, RefusesADescriptionItCannotRead) {
    IceLink link;
    ASSERT_TRUE(link.start(true, RelayServer{}, nowMs(), {"127.0.0.1"}));
    ASSERT_TRUE(until([&] { link.pump(nowMs()); },
                      [&] { return link.state() == IceLink::State::Gathered; }));
    EXPECT_FALSE(link.setRemoteDescription("not a description at all"));
    EXPECT_EQ(link.state(), IceLink::State::Failed);
    EXPECT_FALSE(link.error().empty());
    // Nothing is sent without a pair.
    const std::uint8_t byte = 1;
    EXPECT_FALSE(link.send(&byte, 1));
}

TEST(IceLink, RefusesAnAddressThatIsNotOne) {
    IceLink link;
    EXPECT_FALSE(link.start(true, RelayServer{}, nowMs(), {"no.such.address"}));
    EXPECT_EQ(link.state(), IceLink::State::Failed);
}

TEST(IceTransport, TwoGamesGreetEachOtherOverThePath) {
    LinkedPair pair;
    ASSERT_TRUE(pair.connect());
    IceTransport hostSide;
    IceTransport guestSide;
    ASSERT_TRUE(hostSide.open(&pair.host, true, nowMs())) << hostSide.error();
    ASSERT_TRUE(guestSide.open(&pair.guest, false, nowMs())) << guestSide.error();
    NetLink host;
    NetLink guest;
    const Clock::time_point start = Clock::now();
    host.host(&hostSide, "Hilda", 0);
    guest.join(&guestSide, "Gustav", 0);
    ASSERT_TRUE(until(
        [&] {
            host.pump(msSince(start));
            guest.pump(msSince(start));
        },
        [&] {
            return host.state() == NetLink::State::Lobby && guest.state() == NetLink::State::Lobby;
        }))
        << host.message() << " / " << guest.message();
    EXPECT_EQ(host.partnerName(), "Gustav");
    EXPECT_EQ(guest.partnerName(), "Hilda");
    // Every datagram went over the ICE pair, both ways.
    EXPECT_GT(hostSide.datagramsOut(), 0u);
    EXPECT_GT(hostSide.datagramsIn(), 0u);
    EXPECT_GT(guestSide.datagramsOut(), 0u);
    EXPECT_GT(guestSide.datagramsIn(), 0u);

    // The guest leaves: the host hears it over the same path and waits for
    // the next guest.
    guest.leave(msSince(start));
    ASSERT_TRUE(until(
        [&] {
            guestSide.flush();
            host.pump(msSince(start));
        },
        [&] { return host.state() == NetLink::State::Listening; }))
        << "the host never heard the guest leave";
    EXPECT_EQ(host.message(), "Gustav left");
}

// Which of the other side's own (host) addresses are worth checking, with and
// without knowing where the meeting service sees each side.
TEST(IceHostReachable, OnlyAddressesThatCanAnswerAreChecked) {
    const IceSites unknown{};
    const IceSites apart{"198.51.100.2", "192.0.2.2"};
    const IceSites oneSite{"198.51.100.2", "198.51.100.2"};
    const struct {
        const char* address;
        bool ownNetwork;
        IceSites sites;
        bool reachable;
        const char* why;
    } cases[] = {
        {"10.23.1.3", true, apart, true, "on our own network"},
        {"10.23.2.2", false, apart, false, "inside another home"},
        {"203.0.113.66", false, apart, false, "another home numbered from public space"},
        {"192.0.2.2", false, apart, true, "the other side has no router: its own is its public"},
        {"10.9.0.2", false, oneSite, true, "behind our own public address: one site"},
        {"10.23.2.2", false, unknown, false, "sites unknown: a private range is another home's"},
        {"203.0.113.66", false, unknown, true, "sites unknown: a public address may answer"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(iceHostReachable(c.address, c.ownNetwork, c.sites), c.reachable) << c.why;
}
