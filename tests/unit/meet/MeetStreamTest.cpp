/*
 * Checks how messages are framed for a byte stream and cut out of it again, and how a stream port
 * is worked out from a base port and an instance. Most tests build a stream from framed test
 * messages and hand it to readAll, which plays the connection: it copies bytes into the reader's
 * space, reports them with added, then calls next until no frame is left. The frames, the broken
 * flag and the bytes left over are then compared with what went in.
 */
#include "meet/MeetStream.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A message of n bytes whose contents tell it from the others.
Bytes messageOf(std::size_t n, std::uint8_t seed) {
    Bytes m(n);
    // Byte i is seed + 7i modulo 256, so seed 2 gives 2, 9, 16 and a shifted or swapped message
    // shows up in a comparison.
    for (std::size_t i = 0; i < n; ++i)
        m[i] = static_cast<std::uint8_t>(seed + i * 7);
    return m;
}

Bytes framed(const Bytes& m) {
    // meetFrame is not told the buffer's size, so there must be room for the largest frame before
    // the result is cut to the returned length.
    Bytes out(MEET_MAX_FRAME);
    out.resize(meetFrame(m.data(), m.size(), out.data()));
    return out;
}

struct Result {
    std::vector<Bytes> frames;
    bool broken = false;
    std::size_t pending = 0;
};

// Feeds the stream to a reader `chunk` bytes a read (as much as fits), as a
// connection's reads would come.
Result readAll(const Bytes& stream, std::size_t chunk) {
    MeetFrameReader reader;
    Result r;
    std::size_t at = 0;
    while (at < stream.size() && !r.broken) {
        std::size_t n = std::min({chunk, stream.size() - at, reader.room()});
        // With no room left and nothing broken, the loop would otherwise spin forever without
        // moving on.
        if (n == 0)
            break;
        std::copy(stream.begin() + at, stream.begin() + at + n, reader.space());
        reader.added(n);
        at += n;
        // One read can complete several messages, so all are taken out before more bytes are
        // added.
        for (;;) {
            const std::uint8_t* data = nullptr;
            std::size_t size = 0;
            const MeetFrameReader::Next next = reader.next(data, size);
            if (next == MeetFrameReader::Next::Frame) {
                r.frames.emplace_back(data, data + size);
                continue;
            }
            // Any result but Frame ends this inner loop; only Broken also stops the feeding.
            r.broken = next == MeetFrameReader::Next::Broken;
            break;
        }
    }
    r.pending = reader.pending();
    return r;
}

TEST(MeetStream, MessagesComeOutWholeHoweverTheReadsCut) {
    const std::vector<Bytes> messages = {messageOf(1, 1),
                                         messageOf(12, 2),
                                         messageOf(MEET_MAX_PACKET, 3),
                                         messageOf(1199, 4),
                                         messageOf(MEET_REQUEST_SIZE, 5),
                                         messageOf(2, 6)};
    Bytes stream;
    for (const Bytes& m : messages) {
        const Bytes f = framed(m);
        ASSERT_EQ(f.size(), m.size() + MEET_FRAME_HEADER);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    // One-byte reads split even the two size bytes, while the largest sizes can bring several
    // messages at once.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                              std::size_t{1201}, MEET_MAX_FRAME, stream.size()}) {
        SCOPED_TRACE("reads of " + std::to_string(chunk) + " bytes");
        const Result r = readAll(stream, chunk);
        EXPECT_FALSE(r.broken);
        EXPECT_EQ(r.frames, messages);
        EXPECT_EQ(r.pending, 0u);
    }
}

TEST(MeetStream, ASizeNoMessageHasEndsTheStream) {
    const Bytes good = framed(messageOf(40, 9));
    struct Case {
        const char* what;
        Bytes stream;
        std::size_t framesBefore;
    } cases[] = {
        {"size 0 first", {0, 0, 1, 2, 3}, 0},      {"size 1201", {0x04, 0xB1}, 0},
        {"size 65535", {0xFF, 0xFF, 1}, 0},        {"size 0 after a message", good, 1},
        {"size 1201 after two messages", good, 2},
    };
    // The bad sizes must go in before the loop below adds a good message to every case. Case 4
    // becomes good, good, 1201 (0x04B1, high byte first), good, so exactly two frames may come
    // out.
    cases[3].stream.insert(cases[3].stream.end(), {0, 0});
    cases[4].stream.insert(cases[4].stream.end(), good.begin(), good.end());
    cases[4].stream.insert(cases[4].stream.end(), {0x04, 0xB1});
    // What follows a bad size is never read as a message, whatever it holds.
    for (Case& c : cases)
        c.stream.insert(c.stream.end(), good.begin(), good.end());
    for (const Case& c : cases) {
        for (std::size_t chunk : {std::size_t{1}, MEET_MAX_FRAME}) {
            SCOPED_TRACE(std::string(c.what) + ", reads of " + std::to_string(chunk));
            const Result r = readAll(c.stream, chunk);
            EXPECT_TRUE(r.broken);
            EXPECT_EQ(r.frames.size(), c.framesBefore);
        }
    }
    MeetFrameReader reader;
    reader.space()[0] = 0;
    reader.space()[1] = 0;
    reader.added(2);
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    EXPECT_EQ(reader.next(data, size), MeetFrameReader::Next::Broken);
    // Broken is lasting: asking again gives the same answer, and the reader offers no room for
    // more bytes.
    EXPECT_EQ(reader.next(data, size), MeetFrameReader::Next::Broken);
    EXPECT_EQ(reader.room(), 0u);
}

TEST(MeetStream, APartMessageWaitsForTheRest) {
    const Bytes f = framed(messageOf(MEET_MAX_PACKET, 11));
    // The cuts fall inside the size, right after it, one byte into the message and one byte before
    // its end.
    for (std::size_t cut : {std::size_t{1}, std::size_t{2}, std::size_t{3}, f.size() - 1}) {
        SCOPED_TRACE("cut after " + std::to_string(cut));
        const Result r = readAll(Bytes(f.begin(), f.begin() + static_cast<long>(cut)), 5000);
        EXPECT_FALSE(r.broken);
        EXPECT_TRUE(r.frames.empty());
        // Pending counts the size bytes too, not just the message's.
        EXPECT_EQ(r.pending, cut);
    }
}

TEST(MeetStream, FramesAndPorts) {
    std::uint8_t out[MEET_MAX_FRAME];
    const Bytes big = messageOf(MEET_MAX_PACKET + 1, 0);
    EXPECT_EQ(meetFrame(big.data(), 0, out), 0u);
    EXPECT_EQ(meetFrame(big.data(), MEET_MAX_PACKET + 1, out), 0u);
    // An assertion, since out holds nothing to compare until this call has written it.
    ASSERT_EQ(meetFrame(big.data(), MEET_MAX_PACKET, out), MEET_MAX_FRAME);
    EXPECT_EQ(out[0], MEET_MAX_PACKET >> 8);
    EXPECT_EQ(out[1], MEET_MAX_PACKET & 0xFF);

    // The port is base plus instance, 80 + 3 = 83, and 0 when the sum passes 65535.
    struct {
        int port, instance, expected;
    } ports[] = {{DEFAULT_MEET_PORT, 0, DEFAULT_MEET_PORT},
                 {80, 0, 80},
                 {80, 3, 83},
                 {65535, 0, 65535},
                 {65535, 1, 0},
                 {65500, MEET_MAX_INSTANCES - 1, 65531}};
    for (const auto& p : ports)
        EXPECT_EQ(meetStreamPort(p.port, p.instance), p.expected) << p.port << " " << p.instance;
}

} // namespace
