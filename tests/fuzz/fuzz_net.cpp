// The network packet decoder: whatever arrives, it returns a fault or a
// message whose every value is in range, and a message it accepts is written
// back byte for byte as it came (there is one way to write each message).
#include "FuzzInput.h"
#include "net/Protocol.h"

#include <cstring>

// Decodes one packet, checks the ranges that belong to its kind, then encodes the message again
// and compares the bytes with the input. A refused packet ends the run early, as there is no
// message to look at. The message is static and so outlives each input; only the member that
// matches its kind is read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static NetMessage m;
    const PacketFault fault = decodeMessage(data, size, m);
    FUZZ_CHECK(fault >= PacketFault::None && fault < PacketFault::Count);
    if (fault != PacketFault::None)
        return 0;
    std::uint8_t again[NET_MAX_PACKET];
    std::size_t written = 0;
    switch (m.kind) {
    case NET_HELLO:
        written = encodeHello(m.hello, again);
        break;
    case NET_REFUSE:
        FUZZ_CHECK(m.refuse.reason == REFUSE_BUSY || m.refuse.reason == REFUSE_VERSION);
        written = encodeRefuse(m.refuse, again);
        break;
    case NET_START:
        FUZZ_CHECK(networkConstantsValid(m.start.constants));
        for (int r = 0; r < ARENA_ROWS; ++r)
            for (int c = 0; c < ARENA_COLUMNS; ++c)
                FUZZ_CHECK(m.start.arena.tiles[r][c] >= TILE_FLOOR &&
                           m.start.arena.tiles[r][c] <= TILE_SOLID_ROCK);
        FUZZ_CHECK(m.start.arena.greenStart.row >= 0 && m.start.arena.greenStart.row < ARENA_ROWS);
        FUZZ_CHECK(m.start.arena.redStart.column >= 0 &&
                   m.start.arena.redStart.column < ARENA_COLUMNS);
        FUZZ_CHECK(m.start.updateLimit >= -1);
        written = encodeStart(m.start, again);
        break;
    case NET_STARTED:
        written = encodeStarted(m.started, again);
        break;
    case NET_INPUT:
        FUZZ_CHECK(m.input.count >= 1 && m.input.count <= NET_MAX_INPUTS);
        FUZZ_CHECK(m.input.first >= 0 && m.input.current >= 0 && m.input.acknowledged >= 0);
        // The count was checked just above, so this loop stays within NET_MAX_INPUTS. Each entry
        // may use its low six bits only: 63 passes, 64 stops the run.
        for (int i = 0; i < m.input.count; ++i)
            FUZZ_CHECK(m.input.bits[i] < 64);
        written = encodeInput(m.input, again);
        break;
    case NET_HASH:
        FUZZ_CHECK(m.hash.update >= 0);
        written = encodeHash(m.hash, again);
        break;
    case NET_LEAVE:
        FUZZ_CHECK(m.leave.reason == LEAVE_QUIT || m.leave.reason == LEAVE_MISMATCH);
        written = encodeLeave(m.leave, again);
        break;
    // A kind that the decoder accepts but this switch does not list stops the run, so a new
    // message kind needs its own case here.
    default:
        FUZZ_CHECK(false);
    }
    // The lengths are compared first, so memcmp reads only bytes the encoder wrote. This also
    // catches ignored trailing bytes: an 11-byte input that encodes back to 10 fails.
    FUZZ_CHECK(written == size && std::memcmp(again, data, size) == 0);
    return 0;
}
