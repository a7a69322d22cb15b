// The meeting service's decoder and rooms: whatever arrives, from whichever
// sender, the decoder returns a fault or a message that is written back byte
// for byte as it came, and the service answers with at most as many bytes as
// it was sent, an answer that decodes. The first byte picks one of a few
// senders and moves the clock, so that rooms are created, joined, updated,
// left and expired across inputs.
#include "FuzzInput.h"
#include "MeetFuzzService.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SeededMeetRandom random{1};
    static MeetTime now{100, 1800000000};
    static MeetService service(meetFuzzConfig(), random, now);
    static MeetMessage m;

    const MeetFault fault = decodeMeet(data, size, m);
    FUZZ_CHECK(fault >= MeetFault::None && fault < MeetFault::Count);
    if (fault == MeetFault::None) {
        std::uint8_t again[MEET_MAX_PACKET];
        const std::size_t written = encodeMeet(m, again);
        FUZZ_CHECK(written == size && std::memcmp(again, data, size) == 0);
    }

    // Through the service, from one of four senders, the clock moved by the
    // last byte (most inputs move it little; some past a room's lifetime).
    const std::uint8_t pick = size > 0 ? data[size - 1] : 0;
    const MeetAddress from = (pick & 4) ? meetIpv4(0xCB007101 + (pick & 3), 4000)
                                        : meetIpv4(0xC6336401 + (pick & 3), 5000);
    now.steady += (pick >> 6) == 3 ? 700 : (pick >> 6);
    now.unix += (pick >> 6);
    std::uint8_t out[MEET_MAX_PACKET];
    const std::size_t n = service.handle(data, size, from, now, out);
    FUZZ_CHECK(n <= size);
    if (n > 0) {
        MeetMessage a;
        FUZZ_CHECK(decodeMeet(out, n, a) == MeetFault::None);
        FUZZ_CHECK(!meetIsRequest(a.type));
        FUZZ_CHECK(a.nonce == m.nonce);
    }
    return 0;
}
