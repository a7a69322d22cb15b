/*
 * Checks the packet format from both ends: messages are encoded to bytes and decoded again, then
 * either compared with what went in or damaged first and expected to fail with a given fault. The
 * helpers supply a valid start message, cut the buffer to the bytes written and pass them to
 * decodeMessage. Some packets are damaged at fixed byte offsets, so those tests depend on the
 * encoders' layout and must change with it.
 */
#include "net/Protocol.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The marker tiles also set the start cells: green's at row 4 and red's in column 20 are read back
// later as greenStart.row and redStart.column. The values must stay acceptable to the decoder,
// because the refusal tests break one field of this message at a time.
StartMessage sampleStart() {
    StartMessage s;
    s.match = 5;
    s.constants.maxShots = 120;
    s.constants.shotSpeed = 4.25f;
    s.arena.setTile(0, 0, TILE_SOLID_ROCK);
    s.arena.setTile(18, 24, TILE_RUBBLE);
    s.arena.setTile(4, 2, TILE_GREEN_START_MARKER);
    s.arena.setTile(7, 20, TILE_RED_START_MARKER);
    s.arena.mirrored[3][3] = 1;
    s.arena.mirrored[18][24] = 1;
    s.random = 0xdeadbeef;
    s.updateLimit = 900;
    return s;
}

// M is deduced from both arguments, so an encoder paired with the wrong message does not compile.
// The length is known only after encoding, so the buffer starts at the largest packet size and is
// then cut; the size tests rely on that exact length.
template <typename M>
std::vector<std::uint8_t> encoded(std::size_t (*encode)(const M&, std::uint8_t*), const M& m) {
    std::vector<std::uint8_t> out(NET_MAX_PACKET);
    out.resize(encode(m, out.data()));
    return out;
}

PacketFault decode(const std::vector<std::uint8_t>& p, NetMessage& m) {
    return decodeMessage(p.data(), p.size(), m);
}

} // namespace

TEST(Protocol, EveryMessageReadsBackAsWritten) {
    NetMessage m;
    HelloMessage h;
    std::strcpy(h.version, "1.1");
    // Sixteen characters and the closing zero, so name must hold at least 17 bytes for this
    // strcpy.
    std::strcpy(h.name, "Sixteen chars ok");
    std::strcpy(h.arena, "twin_forts.txt");
    ASSERT_EQ(decode(encoded(encodeHello, h), m), PacketFault::None);
    EXPECT_EQ(m.kind, NET_HELLO);
    EXPECT_STREQ(m.hello.name, "Sixteen chars ok");
    EXPECT_STREQ(m.hello.version, "1.1");
    EXPECT_STREQ(m.hello.arena, "twin_forts.txt");

    const StartMessage s = sampleStart();
    ASSERT_EQ(decode(encoded(encodeStart, s), m), PacketFault::None);
    EXPECT_EQ(m.start.match, 5);
    EXPECT_EQ(m.start.constants.maxShots, 120);
    EXPECT_EQ(m.start.constants.shotSpeed, 4.25f);
    EXPECT_EQ(std::memcmp(m.start.arena.tiles, s.arena.tiles, sizeof s.arena.tiles), 0);
    EXPECT_EQ(std::memcmp(m.start.arena.mirrored, s.arena.mirrored, sizeof s.arena.mirrored), 0);
    EXPECT_EQ(m.start.arena.greenStart.row, 4);
    EXPECT_EQ(m.start.arena.redStart.column, 20);
    EXPECT_EQ(m.start.random, 0xdeadbeefu);
    EXPECT_EQ(m.start.updateLimit, 900);

    InputMessage in;
    in.match = 3;
    in.current = 1000;
    in.acknowledged = 990;
    // A negative number here and one above 127 in phase catch mixed-up signs: 200 read as a signed
    // byte would come back as -56.
    in.advantage = -2;
    in.phase = 200;
    in.first = 995;
    in.count = NET_MAX_INPUTS;
    // The remainder keeps the controls within 0 to 63, the range of six bits.
    for (int i = 0; i < NET_MAX_INPUTS; ++i)
        in.bits[i] = static_cast<std::uint8_t>(i % 64);
    ASSERT_EQ(decode(encoded(encodeInput, in), m), PacketFault::None);
    EXPECT_EQ(m.input.first, 995);
    EXPECT_EQ(m.input.advantage, -2);
    EXPECT_EQ(m.input.phase, 200);
    EXPECT_EQ(m.input.count, NET_MAX_INPUTS);
    EXPECT_EQ(m.input.bits[NET_MAX_INPUTS - 1], (NET_MAX_INPUTS - 1) % 64);

    HashMessage hm;
    hm.update = 30;
    // All eight bytes differ, so a swapped or lost byte changes the value read.
    hm.hash = 0x0123456789abcdefull;
    ASSERT_EQ(decode(encoded(encodeHash, hm), m), PacketFault::None);
    EXPECT_EQ(m.hash.hash, 0x0123456789abcdefull);

    RefuseMessage r;
    r.reason = REFUSE_VERSION;
    r.protocol = 7;
    std::strcpy(r.version, "2.0");
    ASSERT_EQ(decode(encoded(encodeRefuse, r), m), PacketFault::None);
    EXPECT_EQ(m.refuse.protocol, 7);
    EXPECT_STREQ(m.refuse.version, "2.0");

    LeaveMessage l;
    l.reason = LEAVE_MISMATCH;
    ASSERT_EQ(decode(encoded(encodeLeave, l), m), PacketFault::None);
    EXPECT_EQ(m.leave.reason, LEAVE_MISMATCH);
    ASSERT_EQ(decode(encoded(encodeStarted, StartedMessage{}), m), PacketFault::None);
}

// Every message one byte short or one byte long is refused by its size.
TEST(Protocol, ShortAndLongPacketsAreRefused) {
    InputMessage in;
    // An input packet ends with its control bytes, so one byte less or more no longer agrees with
    // this count.
    in.count = 3;
    const std::vector<std::vector<std::uint8_t>> all = {encoded(encodeHello, HelloMessage{}),
                                                        encoded(encodeRefuse, RefuseMessage{}),
                                                        encoded(encodeStart, sampleStart()),
                                                        encoded(encodeStarted, StartedMessage{}),
                                                        encoded(encodeInput, in),
                                                        encoded(encodeHash, HashMessage{}),
                                                        encoded(encodeLeave, LeaveMessage{})};
    NetMessage m;
    for (const auto& p : all) {
        SCOPED_TRACE(static_cast<int>(p[0]));
        // The untouched packet must pass first, which leaves the changed length as the only cause
        // of the refusals below.
        ASSERT_EQ(decode(p, m), PacketFault::None);
        std::vector<std::uint8_t> shorter(p.begin(), p.end() - 1);
        EXPECT_EQ(decode(shorter, m), PacketFault::BadSize);
        std::vector<std::uint8_t> longer = p;
        longer.push_back(0);
        EXPECT_EQ(decode(longer, m), PacketFault::BadSize);
    }
    EXPECT_EQ(decodeMessage(nullptr, 0, m), PacketFault::Empty);
    // An unknown kind is reported as such, not as a wrong size.
    EXPECT_EQ(decode({0}, m), PacketFault::UnknownKind);
    EXPECT_EQ(decode({NET_KIND_END, 1, 2}, m), PacketFault::UnknownKind);
}

// Values out of range: each case breaks one field of a good packet.
TEST(Protocol, ValuesOutOfRangeAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    InputMessage in;
    in.count = 2;
    auto input = encoded(encodeInput, in);
    auto bits = input;
    // The last byte holds the second input's controls; 64 is 0x40, the first value to need a
    // seventh bit.
    bits.back() = 64;
    cases.push_back({"control bits beyond six", bits});
    auto negative = input;
    // The update starts at byte 2 with its lowest byte first, so byte 5 carries the sign.
    negative[2 + 3] = 0x80; // current update's top byte
    cases.push_back({"negative update", negative});
    HelloMessage h;
    std::strcpy(h.name, "Tab\there");
    cases.push_back({"name with a control character", encoded(encodeHello, h)});
    auto hello = encoded(encodeHello, HelloMessage{});
    hello[3] = 'x'; // after the version's end
    hello[4] = 0;
    hello[5] = 'y';
    cases.push_back({"text after the end of a text", hello});
    StartMessage s = sampleStart();
    auto start = encoded(encodeStart, s);
    auto tile = start;
    tile[2 + 72] = 9;
    cases.push_back({"tile kind 9", tile});
    s = sampleStart();
    // Rows count from 0, so this is the first one past the arena. The encoder writes it unchecked
    // and the decoder has to refuse it.
    s.arena.greenStart.row = ARENA_ROWS;
    cases.push_back({"start cell outside", encoded(encodeStart, s)});
    s = sampleStart();
    s.constants.maxShots = 10; // would be repaired to 50
    cases.push_back({"unrepaired tuning", encoded(encodeStart, s)});
    s = sampleStart();
    s.constants.maxParticles = NET_MAX_PARTICLES + 1;
    cases.push_back({"stores too large for the network", encoded(encodeStart, s)});
    auto refuse = encoded(encodeRefuse, RefuseMessage{});
    refuse[1] = 9;
    cases.push_back({"refusal reason 9", refuse});
    auto leave = encoded(encodeLeave, LeaveMessage{});
    // The reason is byte 2 here but byte 1 in a refusal.
    leave[2] = 0;
    cases.push_back({"leave reason 0", leave});
    NetMessage m;
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.bytes, m), PacketFault::BadValue) << c.what;
}

// One game version everywhere: the package and archive (the build's
// version), the window title, recordings and greetings. Recordings and
// greetings once said "1.1" while the rest said "1.0e".
TEST(Protocol, TheGameVersionIsThePackagesVersion) {
    EXPECT_STREQ(GAME_VERSION, FERROVOX_PACKAGE_VERSION);
    EXPECT_LE(std::strlen(GAME_VERSION), static_cast<std::size_t>(NET_VERSION_LENGTH));
}
