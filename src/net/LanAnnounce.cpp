// Announcements of games on this network and the list of games heard (see
// LanAnnounce.h).
#include "net/LanAnnounce.h"

#include "core/ByteCodec.h"

#include <cstring>

namespace {

constexpr std::uint8_t MAGIC[2] = {'F', 'L'};

// Texts are compared up to their terminator, so bytes left behind it never count as a change.
bool sameSaying(const LanAnnouncement& a, const LanAnnouncement& b) {
    return a.protocol == b.protocol && std::strcmp(a.version, b.version) == 0 &&
           std::strcmp(a.name, b.name) == 0 && std::strcmp(a.arena, b.arena) == 0 &&
           a.port == b.port && a.waiting == b.waiting;
}

} // namespace

LanAnnouncement lanAnnouncement(const std::string& name, const std::string& arena, int port) {
    LanAnnouncement a;
    copyNetText(a.version, GAME_VERSION, NET_VERSION_LENGTH);
    copyNetText(a.name, name, NET_NAME_LENGTH);
    copyNetText(a.arena, arena, NET_ARENA_LENGTH);
    a.port = static_cast<std::uint16_t>(port);
    return a;
}

// The order of these writes is the wire layout, and decodeLanAnnouncement() reads the fields back
// in the same order, so the two must change together.
std::size_t encodeLanAnnouncement(const LanAnnouncement& a, std::uint8_t* out) {
    ByteWriter w(out, LAN_ANNOUNCEMENT_SIZE);
    w.bytes(MAGIC, sizeof MAGIC);
    w.u8(LAN_FORMAT);
    w.u16(a.protocol);
    w.fixedText(a.version, NET_VERSION_LENGTH);
    w.fixedText(a.name, NET_NAME_LENGTH);
    w.fixedText(a.arena, NET_ARENA_LENGTH);
    w.u16(a.port);
    w.u8(a.waiting ? 1 : 0);
    return w.size();
}

// Format is judged before size, so an announcement of another format is reported as such even when
// its length differs too: 'F', 'L', 2 alone gives Format, while 'F', 'L', 1 alone gives BadSize.
// `out` may be partly overwritten on BadValue, so use it only after None.
LanFault decodeLanAnnouncement(const std::uint8_t* data, std::size_t size, LanAnnouncement& out) {
    if (!data || size < 3 || std::memcmp(data, MAGIC, sizeof MAGIC) != 0)
        return LanFault::NotOurs;
    if (data[2] != LAN_FORMAT)
        return LanFault::Format;
    if (size != LAN_ANNOUNCEMENT_SIZE)
        return LanFault::BadSize;
    ByteReader r(data + 3, size - 3);
    out.protocol = r.u16();
    bool ok = readNetText(r, out.version, NET_VERSION_LENGTH);
    // The read stands before `&& ok` so that it still runs after a bad text and the reader stays
    // in step with the fields.
    ok = readNetText(r, out.name, NET_NAME_LENGTH) && ok;
    ok = readNetText(r, out.arena, NET_ARENA_LENGTH) && ok;
    out.port = r.u16();
    const std::uint8_t waiting = r.u8();
    out.waiting = waiting == 1;
    // A waiting byte of 2 or more is refused, since it would encode back as 0 or 1.
    ok = ok && out.version[0] != 0 && out.port != 0 && waiting <= 1 && r.exhausted();
    return ok ? LanFault::None : LanFault::BadValue;
}

bool LanGame::joinable() const {
    return said.protocol == NET_PROTOCOL_VERSION && std::strcmp(said.version, GAME_VERSION) == 0;
}

std::string LanGame::hostText() const {
    // The highest byte comes first: 0xC0A80105 gives 192.168.1.5.
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
           std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

std::string LanGame::addressText() const {
    return hostText() + ":" + std::to_string(said.port);
}

int LanGames::find(std::uint32_t address, std::uint16_t port) const {
    for (int i = 0; i < count_; ++i)
        if (games_[i].address == address && games_[i].said.port == port)
            return i;
    return -1;
}

// Closes the gap by moving later games down one place, which keeps the order. `i` must be a valid
// index, as it is not checked here.
void LanGames::remove(int i) {
    for (int j = i; j + 1 < count_; ++j)
        games_[j] = games_[j + 1];
    --count_;
}

// A repeat that says nothing new returns false but still renews heardMs, which is what keeps the
// game from expiring.
bool LanGames::hear(const LanAnnouncement& a, std::uint32_t address, std::uint64_t nowMs) {
    const int i = find(address, a.port);
    if (!a.waiting) {
        // The host stopped waiting for a guest: it leaves the list now.
        if (i < 0)
            return false;
        remove(i);
        return true;
    }
    if (i >= 0) {
        LanGame& g = games_[i];
        const bool changed = !sameSaying(g.said, a);
        g.said = a;
        g.heardMs = nowMs;
        return changed;
    }
    if (count_ == LAN_MAX_GAMES)
        return false; // full: a newcomer waits until a game leaves
    LanGame& g = games_[count_++];
    g.address = address;
    g.said = a;
    g.heardMs = nowMs;
    return true;
}

bool LanGames::expire(std::uint64_t nowMs) {
    bool changed = false;
    // Goes from the end because remove() shifts later games down, and a forward loop would skip
    // the one that moved into the gap. With the 3000 ms limit, a game heard at 10000 stays at
    // 12999 and goes at 13000.
    for (int i = count_ - 1; i >= 0; --i)
        if (nowMs >= games_[i].heardMs + LAN_GAME_EXPIRY_MS) {
            remove(i);
            changed = true;
        }
    return changed;
}
