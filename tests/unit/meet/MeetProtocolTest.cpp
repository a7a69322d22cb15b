/*
 * Checks the meeting protocol's packets in both directions: encodeMeet() turns a MeetMessage into
 * bytes, decodeMeet() reads bytes into a message and returns a MeetFault. everyMessage() supplies
 * valid messages, which the tests encode and then compare, measure or damage. Tests that need a
 * certain message take it by its index in that list, so its order matters. The last test covers
 * room codes and the port derived from an instance.
 */
#include "meet/MeetProtocol.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A message the encoder refuses comes back as an empty vector, since encodeMeet() then returns 0.
std::vector<std::uint8_t> encoded(const MeetMessage& m) {
    std::vector<std::uint8_t> out(MEET_MAX_PACKET);
    out.resize(encodeMeet(m, out.data()));
    return out;
}

// An empty vector may hand over a null pointer with size 0, so the decoder has to look at the size
// before any byte.
MeetFault decode(const std::vector<std::uint8_t>& p, MeetMessage& m) {
    return decodeMeet(p.data(), p.size(), m);
}

// Sets nonce, code and token whatever the type; the type decides which of them reach the wire. The
// token's bytes run from 0xA0 to 0xAF, all different, so a shifted copy shows.
MeetMessage message(MeetType type) {
    MeetMessage m;
    m.type = type;
    m.nonce = 0x0102030405060708ull;
    std::strcpy(m.code, "K7MXQ4PA2");
    for (int i = 0; i < MEET_TOKEN_SIZE; ++i)
        m.token[i] = static_cast<std::uint8_t>(0xA0 + i);
    return m;
}

MeetAddress ipv6(std::uint16_t port) {
    MeetAddress a;
    a.family = 6;
    a.bytes[0] = 0x20;
    a.bytes[1] = 0x01;
    a.bytes[2] = 0x0d;
    a.bytes[3] = 0xb8;
    a.bytes[15] = 7;
    a.port = port;
    return a;
}

// Does not check the length: the text must fit in MEET_MAX_DESCRIPTION. The length is kept beside
// the bytes and no terminator is written.
void setDescription(MeetMessage& m, const std::string& text) {
    m.descriptionLength = static_cast<std::uint16_t>(text.size());
    std::memcpy(m.description, text.data(), text.size());
}

// One of every message with every field used, the largest where sizes vary.
std::vector<MeetMessage> everyMessage() {
    // The tests below pick by position: 0 CREATE, 1 JOIN, 2 UPDATE, 4 ROOM, 5 PEER, 8 ERROR, 9
    // RENEW. A new message belongs at the end, or those indices shift.
    std::vector<MeetMessage> all;
    MeetMessage create = message(MEET_CREATE);
    create.localCount = MEET_MAX_LOCALS;
    create.locals[0] = meetIpv4(0xC0A80102, 27531);
    create.locals[1] = ipv6(27531);
    // Ports 1 and 65535 are the ends of the valid range, as 0 counts as no port.
    create.locals[2] = meetIpv4(0x0A000005, 1);
    create.locals[3] = meetIpv4(0xAC100001, 65535);
    all.push_back(create);
    MeetMessage join = message(MEET_JOIN);
    join.localCount = 1;
    join.locals[0] = meetIpv4(0xC0A80103, 40000);
    all.push_back(join);
    MeetMessage update = message(MEET_UPDATE);
    setDescription(update, std::string(MEET_MAX_DESCRIPTION, 'c'));
    all.push_back(update);
    all.push_back(message(MEET_LEAVE));
    MeetMessage room = message(MEET_ROOM);
    room.side = MEET_GUEST;
    room.seen = meetIpv4(0xCB007105, 61000);
    room.roomPort = 27533;
    room.relayPort = 3478;
    room.relayTcpPort = 3479;
    room.relayTlsPort = 443;
    room.roomLifetime = 600;
    // memset writes no terminator, so the end of this string rests on what a new MeetMessage holds
    // after it. The password's length matters too: the malformed cases count back from the
    // packet's end to hit the password or the user.
    std::memset(room.relayUser, 'u', MEET_MAX_LOGIN);
    std::strcpy(room.relayPassword, "q3Z+/w==");
    all.push_back(room);
    MeetMessage peer = message(MEET_PEER);
    peer.peerPresent = 1;
    // IPv6 addresses throughout and a full description make this the largest PEER, which the size
    // test below depends on.
    peer.seen = ipv6(50000);
    peer.localCount = MEET_MAX_LOCALS;
    for (int i = 0; i < MEET_MAX_LOCALS; ++i)
        peer.locals[i] = ipv6(static_cast<std::uint16_t>(1000 + i));
    setDescription(peer, std::string(MEET_MAX_DESCRIPTION, '\xff'));
    all.push_back(peer);
    MeetMessage nobody = message(MEET_PEER);
    all.push_back(nobody);
    all.push_back(message(MEET_LEFT));
    all.push_back(meetError(0x0102030405060708ull, MEET_ERR_RATE_LIMITED));
    all.push_back(message(MEET_RENEW));
    return all;
}

} // namespace

// Comparing the bytes of a second encoding covers what the packet carries without naming each
// field. A field that encoder and decoder both dropped would still pass, so the second half
// compares chosen fields with the values everyMessage() put in.
TEST(MeetProtocol, EveryMessageReadsBackAsWritten) {
    for (const MeetMessage& m : everyMessage()) {
        SCOPED_TRACE(static_cast<int>(m.type));
        const std::vector<std::uint8_t> p = encoded(m);
        ASSERT_GE(p.size(), MEET_HEADER_SIZE);
        ASSERT_LE(p.size(), MEET_MAX_PACKET);
        MeetMessage back;
        ASSERT_EQ(decode(p, back), MeetFault::None);
        EXPECT_EQ(back.type, m.type);
        EXPECT_EQ(back.nonce, m.nonce);
        // Written again from what was read: the same bytes.
        EXPECT_EQ(encoded(back), p);
    }
    MeetMessage m;
    const std::vector<MeetMessage> all = everyMessage();
    ASSERT_EQ(decode(encoded(all[0]), m), MeetFault::None);
    EXPECT_EQ(m.localCount, MEET_MAX_LOCALS);
    EXPECT_TRUE(m.locals[1] == ipv6(27531));
    EXPECT_EQ(m.locals[3].port, 65535);
    ASSERT_EQ(decode(encoded(all[2]), m), MeetFault::None);
    EXPECT_STREQ(m.code, "K7MXQ4PA2");
    EXPECT_EQ(m.token[15], 0xAF);
    EXPECT_EQ(m.descriptionLength, MEET_MAX_DESCRIPTION);
    ASSERT_EQ(decode(encoded(all[4]), m), MeetFault::None);
    EXPECT_EQ(m.side, MEET_GUEST);
    EXPECT_TRUE(m.seen == meetIpv4(0xCB007105, 61000));
    EXPECT_EQ(m.roomPort, 27533);
    EXPECT_EQ(m.relayPort, 3478);
    EXPECT_EQ(m.relayTcpPort, 3479);
    EXPECT_EQ(m.relayTlsPort, 443);
    EXPECT_EQ(m.roomLifetime, 600);
    EXPECT_EQ(std::strlen(m.relayUser), static_cast<std::size_t>(MEET_MAX_LOGIN));
    EXPECT_STREQ(m.relayPassword, "q3Z+/w==");
    ASSERT_EQ(decode(encoded(all[5]), m), MeetFault::None);
    EXPECT_EQ(m.description[MEET_MAX_DESCRIPTION - 1], 0xff);
    ASSERT_EQ(decode(encoded(all[8]), m), MeetFault::None);
    EXPECT_EQ(m.error, MEET_ERR_RATE_LIMITED);
    ASSERT_EQ(decode(encoded(all[9]), m), MeetFault::None);
    EXPECT_EQ(m.type, MEET_RENEW);
    EXPECT_STREQ(m.code, "K7MXQ4PA2");
    EXPECT_EQ(m.token[0], 0xA0);
}

// No answer can be larger than a request: a spoofed request cannot make the
// service send more towards someone else than it was sent.
TEST(MeetProtocol, RequestsArePaddedAndNoAnswerIsLarger) {
    for (const MeetMessage& m : everyMessage()) {
        const std::size_t size = encoded(m).size();
        if (meetIsRequest(m.type)) {
            EXPECT_EQ(size, MEET_REQUEST_SIZE);
        } else {
            EXPECT_LE(size, MEET_REQUEST_SIZE);
        }
    }
}

// Each entry starts again from message(), so a bad value does not carry over into the next one.
// The encoder must check before it writes: a refusal is a returned size of 0.
TEST(MeetProtocol, TheEncoderRefusesInvalidValues) {
    std::vector<MeetMessage> bad;
    MeetMessage m = message(MEET_JOIN);
    std::strcpy(m.code, "K7MXQ4PA0"); // 0 is not in the alphabet
    bad.push_back(m);
    m = message(MEET_JOIN);
    std::strcpy(m.code, "K7MXQ4PA"); // short
    bad.push_back(m);
    m = message(MEET_CREATE);
    m.localCount = MEET_MAX_LOCALS + 1;
    bad.push_back(m);
    m = message(MEET_CREATE);
    m.localCount = 1;
    m.locals[0] = meetIpv4(0x7F000001, 0); // no port
    bad.push_back(m);
    m = message(MEET_UPDATE);
    m.descriptionLength = MEET_MAX_DESCRIPTION + 1;
    bad.push_back(m);
    m = message(MEET_ROOM); // no login, no ports
    bad.push_back(m);
    m = message(MEET_PEER); // nobody there, but an address
    m.seen = meetIpv4(0x7F000001, 5);
    bad.push_back(m);
    // Zero and MEET_ERR_END are both outside the reasons an error may carry.
    bad.push_back(meetError(1, 0));
    bad.push_back(meetError(1, MEET_ERR_END));
    m = message(static_cast<MeetType>(9));
    bad.push_back(m);
    for (const MeetMessage& b : bad) {
        std::uint8_t out[MEET_MAX_PACKET];
        EXPECT_EQ(encodeMeet(b, out), 0u) << static_cast<int>(b.type);
    }
}

// Every kind of malformed datagram is refused with its fault; the header's
// nonce is read whenever there is a header, so the error can be answered.
TEST(MeetProtocol, MalformedDatagramsAreRefused) {
    const std::vector<MeetMessage> all = everyMessage();
    const std::vector<std::uint8_t> create = encoded(all[0]);
    const std::vector<std::uint8_t> join = encoded(all[1]);
    const std::vector<std::uint8_t> update = encoded(all[2]);
    const std::vector<std::uint8_t> room = encoded(all[4]);
    const std::vector<std::uint8_t> peer = encoded(all[5]);
    const std::vector<std::uint8_t> error = encoded(all[8]);
    const std::vector<std::uint8_t> renew = encoded(all[9]);
    // Offsets: header 12; CREATE locals count at 12, first family at 13.
    // JOIN code at 12..20. UPDATE description length at 37. ROOM side at 21,
    // seen family at 38. ERROR reason at 12.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        MeetFault fault;
    };
    // Takes the packet by value, so the shared originals stay whole for the next case. The offset
    // must lie inside the packet, as operator[] does not check it.
    auto with = [](std::vector<std::uint8_t> p, std::size_t at, std::uint8_t v) {
        p[at] = v;
        return p;
    };
    // Cuts the packet or extends it with zeros; a tail of zeros leaves the size as the only thing
    // wrong.
    auto resized = [](std::vector<std::uint8_t> p, std::size_t n) {
        p.resize(n, 0);
        return p;
    };
    // Apart from the empty one, each case changes one byte or the length of a valid packet, so the
    // fault comes from that change alone. The length decides between two faults: a CREATE of 11
    // bytes lacks a whole header and is NotMeeting, while one a byte short of MEET_REQUEST_SIZE is
    // BadSize. Family 0 means no address, which a local address and a ROOM's seen address may not
    // be.
    const std::vector<Case> cases = {
        {"empty", {}, MeetFault::NotMeeting},
        {"short header", resized(create, MEET_HEADER_SIZE - 1), MeetFault::NotMeeting},
        {"wrong magic", with(create, 0, 'X'), MeetFault::NotMeeting},
        {"other version", with(create, 2, MEET_PROTOCOL_VERSION + 1), MeetFault::Version},
        {"unknown type", with(create, 3, 9), MeetFault::UnknownType},
        {"request too short", resized(create, MEET_REQUEST_SIZE - 1), MeetFault::BadSize},
        {"request too long", resized(create, MEET_REQUEST_SIZE + 1), MeetFault::BadSize},
        {"padding not zero", with(create, MEET_REQUEST_SIZE - 1, 1), MeetFault::BadValue},
        {"too many locals", with(create, 12, MEET_MAX_LOCALS + 1), MeetFault::BadValue},
        {"address family", with(create, 13, 5), MeetFault::BadValue},
        {"local address none", with(create, 13, 0), MeetFault::BadValue},
        {"code outside the alphabet", with(join, 14, 'O'), MeetFault::BadValue},
        {"code with a zero byte", with(join, 20, 0), MeetFault::BadValue},
        {"renewal's code outside the alphabet", with(renew, 12, '1'), MeetFault::BadValue},
        {"description too long", with(update, 37, 0x05), MeetFault::BadValue},
        {"answer cut short", resized(room, room.size() - 1), MeetFault::BadSize},
        {"answer with a tail", resized(room, room.size() + 1), MeetFault::BadSize},
        {"side", with(room, 21, 3), MeetFault::BadValue},
        {"seen address none", with(room, 38, 0), MeetFault::BadValue},
        {"login not printable", with(room, room.size() - 2, ' '), MeetFault::BadValue},
        {"login with a zero byte", with(room, room.size() - 2, 0), MeetFault::BadValue},
        {"user with a zero byte", with(room, room.size() - 12, 0), MeetFault::BadValue},
        {"peer flag", with(peer, 12, 2), MeetFault::BadValue},
        {"peer cut in its description", resized(peer, peer.size() - 1), MeetFault::BadSize},
        {"error reason", with(error, 12, MEET_ERR_END), MeetFault::BadValue},
        {"error reason zero", with(error, 12, 0), MeetFault::BadValue},
        {"oversized answer", resized(error, MEET_MAX_PACKET + 1), MeetFault::BadSize},
    };
    for (const Case& c : cases) {
        // A new message for each case, so the nonce checked below cannot be left from the case
        // before.
        MeetMessage m;
        EXPECT_EQ(decode(c.bytes, m), c.fault) << c.what;
        if (c.fault != MeetFault::NotMeeting) {
            EXPECT_EQ(m.nonce, 0x0102030405060708ull) << c.what;
        }
    }
    // A peer answer saying nobody is there while carrying an address.
    MeetMessage nobody = message(MEET_PEER);
    std::vector<std::uint8_t> p = encoded(nobody);
    // Byte 12 is the peer flag and stays 0; byte 13 is the family, changed from none to IPv4. The
    // six bytes inserted after it are four of address and two of port, so the length fits the
    // family and only the contradiction with the flag is left to refuse.
    p[13] = 4;
    p.insert(p.begin() + 14, {127, 0, 0, 1, 0, 5});
    MeetMessage m;
    EXPECT_EQ(decode(p, m), MeetFault::BadValue);
    // Every prefix of every message is refused without reading past it.
    for (const MeetMessage& full : all) {
        const std::vector<std::uint8_t> bytes = encoded(full);
        // Cuts that lose only padding count as well, since a request must have its full size.
        for (std::size_t n = 0; n < bytes.size(); ++n)
            EXPECT_NE(decodeMeet(bytes.data(), n, m), MeetFault::None)
                << static_cast<int>(full.type) << " cut to " << n;
    }
}

// The first character carries the instance, 0 to 31, and the other eight carry five random bits
// each, 40 in all. Value 0 is written as 2 and value 31 as Z, which gives the two extreme codes
// below.
TEST(MeetProtocol, RoomCodes) {
    char code[MEET_CODE_LENGTH + 1];
    meetMakeCode(0, 0, code);
    EXPECT_STREQ(code, "222222222");
    meetMakeCode(31, (1ull << MEET_CODE_RANDOM_BITS) - 1, code);
    EXPECT_STREQ(code, "ZZZZZZZZZ");
    meetMakeCode(5, 0x123456789Aull, code);
    EXPECT_EQ(meetCodeInstance(code), 5);
    EXPECT_EQ(meetCodeRandom(code), 0x123456789Aull);
    EXPECT_TRUE(meetCodeValid(code));
    // The alphabet holds 32 characters none of which is 0, O, 1 or I.
    EXPECT_EQ(std::strlen(MEET_CODE_ALPHABET), 32u);
    EXPECT_EQ(std::strpbrk(MEET_CODE_ALPHABET, "0O1I"), nullptr);

    // Room for nine characters, two dashes and the terminator.
    char display[MEET_CODE_LENGTH + 3];
    meetDisplayCode("K7MXQ4PA2", display);
    EXPECT_STREQ(display, "K7M-XQ4-PA2");

    struct Typed {
        const char* text;
        const char* code; // nullptr: refused
    };
    // Parsing ignores case, spaces and dashes, then wants exactly nine characters of the alphabet.
    // Look-alikes are refused and not replaced: a typed 0 or O fails, and a small l becomes L, not
    // 1. The last entry has 18 characters, more than the output buffer holds, so the parser has to
    // stop in time.
    const Typed typed[] = {
        {"K7MXQ4PA2", "K7MXQ4PA2"},      {"k7m-xq4-pa2", "K7MXQ4PA2"},
        {" K7M XQ4 PA2 ", "K7MXQ4PA2"},  {"l7mxq4pa2", "L7MXQ4PA2"},
        {"K7MXQ4PA", nullptr},           {"K7MXQ4PA22", nullptr},
        {"K7MXQ4PA0", nullptr},          {"K7MXQ4PAO", nullptr},
        {"K7MXQ4PA1", nullptr},          {"K7MXQ4PAI", nullptr},
        {"K7MXQ4PA_", nullptr},          {"", nullptr},
        {"K7MXQ4PA2K7MXQ4PA2", nullptr},
    };
    for (const Typed& t : typed) {
        char out[MEET_CODE_LENGTH + 1];
        const bool ok = meetParseCode(t.text, out);
        EXPECT_EQ(ok, t.code != nullptr) << t.text;
        if (ok && t.code) {
            EXPECT_STREQ(out, t.code) << t.text;
        }
    }
    // The room port is the base plus one plus the instance: instance 31 gives base + 32. Past
    // 65535 there is no such port, and the answer is 0.
    EXPECT_EQ(meetRoomPort(DEFAULT_MEET_PORT, 0), DEFAULT_MEET_PORT + 1);
    EXPECT_EQ(meetRoomPort(DEFAULT_MEET_PORT, 31), DEFAULT_MEET_PORT + 32);
    EXPECT_EQ(meetRoomPort(65535, 0), 0);
}
