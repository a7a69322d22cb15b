// Games on this network: the announcement's bytes and what the decoder
// refuses, the list of games heard (order, refresh, leaving, expiry, room),
// and the pace of announcing and hearing over a scripted beacon port.
#include "net/LanAnnounce.h"
#include "LobbyTestSupport.h"
#include "net/LanPresence.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr std::uint32_t HOST_A = 0xC0000209; // 192.0.2.9
constexpr std::uint32_t HOST_B = 0xC000020A; // 192.0.2.10

// The buffer gets its full size first because the encoder writes through a bare pointer; cutting
// it to the returned length afterwards lets a wrong length show up in the size checks.
std::vector<std::uint8_t> bytesOf(const LanAnnouncement& a) {
    std::vector<std::uint8_t> out(LAN_ANNOUNCEMENT_SIZE);
    out.resize(encodeLanAnnouncement(a, out.data()));
    return out;
}

// Where each field starts in the datagram.
constexpr std::size_t AT_FORMAT = 2;
constexpr std::size_t AT_VERSION = 5;
// Each offset builds on the one before, so a changed field length moves all the later fields along
// with it.
constexpr std::size_t AT_NAME = AT_VERSION + NET_VERSION_LENGTH;
constexpr std::size_t AT_ARENA = AT_NAME + NET_NAME_LENGTH;
constexpr std::size_t AT_PORT = AT_ARENA + NET_ARENA_LENGTH;
constexpr std::size_t AT_WAITING = AT_PORT + 2;

TEST(LanAnnouncement, IsWrittenLowByteFirstAndReadBackAsItWasWritten) {
    const LanAnnouncement a = hostSays("Player One", "duel.txt", 0x6B8B);
    const std::vector<std::uint8_t> bytes = bytesOf(a);
    ASSERT_EQ(bytes.size(), LAN_ANNOUNCEMENT_SIZE);
    // The literal pins the size on the wire: changing a field length fails here even though the
    // constant and the encoder still agree with each other.
    EXPECT_EQ(LAN_ANNOUNCEMENT_SIZE, 63u);
    EXPECT_EQ(bytes[0], 'F');
    EXPECT_EQ(bytes[1], 'L');
    EXPECT_EQ(bytes[AT_FORMAT], LAN_FORMAT);
    EXPECT_EQ(bytes[3], NET_PROTOCOL_VERSION & 255);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[AT_VERSION])), GAME_VERSION);
    // Reading the field as a C string stops at its zero padding, which works because "Player One"
    // is shorter than the field. A name that fills its field has no zero after it in the datagram.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[AT_NAME])), "Player One");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[AT_ARENA])), "duel.txt");
    // Port 27531 is 0x6B8B, so 0x8B comes first and 0x6B second.
    EXPECT_EQ(bytes[AT_PORT], 0x8B);
    EXPECT_EQ(bytes[AT_PORT + 1], 0x6B);
    EXPECT_EQ(bytes[AT_WAITING], 1);

    LanAnnouncement back;
    ASSERT_EQ(decodeLanAnnouncement(bytes.data(), bytes.size(), back), LanFault::None);
    EXPECT_EQ(back.protocol, NET_PROTOCOL_VERSION);
    EXPECT_STREQ(back.version, GAME_VERSION);
    EXPECT_STREQ(back.name, "Player One");
    EXPECT_STREQ(back.arena, "duel.txt");
    EXPECT_EQ(back.port, 0x6B8B);
    EXPECT_TRUE(back.waiting);

    // Texts as the protocol carries them: cut to the field, anything but
    // printable ASCII as '?', so what is sent always reads back.
    const LanAnnouncement odd =
        lanAnnouncement("Zo\xc3\xab the longest name", std::string(30, 'a'), 65535);
    // The accented letter is two bytes in UTF-8 and each becomes its own '?'. The cut then falls
    // after 16 characters, which drops " name".
    EXPECT_STREQ(odd.name, "Zo?? the longest");
    EXPECT_EQ(std::strlen(odd.arena), static_cast<std::size_t>(NET_ARENA_LENGTH));
    const std::vector<std::uint8_t> oddBytes = bytesOf(odd);
    EXPECT_EQ(decodeLanAnnouncement(oddBytes.data(), oddBytes.size(), back), LanFault::None);
    EXPECT_EQ(back.port, 65535);
}

// Each row damages one valid announcement in a single way and names the fault expected. The last
// row is the exception: a name with no terminating zero is still valid when it fills all 16 bytes.
// A shorter name must be followed by zeros only, so an 'x' at offset 14 after "Bob" is refused.
TEST(LanAnnouncement, EveryDatagramThatIsNotOneIsRefusedWithItsFault) {
    struct Case {
        const char* what;
        // Takes the vector itself, not just its bytes, so that a row can change the length too.
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        LanFault fault;
    };
    const Case cases[] = {
        {"nothing", [](auto& b) { b.clear(); }, LanFault::NotOurs},
        {"the magic alone", [](auto& b) { b.resize(2); }, LanFault::NotOurs},
        {"another magic", [](auto& b) { b[1] = 'M'; }, LanFault::NotOurs},
        {"another format", [](auto& b) { b[AT_FORMAT] = 2; }, LanFault::Format},
        {"a byte short", [](auto& b) { b.pop_back(); }, LanFault::BadSize},
        {"a byte over", [](auto& b) { b.push_back(0); }, LanFault::BadSize},
        {"port 0", [](auto& b) { b[AT_PORT] = b[AT_PORT + 1] = 0; }, LanFault::BadValue},
        {"waiting neither 0 nor 1", [](auto& b) { b[AT_WAITING] = 2; }, LanFault::BadValue},
        {"no version", [](auto& b) { std::memset(&b[AT_VERSION], 0, NET_VERSION_LENGTH); },
         LanFault::BadValue},
        {"a control character in the name", [](auto& b) { b[AT_NAME + 1] = 7; },
         LanFault::BadValue},
        {"a character past 126 in the arena", [](auto& b) { b[AT_ARENA] = 200; },
         LanFault::BadValue},
        {"a character after the name's end", [](auto& b) { b[AT_NAME + 14] = 'x'; },
         LanFault::BadValue},
        {"the name filling its field", [](auto& b) { std::memset(&b[AT_NAME], 'W', 16); },
         LanFault::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Encoded afresh for each row so that one row's damage cannot cause the next row's fault.
        std::vector<std::uint8_t> bytes = bytesOf(hostSays("Bob", "duel.txt"));
        c.spoil(bytes);
        LanAnnouncement a;
        EXPECT_EQ(decodeLanAnnouncement(bytes.data(), bytes.size(), a), c.fault);
    }
}

// A game is known by its address and port together, and hear() and expire() return whether the
// list changed in a way worth showing. The times are plain numbers handed in, so expiry is tested
// without waiting.
TEST(LanGames, KeepTheGamesHeardInOrderUntilTheyLeaveOrAreNoLongerHeard) {
    LanGames games;
    EXPECT_TRUE(games.hear(hostSays("Bob", "duel.txt"), HOST_A, 0));
    EXPECT_TRUE(games.hear(hostSays("Carol", "canyon.txt", 4000), HOST_B, 100));
    EXPECT_TRUE(games.hear(hostSays("Dan", "duel.txt", 4001), HOST_B, 200))
        << "another port of the same computer is another game";
    ASSERT_EQ(games.size(), 3);
    EXPECT_EQ(games[0].addressText(), "192.0.2.9:27531");
    EXPECT_EQ(games[1].addressText(), "192.0.2.10:4000");
    EXPECT_EQ(games[1].hostText(), "192.0.2.10");
    EXPECT_STREQ(games[2].said.name, "Dan");

    // The same game heard again: kept in its place; a change is a change.
    EXPECT_FALSE(games.hear(hostSays("Bob", "duel.txt"), HOST_A, 2000));
    // This hearing also renews the game's time, which is why Bob's expiry below counts from 2500
    // and not from 0.
    EXPECT_TRUE(games.hear(hostSays("Bob", "maze.txt"), HOST_A, 2500));
    EXPECT_STREQ(games[0].said.arena, "maze.txt");

    // A host that stops waiting leaves at once; one never heard changes nothing.
    LanAnnouncement gone = hostSays("Dan", "duel.txt", 4001);
    gone.waiting = false;
    EXPECT_TRUE(games.hear(gone, HOST_B, 2600));
    // The second goodbye finds nothing to remove, so it reports no change and must not add an
    // entry.
    EXPECT_FALSE(games.hear(gone, HOST_B, 2700));
    ASSERT_EQ(games.size(), 2);
    EXPECT_EQ(games.find(HOST_B, 4001), -1);

    // Not heard for LAN_GAME_EXPIRY_MS: gone (Carol last at 100, Bob at 2500).
    EXPECT_FALSE(games.expire(100 + LAN_GAME_EXPIRY_MS - 1));
    // The limit itself counts as expired: one millisecond earlier Carol was still listed.
    EXPECT_TRUE(games.expire(100 + LAN_GAME_EXPIRY_MS));
    ASSERT_EQ(games.size(), 1);
    EXPECT_STREQ(games[0].said.name, "Bob");
    EXPECT_TRUE(games.expire(2500 + LAN_GAME_EXPIRY_MS));
    EXPECT_EQ(games.size(), 0);
}

TEST(LanGames, AFullListTakesANewcomerOnlyOnceAPlaceIsFree) {
    LanGames games;
    // Hearing times one millisecond apart let the games expire one at a time.
    for (int i = 0; i < LAN_MAX_GAMES; ++i)
        EXPECT_TRUE(games.hear(hostSays("Host", "duel.txt"), HOST_A + i, 1000 + i));
    // The offset of 100 must stay beyond the addresses used in the loop; otherwise this would
    // refresh a listed game instead of bringing a newcomer.
    EXPECT_FALSE(games.hear(hostSays("Late", "duel.txt"), HOST_A + 100, 1500));
    EXPECT_EQ(games.size(), LAN_MAX_GAMES);
    EXPECT_EQ(games.find(HOST_A + 100, 27531), -1);
    games.expire(1000 + LAN_GAME_EXPIRY_MS); // the first one heard goes
    EXPECT_TRUE(games.hear(hostSays("Late", "duel.txt"), HOST_A + 100, 4000));
    // The remaining games move up when the first goes, so the newcomer takes the last index.
    EXPECT_EQ(games.find(HOST_A + 100, 27531), LAN_MAX_GAMES - 1);
}

TEST(LanGames, OnlyAGameOfThisVersionAndProtocolCanBeJoined) {
    struct Case {
        const char* version;
        std::uint16_t protocol;
        bool joinable;
    };
    // The rows expecting false for the version alone need GAME_VERSION to differ from "1.0d".
    const Case cases[] = {
        {GAME_VERSION, NET_PROTOCOL_VERSION, true},
        {"1.0d", NET_PROTOCOL_VERSION, false},
        {GAME_VERSION, NET_PROTOCOL_VERSION + 1, false},
        {"1.0d", 1, false},
    };
    for (const Case& c : cases) {
        LanGames games;
        games.hear(hostSays("Bob", "duel.txt", 27531, c.version, c.protocol), HOST_A, 0);
        ASSERT_EQ(games.size(), 1) << "listed whatever its version";
        EXPECT_EQ(games[0].joinable(), c.joinable) << c.version << " " << c.protocol;
    }
}

TEST(LanPresence, AHostIsAnnouncedAtOnceThenEveryHalfSecondAndItsEndIsSaidOnce) {
    ScriptedLan lan;
    LanPresence presence(lan);
    const LanAnnouncement a = lanAnnouncement("Alice", "duel.txt", 4000);
    // Passes come every 5 ms, 401 in all, so the five announcements show that the pace follows the
    // time handed in and not the number of calls.
    for (std::uint64_t t = 1000; t <= 3000; t += 5)
        presence.update(t, &a, false);
    // At 1000, 1500, 2000, 2500 and 3000.
    ASSERT_EQ(lan.sent.size(), 5u);
    for (const LanAnnouncement& s : lan.sent) {
        EXPECT_STREQ(s.name, "Alice");
        EXPECT_STREQ(s.arena, "duel.txt");
        EXPECT_EQ(s.port, 4000);
        EXPECT_TRUE(s.waiting);
    }
    // A null announcement means the game is no longer offered. The first such pass sends the last
    // announcement again with waiting false; the pass at 3600, over half a second later, shows
    // that it is not repeated.
    presence.update(3005, nullptr, false);
    presence.update(3600, nullptr, false);
    ASSERT_EQ(lan.sent.size(), 6u);
    EXPECT_FALSE(lan.sent.back().waiting);
    EXPECT_STREQ(lan.sent.back().name, "Alice");
    EXPECT_EQ(lan.sentUnreadable, 0);
    EXPECT_EQ(lan.listens, 0) << "a host does not listen";

    // Announcing again starts at once; quiet() says the end.
    presence.update(9000, &a, false);
    // quiet() sends the goodbye by itself, with no further update. Six datagrams went before, so
    // index 6 is the new start and index 7 its end.
    presence.quiet();
    ASSERT_EQ(lan.sent.size(), 8u);
    EXPECT_TRUE(lan.sent[6].waiting);
    EXPECT_FALSE(lan.sent[7].waiting);
}

TEST(LanPresence, HearsOnlyWhileListeningAndEmptiesTheListWhenItStops) {
    ScriptedLan lan;
    LanPresence presence(lan);
    lan.announce(hostSays("Bob", "duel.txt"), HOST_A); // nobody listens: lost
    // This pass opens the port but changes nothing in the list, hence false.
    EXPECT_FALSE(presence.update(0, nullptr, true));
    EXPECT_TRUE(lan.listening);
    EXPECT_EQ(presence.games().size(), 0);

    lan.announce(hostSays("Bob", "duel.txt"), HOST_A);
    lan.arrive({'F', 'L', 1, 0}, HOST_B); // not an announcement: ignored
    std::vector<std::uint8_t> longer = bytesOf(hostSays("Eve", "duel.txt"));
    // The first 63 bytes are still a valid announcement, so a receiver that cut the datagram to
    // that size unnoticed would list Eve.
    longer.resize(longer.size() + 40); // an announcement and more: not one
    lan.arrive(longer, HOST_B);
    EXPECT_TRUE(presence.update(10, nullptr, true));
    ASSERT_EQ(presence.games().size(), 1);
    EXPECT_EQ(presence.games()[0].address, HOST_A);
    EXPECT_FALSE(presence.update(20, nullptr, true)) << "nothing new";
    // Bob was taken in by the pass at 10, so his time runs from there; update() does the expiring
    // itself, with no datagram needed.
    EXPECT_TRUE(presence.update(10 + LAN_GAME_EXPIRY_MS, nullptr, true)) << "no longer heard";
    EXPECT_EQ(presence.games().size(), 0);

    lan.announce(hostSays("Bob", "duel.txt"), HOST_A);
    presence.update(5000, nullptr, true);
    // Dropping Bob from the list is a change to show, so the pass that stops listening returns
    // true.
    EXPECT_TRUE(presence.update(5010, nullptr, false));
    EXPECT_FALSE(lan.listening);
    EXPECT_EQ(presence.games().size(), 0);
    EXPECT_EQ(lan.listens, 1) << "opened once while listening";
}

TEST(LanPresence, ABeaconPortThatCannotBeOpenedIsSaidAndNotTriedEveryPass) {
    ScriptedLan lan;
    lan.listenWorks = false;
    LanPresence presence(lan);
    // The list stays empty, but the new error is also something to show, so the result is true.
    EXPECT_TRUE(presence.update(0, nullptr, true));
    EXPECT_EQ(presence.listenError(), "cannot open port 27530 (is it in use?)");
    // These 199 passes keep asking to listen; none may try the port again or report the same error
    // as news.
    for (std::uint64_t t = 5; t < 1000; t += 5)
        EXPECT_FALSE(presence.update(t, nullptr, true));
    EXPECT_EQ(lan.listens, 1);
    // Listening again later tries again.
    presence.update(1000, nullptr, false);
    EXPECT_TRUE(presence.listenError().empty());
    lan.listenWorks = true;
    presence.update(1005, nullptr, true);
    EXPECT_EQ(lan.listens, 2);
    EXPECT_TRUE(presence.listenError().empty());
    EXPECT_TRUE(lan.listening);
}

} // namespace
