/*
 * Packs each network message into a packet, and unpacks and checks the packets that arrive. The
 * encode functions write the fields in a fixed order after the kind byte and decodeMessage reads
 * them back in that order, so a changed field has to change in both and in the size constant of
 * its kind. An arriving packet is checked for its kind, then its size, then its values; a start
 * message goes through decodeStart, which asks networkConstantsValid about the tuning. Nothing is
 * kept between calls.
 */
#include "net/Protocol.h"

#include "config/TuningCodec.h"
#include "core/ByteCodec.h"

#include <cstring>

namespace {

// Every message is written low byte first into a buffer of NET_MAX_PACKET.
class Writer : public ByteWriter {
  public:
    explicit Writer(std::uint8_t* out) : ByteWriter(out, NET_MAX_PACKET) {}
};

// Reads a message's fields.
class Reader : public ByteReader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : ByteReader(data, size) {}
    bool text(char* out, int length) { return readNetText(*this, out, length); }
};

// The three texts travel at full width without the closing zero that the structs have room for: 1
// + 2 + 15 + 16 + 24 = 58 bytes.
constexpr std::size_t HELLO_SIZE = 1 + 2 + NET_VERSION_LENGTH + NET_NAME_LENGTH + NET_ARENA_LENGTH;
constexpr std::size_t REFUSE_SIZE = 1 + 1 + 2 + NET_VERSION_LENGTH;
constexpr std::size_t CELLS = ARENA_ROWS * ARENA_COLUMNS;
// One bit per cell, rounded up to whole bytes.
constexpr std::size_t MIRROR_BYTES = (CELLS + 7) / 8;
// After kind and match come 18 tuning values of four bytes, the tiles, the mirror bits, four start
// coordinates of one byte, the random state and the update limit. The size is compared exactly, so
// another match value in the tuning must be counted here too.
constexpr std::size_t START_SIZE = 1 + 1 + 6 * 4 + 12 * 4 + CELLS + MIRROR_BYTES + 4 + 4 + 4;
constexpr std::size_t STARTED_SIZE = 2;
// Everything before the controls, 17 bytes; a packet with 3 controls has 20.
constexpr std::size_t INPUT_HEADER = 1 + 1 + 4 + 4 + 1 + 1 + 4 + 1;
constexpr std::size_t HASH_SIZE = 1 + 1 + 4 + 8;
constexpr std::size_t LEAVE_SIZE = 3;
static_assert(START_SIZE <= NET_MAX_PACKET, "a start message fits a packet");

bool cellInside(const Cell& c) {
    return c.row >= 0 && c.row < ARENA_ROWS && c.column >= 0 && c.column < ARENA_COLUMNS;
}

// Expects the size to be checked already. A bad value only clears ok and reading goes on, so m may
// hold bad values when BadValue is returned.
PacketFault decodeStart(Reader& r, StartMessage& m) {
    m.match = r.u8();
    Constants c;                          // the local settings keep their defaults here
    decodeTuning(r, TuningSet::Match, c); // no flags: it cannot fail
    m.constants = c;
    bool ok = networkConstantsValid(c);
    m.arena.clearArena();
    for (int row = 0; row < ARENA_ROWS; ++row)
        for (int col = 0; col < ARENA_COLUMNS; ++col) {
            const std::uint8_t t = r.u8();
            if (t > TILE_SOLID_ROCK)
                ok = false;
            m.arena.tiles[row][col] = t;
        }
    std::uint8_t bits[MIRROR_BYTES];
    for (std::uint8_t& b : bits)
        b = r.u8();
    // Cells count row by row and fill each byte from its lowest bit: cell 10 is bit 2 of byte 1.
    for (std::size_t i = 0; i < CELLS; ++i)
        m.arena.mirrored[i / ARENA_COLUMNS][i % ARENA_COLUMNS] = (bits[i / 8] >> (i % 8)) & 1u;
    if (bits[MIRROR_BYTES - 1] >> (CELLS % 8))
        ok = false; // the padding bits are zero
    // The bytes are read as signed, so 255 becomes -1 and cellInside refuses it.
    m.arena.greenStart.row = static_cast<std::int8_t>(r.u8());
    m.arena.greenStart.column = static_cast<std::int8_t>(r.u8());
    m.arena.redStart.row = static_cast<std::int8_t>(r.u8());
    m.arena.redStart.column = static_cast<std::int8_t>(r.u8());
    if (!cellInside(m.arena.greenStart) || !cellInside(m.arena.redStart))
        ok = false;
    m.random = r.u32();
    m.updateLimit = r.s32();
    if (m.updateLimit < -1)
        ok = false;
    return ok ? PacketFault::None : PacketFault::BadValue;
}

} // namespace

const char* packetFaultName(PacketFault fault) {
    switch (fault) {
    case PacketFault::None:
        return "none";
    case PacketFault::Empty:
        return "empty packet";
    case PacketFault::UnknownKind:
        return "unknown kind";
    case PacketFault::BadSize:
        return "wrong size";
    case PacketFault::BadValue:
        return "value out of range";
    case PacketFault::OutOfWindow:
        return "outside the match or its updates";
    case PacketFault::Unexpected:
        return "not expected now";
    // Count is not a fault; it shares the question mark with values outside the enum.
    case PacketFault::Count:
        break;
    }
    return "?";
}

void copyNetText(char* out, const std::string& text, int length) {
    // Clears the closing byte too, so the text ends in a zero even when it fills all of length.
    std::memset(out, 0, static_cast<std::size_t>(length) + 1);
    int n = 0;
    for (char c : text) {
        if (n >= length)
            break;
        // Works byte by byte: a letter of two bytes in UTF-8 becomes two question marks.
        out[n++] = (c >= 32 && c <= 126) ? c : '?';
    }
}

bool readNetText(ByteReader& r, char* out, int length) {
    if (!r.fixedText(out, static_cast<std::size_t>(length)))
        return false;
    for (const char* c = out; *c; ++c)
        if (*c < 32 || *c > 126)
            return false;
    return true;
}

bool networkConstantsValid(const Constants& c) {
    // The repair runs on a copy only to compare: if it would change a match value, the tuning is
    // refused, not corrected.
    Constants repaired = c;
    validateConstants(repaired);
    if (!sameTuning(c, repaired, TuningSet::Match))
        return false;
    // The negated comparison also refuses NaN, which a plain test for greater than 1e9f would let
    // through.
    for (const TuningKey& k : TUNING_KEYS)
        if (k.kind == TuningKind::Float && k.matchValue && !(c.*k.floatField <= 1e9f))
            return false;
    return c.logicUpdatesPerSecond <= 1000 && c.maxShots <= NET_MAX_SHOTS &&
           c.maxParticles <= NET_MAX_PARTICLES;
}

std::size_t encodeHello(const HelloMessage& m, std::uint8_t* out) {
    Writer w(out);
    w.u8(NET_HELLO);
    w.u16(m.protocol);
    w.fixedText(m.version, NET_VERSION_LENGTH);
    w.fixedText(m.name, NET_NAME_LENGTH);
    w.fixedText(m.arena, NET_ARENA_LENGTH);
    return w.size();
}

std::size_t encodeRefuse(const RefuseMessage& m, std::uint8_t* out) {
    Writer w(out);
    w.u8(NET_REFUSE);
    w.u8(m.reason);
    w.u16(m.protocol);
    w.fixedText(m.version, NET_VERSION_LENGTH);
    return w.size();
}

std::size_t encodeStart(const StartMessage& m, std::uint8_t* out) {
    Writer w(out);
    w.u8(NET_START);
    w.u8(m.match);
    encodeTuning(m.constants, TuningSet::Match, w);
    for (int row = 0; row < ARENA_ROWS; ++row)
        for (int col = 0; col < ARENA_COLUMNS; ++col)
            w.u8(static_cast<std::uint8_t>(m.arena.tileAt(row, col)));
    // Starts as zeros because decodeStart refuses set padding bits after the last cell.
    std::uint8_t bits[MIRROR_BYTES] = {};
    for (std::size_t i = 0; i < CELLS; ++i)
        if (m.arena.mirrored[i / ARENA_COLUMNS][i % ARENA_COLUMNS])
            bits[i / 8] = static_cast<std::uint8_t>(bits[i / 8] | (1u << (i % 8)));
    for (std::uint8_t b : bits)
        w.u8(b);
    w.u8(static_cast<std::uint8_t>(m.arena.greenStart.row));
    w.u8(static_cast<std::uint8_t>(m.arena.greenStart.column));
    w.u8(static_cast<std::uint8_t>(m.arena.redStart.row));
    w.u8(static_cast<std::uint8_t>(m.arena.redStart.column));
    w.u32(m.random);
    w.s32(m.updateLimit);
    return w.size();
}

std::size_t encodeStarted(const StartedMessage& m, std::uint8_t* out) {
    Writer w(out);
    w.u8(NET_STARTED);
    w.u8(m.match);
    return w.size();
}

std::size_t encodeInput(const InputMessage& m, std::uint8_t* out) {
    Writer w(out);
    w.u8(NET_INPUT);
    w.u8(m.match);
    w.s32(m.current);
    w.s32(m.acknowledged);
    // A negative advantage travels as its two's complement byte: -5 is sent as 251 and cast back
    // in decodeMessage.
    w.u8(static_cast<std::uint8_t>(m.advantage));
    w.u8(m.phase);
    w.s32(m.first);
    // A larger count is cut to what bits holds, and the cut count is the one written, so the
    // packet's size still agrees with it. With 50, the first 40 controls go out.
    const int count = m.count > NET_MAX_INPUTS ? NET_MAX_INPUTS : m.count;
    w.u8(static_cast<std::uint8_t>(count));
    for (int i = 0; i < count; ++i)
        w.u8(m.bits[i]);
    return w.size();
}

std::size_t encodeHash(const HashMessage& m, std::uint8_t* out) {
    Writer w(out);
    w.u8(NET_HASH);
    w.u8(m.match);
    w.s32(m.update);
    w.u64(m.hash);
    return w.size();
}

std::size_t encodeLeave(const LeaveMessage& m, std::uint8_t* out) {
    Writer w(out);
    w.u8(NET_LEAVE);
    w.u8(m.match);
    w.u8(m.reason);
    return w.size();
}

// Fills only the member of out that belongs to the kind; the others keep what they held before.
PacketFault decodeMessage(const std::uint8_t* data, std::size_t size, NetMessage& out) {
    if (!data || size == 0)
        return PacketFault::Empty;
    const std::uint8_t kind = data[0];
    // Zero and everything from NET_KIND_END up is refused before the byte is cast to the enum.
    if (kind < NET_HELLO || kind >= NET_KIND_END)
        return PacketFault::UnknownKind;
    out.kind = static_cast<NetMessageKind>(kind);
    Reader r(data + 1, size - 1);
    bool ok = true;
    switch (out.kind) {
    case NET_HELLO:
        if (size != HELLO_SIZE)
            return PacketFault::BadSize;
        out.hello.protocol = r.u16();
        ok = r.text(out.hello.version, NET_VERSION_LENGTH);
        // The read stands left of the && so that it happens even after a bad version. Skipped
        // fields would leave bytes over and turn BadValue into BadSize.
        ok = r.text(out.hello.name, NET_NAME_LENGTH) && ok;
        ok = r.text(out.hello.arena, NET_ARENA_LENGTH) && ok;
        break;
    case NET_REFUSE:
        if (size != REFUSE_SIZE)
            return PacketFault::BadSize;
        out.refuse.reason = r.u8();
        out.refuse.protocol = r.u16();
        ok = r.text(out.refuse.version, NET_VERSION_LENGTH) &&
             (out.refuse.reason == REFUSE_BUSY || out.refuse.reason == REFUSE_VERSION);
        break;
    case NET_START:
        if (size != START_SIZE)
            return PacketFault::BadSize;
        if (decodeStart(r, out.start) != PacketFault::None)
            return PacketFault::BadValue;
        break;
    case NET_STARTED:
        if (size != STARTED_SIZE)
            return PacketFault::BadSize;
        out.started.match = r.u8();
        break;
    case NET_INPUT: {
        // Allows 1 to 40 controls, that is 18 to 57 bytes, before the count itself is known.
        if (size < INPUT_HEADER + 1 || size > INPUT_HEADER + NET_MAX_INPUTS)
            return PacketFault::BadSize;
        InputMessage& m = out.input;
        m.match = r.u8();
        m.current = r.s32();
        m.acknowledged = r.s32();
        m.advantage = static_cast<std::int8_t>(r.u8());
        m.phase = r.u8();
        m.first = r.s32();
        m.count = r.u8();
        // The count must agree with the size, which was bounded above; this also keeps the loop
        // below inside bits.
        if (size != INPUT_HEADER + m.count)
            return PacketFault::BadSize;
        // The upper bound on first leaves room to add any allowed count without overflowing 32
        // bits.
        ok = m.count >= 1 && m.current >= 0 && m.acknowledged >= 0 && m.first >= 0 &&
             m.first <= INT32_MAX - NET_MAX_INPUTS;
        for (int i = 0; i < m.count; ++i) {
            m.bits[i] = r.u8();
            // Six control bits give at most 63. The loop goes on after a bad one so that the
            // packet is still read to its end.
            if (m.bits[i] > 63)
                ok = false;
        }
        break;
    }
    case NET_HASH:
        if (size != HASH_SIZE)
            return PacketFault::BadSize;
        out.hash.match = r.u8();
        out.hash.update = r.s32();
        out.hash.hash = r.u64();
        ok = out.hash.update >= 0;
        break;
    case NET_LEAVE:
        if (size != LEAVE_SIZE)
            return PacketFault::BadSize;
        out.leave.match = r.u8();
        out.leave.reason = r.u8();
        ok = out.leave.reason == LEAVE_QUIT || out.leave.reason == LEAVE_MISMATCH;
        break;
    // Reached only by a kind that is in the enum's range but has no case here.
    default:
        return PacketFault::UnknownKind;
    }
    // Comes before the look at ok, so leftover bytes are reported as a wrong size even when a
    // value was bad too.
    if (!r.exhausted())
        return PacketFault::BadSize;
    return ok ? PacketFault::None : PacketFault::BadValue;
}
