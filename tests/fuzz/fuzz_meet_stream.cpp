// The meeting over TCP: a stream cut into reads of any size gives the same
// messages, in order, as the stream read at once; a size no message has
// ends it where it stands and nothing after it is read; the service's
// answers to the messages of one read fit the connection's answer buffer
// (the service reads a connection again only once they are sent). The first
// byte picks how the reads are cut; the rest is the stream.
#include "FuzzInput.h"
#include "MeetFuzzService.h"
#include "meet/MeetStream.h"

#include <algorithm>
#include <cstring>

namespace {

// The stream read at once: where each message starts, whether it breaks
// (and the bytes left of a message not whole).
constexpr std::size_t MAX_INPUT = 65536;

struct Whole {
    std::size_t starts[MAX_INPUT / (MEET_FRAME_HEADER + 1) + 1] = {};
    std::size_t count = 0;
    bool broken = false;
    std::size_t pending = 0;
};

void readWhole(const std::uint8_t* s, std::size_t size, Whole& w) {
    std::size_t at = 0;
    while (size - at >= MEET_FRAME_HEADER) {
        const std::size_t n = std::size_t{s[at]} << 8 | s[at + 1];
        if (n == 0 || n > MEET_MAX_PACKET) {
            w.broken = true;
            return;
        }
        if (size - at < MEET_FRAME_HEADER + n)
            break;
        w.starts[w.count++] = at + MEET_FRAME_HEADER;
        at += MEET_FRAME_HEADER + n;
    }
    w.pending = size - at;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SeededMeetRandom random{7};
    static MeetTime now{100, 1800000000};
    static MeetService service(meetFuzzConfig(), random, now);
    static Whole whole;
    static MeetFrameReader reader;
    if (size == 0 || size > MAX_INPUT)
        return 0;
    const std::uint8_t cut = data[0];
    const std::uint8_t* stream = data + 1;
    const std::size_t length = size - 1;
    whole = Whole{};
    readWhole(stream, length, whole);

    reader = MeetFrameReader{};
    const MeetAddress from = meetIpv4(0xCB007101 + (cut & 3), 4000);
    std::size_t at = 0, frames = 0, read = 0;
    bool broken = false;
    while (!broken) {
        // Reads of 1 to 256 bytes, or as many as fit, each as the cut byte
        // and the read's number say.
        const std::size_t want =
            (cut & 0x80) ? reader.room() : 1 + ((cut * 31u + read * 17u) & 0xFFu);
        const std::size_t n = std::min({want, length - at, reader.room()});
        FUZZ_CHECK(reader.room() > 0);
        if (n == 0)
            break;
        std::memcpy(reader.space(), stream + at, n);
        reader.added(n);
        at += n;
        ++read;
        std::size_t answers = 0;
        for (;;) {
            const std::uint8_t* message = nullptr;
            std::size_t messageSize = 0;
            const MeetFrameReader::Next next = reader.next(message, messageSize);
            if (next == MeetFrameReader::Next::More)
                break;
            if (next == MeetFrameReader::Next::Broken) {
                broken = true;
                break;
            }
            FUZZ_CHECK(frames < whole.count);
            const std::size_t start = whole.starts[frames];
            FUZZ_CHECK(message[-2] == stream[start - 2] && message[-1] == stream[start - 1]);
            FUZZ_CHECK(std::memcmp(message, stream + start, messageSize) == 0);
            FUZZ_CHECK(messageSize == (std::size_t{stream[start - 2]} << 8 | stream[start - 1]));
            ++frames;
            std::uint8_t out[MEET_MAX_PACKET];
            const std::size_t answer = service.handle(message, messageSize, from, now, out);
            FUZZ_CHECK(answer <= messageSize);
            if (answer > 0)
                answers += MEET_FRAME_HEADER + answer;
        }
        FUZZ_CHECK(answers <= MEET_MAX_FRAME);
    }
    FUZZ_CHECK(frames == whole.count);
    FUZZ_CHECK(broken == whole.broken);
    if (!broken)
        FUZZ_CHECK(reader.pending() == whole.pending);
    now.steady += cut >> 6;
    return 0;
}
