// The announcements of games on this network and the list of games heard:
// whatever arrives, the decoder returns a fault or an announcement whose
// every field is in range, written back byte for byte as it came; the list
// never holds more than its room, never the same game twice, and only games
// heard within their expiry. The last byte picks one of a few senders and
// moves the clock, so games come, change, leave and expire across inputs.
#include "FuzzInput.h"
#include "net/LanAnnounce.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static LanGames games;
    static std::uint64_t now = 0;

    LanAnnouncement a;
    const LanFault fault = decodeLanAnnouncement(data, size, a);
    FUZZ_CHECK(fault >= LanFault::None && fault < LanFault::Count);
    const std::uint8_t pick = size > 0 ? data[size - 1] : 0;
    now += (pick >> 5) * 250u;
    if (fault == LanFault::None) {
        FUZZ_CHECK(a.port != 0 && a.version[0] != 0);
        FUZZ_CHECK(std::strlen(a.name) <= NET_NAME_LENGTH &&
                   std::strlen(a.arena) <= NET_ARENA_LENGTH);
        std::uint8_t again[LAN_ANNOUNCEMENT_SIZE];
        const std::size_t written = encodeLanAnnouncement(a, again);
        FUZZ_CHECK(written == size && std::memcmp(again, data, size) == 0);
        games.hear(a, 0xC0000201u + (pick & 15u), now);
    }
    games.expire(now);

    FUZZ_CHECK(games.size() >= 0 && games.size() <= LAN_MAX_GAMES);
    for (int i = 0; i < games.size(); ++i) {
        const LanGame& g = games[i];
        FUZZ_CHECK(g.said.waiting && g.said.port != 0);
        FUZZ_CHECK(now < g.heardMs + LAN_GAME_EXPIRY_MS);
        FUZZ_CHECK(games.find(g.address, g.said.port) == i);
    }
    return 0;
}
