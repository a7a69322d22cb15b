#include "MeetService.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

const MeetAddress HOST = meetIpv4(0xCB007101, 40001);  // 203.0.113.1
const MeetAddress GUEST = meetIpv4(0xC6336402, 40002); // 198.51.100.2

MeetAddress ipv6At(std::uint64_t network, std::uint64_t host, std::uint16_t port) {
    MeetAddress a;
    a.family = 6;
    for (int i = 0; i < 8; ++i) {
        a.bytes[i] = static_cast<std::uint8_t>(network >> (56 - 8 * i));
        a.bytes[8 + i] = static_cast<std::uint8_t>(host >> (56 - 8 * i));
    }
    a.port = port;
    return a;
}

MeetConfig testConfig() {
    MeetConfig c;
    c.instance = 3;
    c.capacity = 64;
    c.roomPort = 27536;
    c.relayPort = 3478;
    c.relaySecret = "a shared secret of the relay";
    c.relayLifetime = 900;
    c.limiterSlots = 64;
    c.roomsPerPrefix = 64; // the whole table: shares have their own tests
    c.restartGrace = 0;    // a fresh service here; the restart has its own tests
    return c;
}

struct Fixture {
    SeededMeetRandom random{12345};
    MeetConfig config = testConfig();
    MeetTime now{1000, 1800000000};
    MeetService service{config, random, now};
    std::uint64_t nonce = 1;

    explicit Fixture(const MeetConfig& c = testConfig())
        : config(c), service(config, random, now) {}

    // Sends a request; the decoded answer, or type 0 when there was none.
    MeetMessage send(MeetMessage m, const MeetAddress& from) {
        std::uint8_t in[MEET_MAX_PACKET];
        const std::size_t n = encodeMeet(m, in);
        EXPECT_EQ(n, MEET_REQUEST_SIZE);
        return raw(in, n, from);
    }
    MeetMessage raw(const std::uint8_t* data, std::size_t size, const MeetAddress& from) {
        std::uint8_t out[MEET_MAX_PACKET];
        const std::size_t answer = service.handle(data, size, from, now, out);
        MeetMessage a;
        a.type = static_cast<MeetType>(0);
        if (answer == 0)
            return a;
        EXPECT_LE(answer, size);
        EXPECT_EQ(decodeMeet(out, answer, a), MeetFault::None);
        return a;
    }
    MeetMessage create(const MeetAddress& from = HOST, std::uint64_t n = 0) {
        MeetMessage m;
        m.type = MEET_CREATE;
        m.nonce = n ? n : ++nonce;
        m.localCount = 1;
        m.locals[0] = meetIpv4(0xC0A80002, 27531);
        return send(m, from);
    }
    MeetMessage join(const char* code, const MeetAddress& from = GUEST, std::uint64_t n = 0) {
        MeetMessage m;
        m.type = MEET_JOIN;
        m.nonce = n ? n : ++nonce;
        std::strcpy(m.code, code);
        m.localCount = 2;
        m.locals[0] = meetIpv4(0x0A000007, 27531);
        m.locals[1] = meetIpv4(0x0A000008, 27531);
        return send(m, from);
    }
    MeetMessage update(const MeetMessage& room, const std::string& description,
                       const MeetAddress& from) {
        MeetMessage m;
        m.type = MEET_UPDATE;
        m.nonce = ++nonce;
        std::strcpy(m.code, room.code);
        std::memcpy(m.token, room.token, MEET_TOKEN_SIZE);
        m.descriptionLength = static_cast<std::uint16_t>(description.size());
        std::memcpy(m.description, description.data(), description.size());
        return send(m, from);
    }
    MeetMessage leave(const MeetMessage& room, const MeetAddress& from) {
        MeetMessage m;
        m.type = MEET_LEAVE;
        m.nonce = ++nonce;
        std::strcpy(m.code, room.code);
        std::memcpy(m.token, room.token, MEET_TOKEN_SIZE);
        return send(m, from);
    }
};

std::string text(const MeetMessage& m) {
    return std::string(reinterpret_cast<const char*>(m.description), m.descriptionLength);
}

} // namespace

TEST(MeetService, HostAndGuestMeet) {
    Fixture f;
    const MeetMessage host = f.create();
    ASSERT_EQ(host.type, MEET_ROOM);
    EXPECT_EQ(host.side, MEET_HOST);
    EXPECT_EQ(meetCodeInstance(host.code), 3);
    EXPECT_TRUE(host.seen == HOST);
    EXPECT_EQ(host.roomPort, 27536);
    EXPECT_EQ(host.relayPort, 3478);
    EXPECT_EQ(host.roomLifetime, 600);

    // Nobody there yet; the host publishes its description.
    MeetMessage peer = f.update(host, "host candidates", HOST);
    ASSERT_EQ(peer.type, MEET_PEER);
    EXPECT_EQ(peer.peerPresent, 0);

    const MeetMessage guest = f.join(host.code);
    ASSERT_EQ(guest.type, MEET_ROOM);
    EXPECT_EQ(guest.side, MEET_GUEST);
    EXPECT_STREQ(guest.code, host.code);
    EXPECT_TRUE(guest.seen == GUEST);
    EXPECT_NE(std::memcmp(guest.token, host.token, MEET_TOKEN_SIZE), 0);
    EXPECT_STRNE(guest.relayUser, host.relayUser);

    // The guest learns the host: as seen, its own addresses, its description.
    peer = f.update(guest, "guest candidates", GUEST);
    ASSERT_EQ(peer.type, MEET_PEER);
    EXPECT_EQ(peer.peerPresent, 1);
    EXPECT_TRUE(peer.seen == HOST);
    ASSERT_EQ(peer.localCount, 1);
    EXPECT_TRUE(peer.locals[0] == meetIpv4(0xC0A80002, 27531));
    EXPECT_EQ(text(peer), "host candidates");

    // The host learns the guest; an empty update keeps its description.
    peer = f.update(host, "", HOST);
    ASSERT_EQ(peer.peerPresent, 1);
    EXPECT_TRUE(peer.seen == GUEST);
    EXPECT_EQ(peer.localCount, 2);
    EXPECT_EQ(text(peer), "guest candidates");
    EXPECT_EQ(text(f.update(guest, "", GUEST)), "host candidates");

    EXPECT_EQ(f.service.counts().created, 1u);
    EXPECT_EQ(f.service.counts().joined, 1u);
}

TEST(MeetService, OneGuestPerRoom) {
    Fixture f;
    const MeetMessage host = f.create();
    const MeetMessage guest = f.join(host.code, GUEST, 500);
    ASSERT_EQ(guest.type, MEET_ROOM);
    // The guest's answer lost: its repeat (same address, same nonce; over UDP
    // or over TCP, from any port) gets the same room.
    MeetAddress otherPort = GUEST;
    otherPort.port = 51000;
    for (const MeetAddress& from : {GUEST, otherPort}) {
        const MeetMessage again = f.join(host.code, from, 500);
        ASSERT_EQ(again.type, MEET_ROOM);
        EXPECT_EQ(std::memcmp(again.token, guest.token, MEET_TOKEN_SIZE), 0);
    }
    // Anyone else (even with that nonce), or the same sender with a new
    // request, finds the room taken.
    const MeetAddress third = meetIpv4(0xCB007163, 5000);
    for (const MeetMessage& m :
         {f.join(host.code, third), f.join(host.code, third, 500), f.join(host.code, GUEST)}) {
        ASSERT_EQ(m.type, MEET_ERROR);
        EXPECT_EQ(m.error, MEET_ERR_TAKEN);
    }
    // The guest leaving (connected, or giving up) keeps the room taken: one
    // guest per room, ever; its token no longer opens anything.
    EXPECT_EQ(f.leave(guest, GUEST).type, MEET_LEFT);
    EXPECT_EQ(f.update(host, "", HOST).peerPresent, 1);
    EXPECT_EQ(f.join(host.code, third).error, MEET_ERR_TAKEN);
    EXPECT_EQ(f.update(guest, "x", GUEST).error, MEET_ERR_UNKNOWN_CODE);
    EXPECT_EQ(f.leave(guest, GUEST).error, MEET_ERR_UNKNOWN_CODE);
    // The host leaving ends the room.
    EXPECT_EQ(f.leave(host, HOST).type, MEET_LEFT);
    EXPECT_EQ(f.update(host, "", HOST).error, MEET_ERR_UNKNOWN_CODE);
    EXPECT_EQ(f.join(host.code, meetIpv4(0xCB007164, 1)).error, MEET_ERR_UNKNOWN_CODE);
}

TEST(MeetService, ARepeatedCreateGetsTheSameRoom) {
    Fixture f;
    const MeetMessage first = f.create(HOST, 900);
    MeetAddress otherPort = HOST;
    otherPort.port = 52000; // the same game asking over TCP once UDP went unanswered
    for (const MeetAddress& from : {HOST, otherPort}) {
        const MeetMessage repeat = f.create(from, 900);
        ASSERT_EQ(repeat.type, MEET_ROOM);
        EXPECT_STREQ(repeat.code, first.code);
        EXPECT_EQ(std::memcmp(repeat.token, first.token, MEET_TOKEN_SIZE), 0);
    }
    const MeetMessage fresh = f.create(HOST, 901);
    EXPECT_STRNE(fresh.code, first.code);
    // Another address's request with that nonce is its own.
    const MeetMessage other = f.create(GUEST, 900);
    ASSERT_EQ(other.type, MEET_ROOM);
    EXPECT_STRNE(other.code, first.code);
    EXPECT_EQ(f.service.counts().created, 3u);
}

// A third party who knows no code (or a code but no token) learns nothing and
// changes nothing.
TEST(MeetService, StrangersLearnNothing) {
    Fixture f;
    const MeetMessage host = f.create();
    const MeetMessage guest = f.join(host.code);
    ASSERT_EQ(f.update(host, "secret host description", HOST).type, MEET_PEER);
    const MeetAddress stranger = meetIpv4(0xCB0071FE, 6000);

    MeetMessage forged = guest;
    forged.token[0] ^= 1;
    MeetMessage otherInstance = host;
    otherInstance.code[0] = otherInstance.code[0] == '2' ? '3' : '2';
    MeetMessage wrongCode = host;
    wrongCode.code[8] = wrongCode.code[8] == '2' ? '3' : '2';
    for (const MeetMessage& probe : {forged, otherInstance, wrongCode}) {
        const MeetMessage a = f.update(probe, "injected", stranger);
        ASSERT_EQ(a.type, MEET_ERROR);
        EXPECT_EQ(a.error, MEET_ERR_UNKNOWN_CODE);
        EXPECT_EQ(f.leave(probe, stranger).error, MEET_ERR_UNKNOWN_CODE);
    }
    // Nothing changed: each side still sees the other's own description.
    EXPECT_EQ(text(f.update(guest, "guest", GUEST)), "secret host description");
    EXPECT_EQ(text(f.update(host, "", HOST)), "guest");
    EXPECT_EQ(f.join(otherInstance.code, stranger).error, MEET_ERR_UNKNOWN_CODE);
}

TEST(MeetService, RoomsExpireWhenUnused) {
    Fixture f;
    const MeetMessage host = f.create();
    f.now.steady += 599; // kept alive by its updates
    ASSERT_EQ(f.update(host, "", HOST).type, MEET_PEER);
    f.now.steady += 599;
    const MeetMessage guest = f.join(host.code);
    ASSERT_EQ(guest.type, MEET_ROOM);
    EXPECT_EQ(f.service.liveRooms(f.now), 1u);
    f.now.steady += 600;
    EXPECT_EQ(f.service.liveRooms(f.now), 0u);
    for (const MeetMessage& a : {f.update(host, "", HOST), f.update(guest, "", GUEST),
                                 f.join(host.code, meetIpv4(0xCB007170, 1))}) {
        ASSERT_EQ(a.type, MEET_ERROR);
        EXPECT_EQ(a.error, MEET_ERR_EXPIRED);
    }
}

TEST(MeetService, AFullTableRefusesAndExpiredRoomsMakePlace) {
    MeetConfig c = testConfig();
    c.capacity = 4;
    c.createsPerWindow = 1000;
    Fixture f(c);
    int made = 0;
    MeetMessage a;
    for (int i = 0; i < 40; ++i) {
        a = f.create();
        if (a.type != MEET_ROOM)
            break;
        ++made;
    }
    EXPECT_EQ(made, 4);
    ASSERT_EQ(a.type, MEET_ERROR);
    EXPECT_EQ(a.error, MEET_ERR_FULL);
    f.now.steady += c.roomLifetime;
    EXPECT_EQ(f.create().type, MEET_ROOM);
}

TEST(MeetService, JoinsAndCreatesAreLimitedPerAddress) {
    Fixture f;
    const MeetMessage host = f.create();
    // Guessing codes from one address: stopped after joinsPerWindow, whatever the port.
    int answered = 0;
    MeetMessage a;
    for (std::uint32_t i = 0; i < f.config.joinsPerWindow + 5; ++i) {
        char code[MEET_CODE_LENGTH + 1];
        meetMakeCode(3, i, code);
        a = f.join(code, meetIpv4(0xC6336409, static_cast<std::uint16_t>(1000 + i)));
        answered += a.error == MEET_ERR_UNKNOWN_CODE;
    }
    EXPECT_EQ(answered, static_cast<int>(f.config.joinsPerWindow));
    EXPECT_EQ(a.error, MEET_ERR_RATE_LIMITED);
    // Even the right code is refused while the address is held back.
    EXPECT_EQ(f.join(host.code, meetIpv4(0xC6336409, 999)).error, MEET_ERR_RATE_LIMITED);
    // Another address is not.
    EXPECT_EQ(f.join(host.code).type, MEET_ROOM);
    // The window passes.
    f.now.steady += f.config.limitWindow;
    EXPECT_EQ(f.join(host.code, meetIpv4(0xC6336409, 999)).error, MEET_ERR_TAKEN);

    // Creating rooms (the window above started again for the host's address).
    for (std::uint32_t i = 0; i < f.config.createsPerWindow; ++i)
        ASSERT_EQ(f.create().type, MEET_ROOM);
    EXPECT_EQ(f.create().error, MEET_ERR_RATE_LIMITED);
}

// The limiter's table is small and fixed: senders beyond it push out the
// oldest, and the table never grows.
TEST(MeetService, TheLimiterTableStaysFixed) {
    MeetConfig c = testConfig();
    c.limiterSlots = 8;
    Fixture f(c);
    for (std::uint32_t i = 0; i < 1000; ++i) {
        const MeetMessage a = f.join("322222222", meetIpv4(0xCB000000 + (i << 8), 1));
        ASSERT_EQ(a.error, MEET_ERR_UNKNOWN_CODE) << i;
    }
}

TEST(MeetService, JunkAnswersAndOtherVersions) {
    Fixture f;
    std::uint8_t junk[MEET_REQUEST_SIZE] = {'x', 'y'};
    EXPECT_EQ(f.raw(junk, sizeof junk, HOST).type, 0);
    // An answer sent to the service is never answered (two services cannot chat).
    std::uint8_t p[MEET_MAX_PACKET];
    std::size_t n = encodeMeet(meetError(5, MEET_ERR_MALFORMED), p);
    EXPECT_EQ(f.raw(p, n, HOST).type, 0);
    // A request of another version: told so, with its nonce.
    MeetMessage create;
    create.type = MEET_CREATE;
    create.nonce = 4242;
    n = encodeMeet(create, p);
    p[2] = MEET_PROTOCOL_VERSION + 1;
    MeetMessage a = f.raw(p, n, HOST);
    ASSERT_EQ(a.type, MEET_ERROR);
    EXPECT_EQ(a.error, MEET_ERR_VERSION);
    EXPECT_EQ(a.nonce, 4242u);
    // Malformed: told so; but a short one gets nothing larger than itself.
    p[2] = MEET_PROTOCOL_VERSION;
    p[12] = 9; // too many local addresses
    a = f.raw(p, n, HOST);
    EXPECT_EQ(a.error, MEET_ERR_MALFORMED);
    EXPECT_EQ(f.raw(p, MEET_HEADER_SIZE, HOST).type, 0);
    EXPECT_EQ(f.service.counts().created, 0u);
}

TEST(MeetService, CodesAreRandomAndSpread) {
    MeetConfig c = testConfig();
    c.capacity = 1024;
    c.createsPerWindow = 1000000;
    c.prefixCreatesPerWindow = 1000000;
    c.roomsPerPrefix = 1024;
    Fixture f(c);
    std::set<std::string> codes;
    for (int i = 0; i < 200; ++i) {
        const MeetMessage a = f.create();
        ASSERT_EQ(a.type, MEET_ROOM);
        EXPECT_TRUE(meetCodeValid(a.code));
        codes.insert(a.code);
    }
    EXPECT_EQ(codes.size(), 200u);
}

// The relay login: the published HMAC-SHA1 vectors (RFC 2202 cases 1 and 2),
// and the same login computed by openssl, independently of the code here.
TEST(MeetService, RelayLoginsAreHmacSha1OfTheUser) {
    char out[MEET_MAX_LOGIN + 1];
    hmacSha1Base64(std::string(20, '\x0b'), "Hi There", out);
    EXPECT_STREQ(out, "thcxhlUFcmTii8C2+zeMjvFGvgA="); // b617318655057264e28bc0b6fb378c8ef146be00
    hmacSha1Base64("Jefe", "what do ya want for nothing?", out);
    EXPECT_STREQ(out, "7/zfauXrL6LSdBbV8YTfnCWafHk="); // effcdf6ae5eb2fa2d27416d5f184df9c259a7c79

    char user[MEET_MAX_LOGIN + 1];
    char password[MEET_MAX_LOGIN + 1];
    relayLogin("Jefe", 1800003600, "K7MXQ4PA2h", user, password);
    EXPECT_STREQ(user, "1800003600:K7MXQ4PA2h");
    const std::string command = "printf '%s' '1800003600:K7MXQ4PA2h' | openssl dgst -sha1 -hmac "
                                "'Jefe' -binary | openssl base64 2>/dev/null";
    std::FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, p) != nullptr;
    const int status = pclose(p);
    if (!read || status != 0)
        GTEST_SKIP() << "openssl is not installed";
    line[std::strcspn(line, "\n")] = '\0';
    EXPECT_STREQ(password, line);
}

namespace {

// The part of a relay user name after its expiry: what the relay counts by.
std::string relayTagOf(const MeetMessage& room) {
    const std::string user = room.relayUser;
    return user.substr(user.find(':') + 1);
}

} // namespace

// A login names its expiry and its side's network: every room of one network
// shares a tag, which the relay's quota counts, the same after a restart;
// networks differ, and so do the tags of another secret.
TEST(MeetService, RoomsCarryTimeLimitedRelayLoginsTaggedByNetwork) {
    Fixture f;
    const MeetMessage host = f.create();
    const std::string tag = relayTagOf(host);
    ASSERT_EQ(tag.size(), static_cast<std::size_t>(MEET_RELAY_TAG_LENGTH));
    char user[MEET_MAX_LOGIN + 1];
    char password[MEET_MAX_LOGIN + 1];
    relayLogin(f.config.relaySecret, f.now.unix + f.config.relayLifetime, tag.c_str(), user,
               password);
    EXPECT_STREQ(host.relayUser, user);
    EXPECT_STREQ(host.relayPassword, password);

    const MeetMessage neighbour = f.create(meetIpv4(0xCB00714D, 9)); // 203.0.113.77: same /24
    const MeetMessage guest = f.join(host.code);                     // 198.51.100.2
    const MeetMessage v6a = f.create(ipv6At(0x20010db8000000bbull, 1, 1));
    const MeetMessage v6b = f.create(ipv6At(0x20010db8000000bbull, 0x99, 2)); // the same /64
    EXPECT_EQ(relayTagOf(neighbour), tag);
    EXPECT_NE(relayTagOf(guest), tag);
    EXPECT_EQ(relayTagOf(v6a), relayTagOf(v6b));
    EXPECT_NE(relayTagOf(v6a), tag);

    Fixture again; // the same secret, started anew
    EXPECT_EQ(relayTagOf(again.create()), tag);
    MeetConfig other = testConfig();
    other.relaySecret = "another operator's secret";
    Fixture elsewhere(other);
    EXPECT_NE(relayTagOf(elsewhere.create()), tag);
}

// A side renews its relay login while the room lives: the same room and
// token, a login valid from now on; a wrong token or an ended room gets none.
TEST(MeetService, RenewalGivesAFreshRelayLogin) {
    Fixture f;
    const MeetMessage host = f.create();
    const MeetMessage guest = f.join(host.code);
    f.now.steady += 500;
    f.now.unix += 500;
    auto renew = [&f](const MeetMessage& room, const MeetAddress& from) {
        MeetMessage m;
        m.type = MEET_RENEW;
        m.nonce = ++f.nonce;
        std::strcpy(m.code, room.code);
        std::memcpy(m.token, room.token, MEET_TOKEN_SIZE);
        return f.send(m, from);
    };
    for (const MeetMessage* side : {&host, &guest}) {
        const MeetMessage a = renew(*side, side == &host ? HOST : GUEST);
        ASSERT_EQ(a.type, MEET_ROOM);
        EXPECT_EQ(a.side, side->side);
        EXPECT_STREQ(a.code, host.code);
        EXPECT_EQ(std::memcmp(a.token, side->token, MEET_TOKEN_SIZE), 0);
        char user[MEET_MAX_LOGIN + 1];
        char password[MEET_MAX_LOGIN + 1];
        const std::string tag = relayTagOf(*side);
        relayLogin(f.config.relaySecret, f.now.unix + f.config.relayLifetime, tag.c_str(), user,
                   password);
        EXPECT_STREQ(a.relayUser, user);
        EXPECT_STREQ(a.relayPassword, password);
    }
    MeetMessage forged = host;
    forged.token[3] ^= 0x40;
    EXPECT_EQ(renew(forged, HOST).error, MEET_ERR_UNKNOWN_CODE);
    // Near the room's whole-life bound a login ends with the room.
    const std::uint64_t end = f.now.unix - 500 + f.config.roomMaxLife;
    while (f.now.unix + f.config.relayLifetime < end) {
        f.now.steady += 300;
        f.now.unix += 300;
        ASSERT_EQ(f.update(host, "", HOST).type, MEET_PEER);
    }
    const MeetMessage last = renew(host, HOST);
    ASSERT_EQ(last.type, MEET_ROOM);
    EXPECT_EQ(std::string(last.relayUser), std::to_string(end) + ":" + relayTagOf(host));
    ASSERT_EQ(f.leave(host, HOST).type, MEET_LEFT);
    EXPECT_EQ(renew(guest, GUEST).error, MEET_ERR_UNKNOWN_CODE);
    // Each login given counted, the refused ones not.
    EXPECT_EQ(f.service.counts().renewed, 3u);
}

namespace {

// The service's own defaults (table, limits, shares), as an operator runs it.
MeetConfig defaultConfig() {
    MeetConfig c;
    c.roomPort = 27533;
    c.relaySecret = "the operator's secret";
    c.restartGrace = 0;
    return c;
}

int roomsMade(Fixture& f, const std::vector<MeetAddress>& senders, int each) {
    int made = 0;
    for (int round = 0; round < each; ++round)
        for (const MeetAddress& a : senders)
            made += f.create(a).type == MEET_ROOM;
    return made;
}

} // namespace

// A stranger with many addresses fills the table: 20 CREATEs from each of
// 1,020 addresses (spread over as many networks, or packed into four /24s, or
// all in one IPv6 /64); then 40 newcomers from networks of their own.
TEST(MeetService, NewcomersGetRoomsAfterAFlood) {
    struct Case {
        const char* what;
        MeetAddress (*sender)(int i);
        int atMost; // rooms the flood may make, 0: as many as the table holds
    };
    const Case cases[] = {
        {"one address per /24", [](int i) { return meetIpv4(0x0B000001 + (i << 8), 4000); }, 0},
        {"four /24s",
         [](int i) { return meetIpv4(0x0C000000 + (i / 255 << 8) + i % 255 + 1, 4000); }, 4 * 60},
        {"one IPv6 /64", [](int i) { return ipv6At(0x20010db800010002ull, 1000 + i, 4000); }, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(defaultConfig());
        std::vector<MeetAddress> flood;
        for (int i = 0; i < 1020; ++i)
            flood.push_back(c.sender(i));
        const int held = roomsMade(f, flood, 20);
        if (c.atMost > 0) {
            EXPECT_LE(held, c.atMost);
        }
        EXPECT_LE(f.service.liveRooms(f.now), f.config.capacity);
        int got = 0;
        for (int i = 0; i < 40; ++i) {
            const MeetMessage a = f.create(meetIpv4(0xC6336400 + (i << 8) + 7, 5000));
            got += a.type == MEET_ROOM;
        }
        EXPECT_GE(got, 39);
    }
}

// One address keeps its rooms alive by UPDATE while creating all it may:
// it never holds more than one network's share of the table.
TEST(MeetService, RoomsKeptAliveHoldNoMoreThanTheirShare) {
    Fixture f(defaultConfig());
    std::vector<MeetAddress> flood;
    for (int i = 0; i < 1020; ++i)
        flood.push_back(meetIpv4(0x0B000001 + (i << 8), 4000));
    roomsMade(f, flood, 20);
    const MeetAddress keeper = meetIpv4(0xCB0071AA, 7000);
    std::vector<MeetMessage> kept;
    std::size_t most = 0;
    for (int minute = 0; minute < 40; ++minute) {
        for (int i = 0; i < 25; ++i) {
            const MeetMessage a = f.create(keeper);
            if (a.type == MEET_ROOM)
                kept.push_back(a);
        }
        std::vector<MeetMessage> alive;
        for (const MeetMessage& room : kept)
            if (f.update(room, "", keeper).type == MEET_PEER)
                alive.push_back(room);
        kept = alive;
        most = std::max(most, kept.size());
        f.now.steady += 60;
        f.now.unix += 60;
    }
    EXPECT_GT(most, 100u); // it did get rooms
    EXPECT_LE(most, f.service.roomsPerPrefix());
    EXPECT_EQ(f.service.roomsPerPrefix(), 8192u / 64);
    // Many addresses of one IPv6 /64 are one network: one share between them.
    kept.clear();
    for (int minute = 0; minute < 5; ++minute) {
        for (int i = 0; i < 200; ++i) {
            const MeetMessage a = f.create(ipv6At(0x20010db8000000aaull, minute * 1000 + i, 9));
            if (a.type == MEET_ROOM)
                kept.push_back(a);
        }
        f.now.steady += 60;
        f.now.unix += 60;
    }
    EXPECT_LE(kept.size(), f.service.roomsPerPrefix());
    EXPECT_GT(kept.size(), 100u);
}

// A room's whole life is bounded whatever keeps it busy; a guest in a room
// never makes way for a newcomer.
TEST(MeetService, ARoomsLifeIsBoundedAndJoinedRoomsStay) {
    MeetConfig c = testConfig();
    c.roomMaxLife = 1800;
    Fixture f(c);
    const MeetMessage host = f.create();
    for (int i = 0; i < 5; ++i) {
        f.now.steady += 300;
        ASSERT_EQ(f.update(host, "", HOST).type, MEET_PEER) << i;
    }
    f.now.steady += 300; // 1800 s after it was made, busy all along
    EXPECT_EQ(f.update(host, "", HOST).error, MEET_ERR_EXPIRED);

    MeetConfig small = testConfig();
    small.capacity = 8;
    small.createsPerWindow = 1000;
    small.prefixCreatesPerWindow = 1000;
    Fixture g(small);
    std::vector<MeetMessage> joined;
    for (int i = 0; i < 8; ++i) {
        const MeetMessage room = g.create(HOST);
        ASSERT_EQ(room.type, MEET_ROOM);
        ASSERT_EQ(g.join(room.code, meetIpv4(0xC6336400 + (i << 8), 1)).type, MEET_ROOM);
        joined.push_back(room);
    }
    // Newcomers from ever new networks are refused, as many as they come
    // (each a network the service never saw: its table of networks stays as it was).
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(g.create(ipv6At(0x20010db800000000ull + i, 1, 1)).error, MEET_ERR_FULL) << i;
    for (const MeetMessage& room : joined)
        EXPECT_EQ(g.update(room, "", HOST).type, MEET_PEER);
    EXPECT_EQ(g.service.counts().evicted, 0u);
}

namespace {

// A service of the same instance and secret started later, as after a restart.
struct Restarted {
    SeededMeetRandom random{777};
    MeetService service;
    Restarted(const MeetConfig& c, const MeetTime& started) : service(c, random, started) {}
};

} // namespace

// The service restarted between create and join: the host's next UPDATE
// brings the room back, the guest joins and each learns the other; a guest
// who joined before the restart comes back with its own token too.
TEST(MeetService, RoomsSurviveARestart) {
    MeetConfig c = testConfig();
    c.restartGrace = 5;
    c.recoverWindow = 60;
    Fixture before(c);
    const MeetMessage host = before.create();
    ASSERT_EQ(before.update(host, "host candidates", HOST).type, MEET_PEER);
    const MeetMessage other = before.create(meetIpv4(0xCB007120, 1));
    const MeetMessage otherGuest = before.join(other.code);
    ASSERT_EQ(otherGuest.type, MEET_ROOM);

    Fixture after(c);
    after.now.steady = 50;
    after.now.unix = before.now.unix + 3;
    Restarted r(c, after.now);
    auto ask = [&](const MeetMessage& m, const MeetAddress& from) {
        std::uint8_t in[MEET_MAX_PACKET], out[MEET_MAX_PACKET];
        const std::size_t n = encodeMeet(m, in);
        const std::size_t a = r.service.handle(in, n, from, after.now, out);
        MeetMessage back;
        back.type = static_cast<MeetType>(0);
        if (a > 0) {
            EXPECT_EQ(decodeMeet(out, a, back), MeetFault::None);
        }
        return back;
    };
    auto request = [](MeetType type, const MeetMessage& room, const char* text) {
        MeetMessage m;
        m.type = type;
        m.nonce = 77;
        std::strcpy(m.code, room.code);
        std::memcpy(m.token, room.token, MEET_TOKEN_SIZE);
        m.descriptionLength = static_cast<std::uint16_t>(std::strlen(text));
        std::memcpy(m.description, text, m.descriptionLength);
        return m;
    };
    MeetMessage join;
    join.type = MEET_JOIN;
    join.nonce = 78;
    std::strcpy(join.code, host.code);
    // Just after the start the guest's JOIN waits: no answer yet.
    EXPECT_EQ(ask(join, GUEST).type, 0);
    // The host's UPDATE brings the room back; the guest's JOIN, sent again, gets in.
    MeetMessage a = ask(request(MEET_UPDATE, host, "host candidates"), HOST);
    ASSERT_EQ(a.type, MEET_PEER);
    EXPECT_EQ(a.peerPresent, 0);
    const MeetMessage guest = ask(join, GUEST);
    ASSERT_EQ(guest.type, MEET_ROOM);
    a = ask(request(MEET_UPDATE, guest, "guest candidates"), GUEST);
    ASSERT_EQ(a.peerPresent, 1);
    EXPECT_TRUE(a.seen == HOST);
    EXPECT_EQ(text(a), "host candidates");
    a = ask(request(MEET_UPDATE, host, ""), HOST);
    EXPECT_EQ(text(a), "guest candidates");

    // The room whose guest joined before the restart: the guest comes back
    // first, then its host; a third party cannot join it meanwhile.
    a = ask(request(MEET_UPDATE, otherGuest, "g"), GUEST);
    ASSERT_EQ(a.type, MEET_PEER);
    EXPECT_EQ(a.peerPresent, 0);
    MeetMessage third = join;
    std::strcpy(third.code, other.code);
    after.now.steady += 5; // past the grace: unknown codes are answered again
    EXPECT_EQ(ask(third, meetIpv4(0xCB007130, 1)).error, MEET_ERR_TAKEN);
    ASSERT_EQ(ask(request(MEET_UPDATE, other, "h"), meetIpv4(0xCB007120, 1)).peerPresent, 1);
    EXPECT_EQ(text(ask(request(MEET_UPDATE, otherGuest, ""), GUEST)), "h");
    EXPECT_EQ(r.service.counts().recovered, 2u);

    // What a restart does not bring back: forged tokens, another secret's
    // tokens, rooms this run saw end, and anything after the window.
    MeetMessage forged = request(MEET_UPDATE, host, "");
    forged.token[9] ^= 1;
    MeetMessage unknown = request(MEET_UPDATE, other, "");
    std::strcpy(unknown.code, "322222222");
    unknown.code[0] = host.code[0];
    EXPECT_EQ(ask(forged, HOST).error, MEET_ERR_UNKNOWN_CODE);
    EXPECT_EQ(ask(unknown, HOST).error, MEET_ERR_UNKNOWN_CODE);
    ASSERT_EQ(ask(request(MEET_LEAVE, host, ""), HOST).type, MEET_LEFT);
    EXPECT_EQ(ask(request(MEET_UPDATE, host, ""), HOST).error, MEET_ERR_UNKNOWN_CODE);
    MeetConfig otherSecret = c;
    otherSecret.relaySecret = "not the operator's secret";
    Restarted elsewhere(otherSecret, after.now);
    std::uint8_t in[MEET_MAX_PACKET], out[MEET_MAX_PACKET];
    std::size_t n = encodeMeet(request(MEET_UPDATE, other, ""), in);
    std::size_t got = elsewhere.service.handle(in, n, HOST, after.now, out);
    MeetMessage e;
    ASSERT_EQ(decodeMeet(out, got, e), MeetFault::None);
    EXPECT_EQ(e.error, MEET_ERR_UNKNOWN_CODE);
    Restarted late(c, after.now);
    MeetTime later = after.now;
    later.steady += c.recoverWindow;
    later.unix += c.recoverWindow;
    got = late.service.handle(in, n, HOST, later, out);
    ASSERT_EQ(decodeMeet(out, got, e), MeetFault::None);
    EXPECT_EQ(e.error, MEET_ERR_UNKNOWN_CODE);
}
