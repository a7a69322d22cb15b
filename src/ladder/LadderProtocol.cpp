/*
 * Turns a LadderMessage into a length-prefixed binary frame and back, signs and verifies requests,
 * and cuts a byte stream into frames. The field lists from fieldsOf() drive both writeField() and
 * readField(), which keeps the two directions in the same order. Received bytes go to
 * LadderFramer::add(), next() gives one body without its length, and decodeLadder() fills the
 * message from it. For a request, ladderSignatureValid() then needs that same body, because the
 * decoder only notes how much of it was signed. Integers travel with the high byte first.
 */
#include "ladder/LadderProtocol.h"

#include <cmath>
#include <cstring>

namespace {

// The first two bytes of a body, after the length; decodeLadder() tests them before it looks at
// version or type.
constexpr std::uint8_t MAGIC0 = 'F', MAGIC1 = 'L';
// Put before the signed bytes so that a signature made with the same key for another purpose does
// not pass as a request. Signer and verifier must use identical text; its closing zero is not
// covered.
constexpr const char* SIGNING_CONTEXT = "ferrovox-ladder request 1";

// The fields of each type, in order.
enum Field : std::uint8_t {
    // Ends each list in fieldsOf(). The numbers of this enum never go on the wire; the order
    // within a list does.
    F_END,
    F_CHALLENGE,
    F_NAME,
    F_TEXT,
    F_MATCH,
    F_CODE,
    F_ARENA,
    F_ADDRESS,
    F_SIDE,
    F_FLAG,
    F_RATING, // rating and deviation
    F_NEW_RATING,
    F_VOLATILITY,
    F_MATCHES,
    F_CONTROLS, // first and the controls
    F_BLOB,
    F_TOP,
    F_LIVE,
};

// The order in these lists is the wire format, so changing one changes the protocol for both ends.
// NONE is a known type without fields, while nullptr is an unknown type: writeFrame() then gives
// an empty frame and decodeLadder() reports UnknownType. The lists are static, so the returned
// pointer stays valid.
const Field* fieldsOf(std::uint8_t type) {
    static const Field NONE[] = {F_END};
    static const Field HELLO[] = {F_NAME, F_END};
    // With match "ab" and code "c" the fields are five bytes: 2, 'a', 'b', 1, 'c'.
    static const Field ROOM[] = {F_MATCH, F_CODE, F_END};
    static const Field RECORDING[] = {F_MATCH, F_FLAG, F_BLOB, F_END};
    static const Field FEED_START[] = {F_CODE, F_BLOB, F_END};
    static const Field FEED[] = {F_CODE, F_CONTROLS, F_END};
    static const Field CONTROLS[] = {F_MATCH, F_CONTROLS, F_END};
    static const Field CODE[] = {F_CODE, F_END};
    static const Field WELCOME[] = {F_CHALLENGE, F_END};
    static const Field ACCOUNT[] = {F_NAME, F_FLAG, F_RATING, F_VOLATILITY, F_MATCHES, F_END};
    static const Field PAIRED[] = {F_MATCH, F_SIDE,   F_ARENA, F_ADDRESS,
                                   F_NAME,  F_RATING, F_BLOB,  F_END};
    static const Field MATCH[] = {F_MATCH, F_END};
    static const Field RATED[] = {F_MATCH, F_FLAG, F_RATING, F_NEW_RATING, F_TEXT, F_END};
    static const Field TOP_LIST[] = {F_TOP, F_END};
    static const Field LIVE_LIST[] = {F_LIVE, F_END};
    static const Field UPDATES[] = {F_CONTROLS, F_END};
    static const Field BLOB[] = {F_BLOB, F_END};
    static const Field ERROR[] = {F_FLAG, F_TEXT, F_END};
    switch (type) {
    case LADDER_HELLO:
        return HELLO;
    case LADDER_QUEUE:
    case LADDER_CANCEL:
    case LADDER_TOP:
    case LADDER_LIVE:
    case LADDER_QUEUED:
        return NONE;
    case LADDER_ROOM:
    case LADDER_ROOM_CODE:
        return ROOM;
    case LADDER_RECORDING:
        return RECORDING;
    case LADDER_FEED_START:
    case LADDER_FEED_END:
    case LADDER_WATCHING:
        return FEED_START;
    case LADDER_FEED:
        return FEED;
    case LADDER_CONTROLS:
        return CONTROLS;
    case LADDER_WATCH:
        return CODE;
    case LADDER_WELCOME:
        return WELCOME;
    case LADDER_ACCOUNT:
        return ACCOUNT;
    case LADDER_PAIRED:
        return PAIRED;
    case LADDER_RECEIVED:
        return MATCH;
    case LADDER_RATED:
        return RATED;
    case LADDER_TOP_LIST:
        return TOP_LIST;
    case LADDER_LIVE_LIST:
        return LIVE_LIST;
    case LADDER_FEED_UPDATES:
        return UPDATES;
    case LADDER_FEED_OVER:
        return BLOB;
    case LADDER_ERROR:
        return ERROR;
    default:
        return nullptr;
    }
}

// Appends to out without a limit of its own; writeFrame() tests the total at the end. ok turns
// false on a text that is too long and is not set back, so a failure in the middle of a list still
// shows when writeField() returns.
class Writer {
  public:
    std::vector<std::uint8_t> out;
    bool ok = true;
    void u8(std::uint8_t v) { out.push_back(v); }
    // 0x1234 goes out as 0x12, 0x34. The wider writers are built on this one and so keep the same
    // byte order.
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v >> 8));
        u8(static_cast<std::uint8_t>(v));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v >> 16));
        u16(static_cast<std::uint16_t>(v));
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v >> 32));
        u32(static_cast<std::uint32_t>(v));
    }
    void bytes(const std::uint8_t* p, std::size_t n) { out.insert(out.end(), p, p + n); }
    void text(const std::string& s, std::size_t limit) {
        // The length has one byte on the wire, so 255 is the ceiling whatever limit is passed. A
        // refused text writes nothing, not even its length.
        if (s.size() > limit || s.size() > 255) {
            ok = false;
            return;
        }
        u8(static_cast<std::uint8_t>(s.size()));
        bytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    }
};

// Reads forward and does not pass the end of the data. ok false means the bytes ran out: later
// reads then give zero or leave their target alone. valueOk false means a value was out of range,
// and reading can still go on in step. Keeping the two apart lets decodeLadder() choose between
// BadSize and BadValue.
class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}
    bool ok = true;
    bool valueOk = true;
    std::size_t left() const { return left_; }
    std::size_t at(const std::uint8_t* start) const { return static_cast<std::size_t>(p_ - start); }
    // Only checks; the caller moves p_ and left_ itself. After one failure it refuses even a size
    // that would fit.
    bool take(std::size_t n) {
        if (!ok || left_ < n) {
            ok = false;
            return false;
        }
        return true;
    }
    std::uint8_t u8() {
        if (!take(1))
            return 0;
        --left_;
        return *p_++;
    }
    std::uint16_t u16() {
        // The high part is read in its own statement because the operands of | may be evaluated in
        // either order.
        const std::uint16_t hi = u8();
        return static_cast<std::uint16_t>(hi << 8 | u8());
    }
    std::uint32_t u32() {
        const std::uint32_t hi = u16();
        return hi << 16 | u16();
    }
    std::uint64_t u64() {
        const std::uint64_t hi = u32();
        return hi << 32 | u32();
    }
    void bytes(std::uint8_t* out, std::size_t n) {
        if (!take(n))
            return;
        std::memcpy(out, p_, n);
        p_ += n;
        left_ -= n;
    }
    void text(std::string& out, std::size_t limit) {
        const std::size_t n = u8();
        // The length byte must be covered by remaining data before p_ is read; with 5 announced
        // and 3 left, out stays unchanged and ok turns false.
        if (!take(n))
            return;
        if (n > limit)
            valueOk = false;
        out.assign(reinterpret_cast<const char*>(p_), n);
        // Control characters make the value bad. The cast matters where char is signed: without it
        // the bytes of UTF-8 letters would be negative and count as less than 32.
        for (char c : out)
            if (static_cast<unsigned char>(c) < 32 || c == 127)
                valueOk = false;
        p_ += n;
        left_ -= n;
    }
    void blob(std::vector<std::uint8_t>& out) {
        const std::uint32_t n = u32();
        // Tested before the copy, so a length of several gigabytes in a short frame fails without
        // allocating anything.
        if (!take(n))
            return;
        out.assign(p_, p_ + n);
        p_ += n;
        left_ -= n;
    }

  private:
    const std::uint8_t* p_;
    std::size_t left_;
};

// A control has 12 bits: 0x0fff passes and 0x1000 does not. An empty list is valid.
bool controlsValid(const std::vector<std::uint16_t>& controls) {
    for (std::uint16_t c : controls)
        if (c >= 1u << 12)
            return false;
    return true;
}

// False refuses the whole message, and writeFrame() then drops what was already written. The cases
// must match those of readField() byte for byte, or the other end reads the following fields out
// of step.
bool writeField(Writer& w, Field f, const LadderMessage& m) {
    switch (f) {
    case F_END:
        break;
    case F_CHALLENGE:
        w.bytes(m.challenge, sizeof m.challenge);
        break;
    case F_NAME:
        w.text(m.name, LADDER_MAX_NAME);
        break;
    case F_TEXT:
        w.text(m.text, LADDER_MAX_TEXT);
        break;
    case F_MATCH:
        w.text(m.matchId, LADDER_MAX_ID);
        break;
    case F_CODE:
        w.text(m.code, LADDER_MAX_ID);
        break;
    case F_ARENA:
        w.text(m.arena, LADDER_MAX_ARENA);
        break;
    case F_ADDRESS:
        w.text(m.address, LADDER_MAX_ADDRESS);
        break;
    case F_SIDE:
        if (m.side > 1)
            return false;
        w.u8(m.side);
        break;
    case F_FLAG:
        w.u8(m.flag);
        break;
    case F_RATING:
        // Signed values travel as their 32-bit pattern: -1 becomes four 0xff bytes, and the cast
        // in readField() turns it back.
        w.u32(static_cast<std::uint32_t>(m.rating));
        w.u32(static_cast<std::uint32_t>(m.deviation));
        break;
    case F_NEW_RATING:
        w.u32(static_cast<std::uint32_t>(m.newRating));
        w.u32(static_cast<std::uint32_t>(m.newDeviation));
        break;
    case F_VOLATILITY:
        w.u32(m.volatility);
        break;
    case F_MATCHES:
        w.u32(m.matches);
        break;
    case F_CONTROLS:
        // A negative first must be refused before the cast below, which would turn it into a huge
        // unsigned number.
        if (m.first < 0 || m.first > LADDER_MAX_FIRST || m.controls.size() > LADDER_MAX_CONTROLS ||
            !controlsValid(m.controls))
            return false;
        w.u64(static_cast<std::uint64_t>(m.first));
        // The count has two bytes, so LADDER_MAX_CONTROLS must not grow beyond 65535.
        w.u16(static_cast<std::uint16_t>(m.controls.size()));
        for (std::uint16_t c : m.controls)
            w.u16(c);
        break;
    case F_BLOB:
        if (m.blob.size() > LADDER_MAX_BLOB)
            return false;
        w.u32(static_cast<std::uint32_t>(m.blob.size()));
        w.bytes(m.blob.data(), m.blob.size());
        break;
    case F_TOP:
        if (m.top.size() > LADDER_MAX_LIST)
            return false;
        // The count has a single byte, so LADDER_MAX_LIST must stay at or below 255; this holds
        // for the live list too.
        w.u8(static_cast<std::uint8_t>(m.top.size()));
        for (const LadderListEntry& e : m.top) {
            // A name that is too long only clears w.ok here; the return at the end of the function
            // reports it.
            w.text(e.name, LADDER_MAX_NAME);
            w.u32(static_cast<std::uint32_t>(e.rating));
            w.u32(static_cast<std::uint32_t>(e.deviation));
            w.u32(e.matches);
        }
        break;
    case F_LIVE:
        if (m.live.size() > LADDER_MAX_LIST)
            return false;
        w.u8(static_cast<std::uint8_t>(m.live.size()));
        for (const LadderLiveEntry& e : m.live) {
            w.text(e.code, LADDER_MAX_ID);
            w.text(e.green, LADDER_MAX_NAME);
            w.text(e.red, LADDER_MAX_NAME);
            w.u32(static_cast<std::uint32_t>(e.greenRating));
            w.u32(static_cast<std::uint32_t>(e.redRating));
            w.text(e.arena, LADDER_MAX_ARENA);
            w.u32(e.seconds);
        }
        break;
    }
    return w.ok;
}

// Returns nothing: a field that is cut short or out of range is noted in r.ok or r.valueOk, and
// decodeLadder() looks at both after the last field. Until then the values in m may be incomplete
// or invalid.
void readField(Reader& r, Field f, LadderMessage& m) {
    switch (f) {
    case F_END:
        break;
    case F_CHALLENGE:
        r.bytes(m.challenge, sizeof m.challenge);
        break;
    case F_NAME:
        r.text(m.name, LADDER_MAX_NAME);
        break;
    case F_TEXT:
        r.text(m.text, LADDER_MAX_TEXT);
        break;
    case F_MATCH:
        r.text(m.matchId, LADDER_MAX_ID);
        break;
    case F_CODE:
        r.text(m.code, LADDER_MAX_ID);
        break;
    case F_ARENA:
        r.text(m.arena, LADDER_MAX_ARENA);
        break;
    case F_ADDRESS:
        r.text(m.address, LADDER_MAX_ADDRESS);
        break;
    case F_SIDE:
        // When no byte is left this is 0, a valid side, so r.ok and not the value shows the
        // failure.
        m.side = r.u8();
        if (m.side > 1)
            r.valueOk = false;
        break;
    case F_FLAG:
        m.flag = r.u8();
        break;
    case F_RATING:
        m.rating = static_cast<std::int32_t>(r.u32());
        m.deviation = static_cast<std::int32_t>(r.u32());
        break;
    case F_NEW_RATING:
        m.newRating = static_cast<std::int32_t>(r.u32());
        m.newDeviation = static_cast<std::int32_t>(r.u32());
        break;
    case F_VOLATILITY:
        m.volatility = r.u32();
        break;
    case F_MATCHES:
        m.matches = r.u32();
        break;
    case F_CONTROLS: {
        const std::uint64_t first = r.u64();
        const std::size_t count = r.u16();
        if (first > static_cast<std::uint64_t>(LADDER_MAX_FIRST) || count > LADDER_MAX_CONTROLS)
            r.valueOk = false;
        // Clearing the top bit keeps the result non-negative even for a value just marked as bad:
        // all ones becomes the largest int64.
        m.first = static_cast<std::int64_t>(first & 0x7fffffffffffffffull);
        // The whole list is checked before the resize, so 3 controls need 6 bytes left and the
        // loop below cannot run short.
        if (!r.take(count * 2))
            return;
        m.controls.resize(count);
        for (std::uint16_t& c : m.controls)
            c = r.u16();
        if (!controlsValid(m.controls))
            r.valueOk = false;
        break;
    }
    case F_BLOB:
        r.blob(m.blob);
        // The copy made before this test is bounded by the bytes left in the body, which
        // decodeLadder() limits to LADDER_MAX_FRAME.
        if (m.blob.size() > LADDER_MAX_BLOB)
            r.valueOk = false;
        break;
    case F_TOP: {
        const std::size_t count = r.u8();
        if (count > LADDER_MAX_LIST) {
            r.valueOk = false;
            // The entries stay unread; the message is refused anyway, either for its value or for
            // the bytes left over.
            return;
        }
        // If the bytes run out among the entries, the rest get zeros and r.ok makes the decoder
        // refuse the message.
        m.top.resize(count);
        for (LadderListEntry& e : m.top) {
            r.text(e.name, LADDER_MAX_NAME);
            e.rating = static_cast<std::int32_t>(r.u32());
            e.deviation = static_cast<std::int32_t>(r.u32());
            e.matches = r.u32();
        }
        break;
    }
    case F_LIVE: {
        const std::size_t count = r.u8();
        if (count > LADDER_MAX_LIST) {
            r.valueOk = false;
            return;
        }
        // As for the top list, the count is limited before memory is taken for it.
        m.live.resize(count);
        for (LadderLiveEntry& e : m.live) {
            r.text(e.code, LADDER_MAX_ID);
            r.text(e.green, LADDER_MAX_NAME);
            r.text(e.red, LADDER_MAX_NAME);
            e.greenRating = static_cast<std::int32_t>(r.u32());
            e.redRating = static_cast<std::int32_t>(r.u32());
            r.text(e.arena, LADDER_MAX_ARENA);
            e.seconds = r.u32();
        }
        break;
    }
    }
}

// What the signature covers: the context, the challenge and the frame's body
// up to the signature.
std::vector<std::uint8_t> signedBytes(const std::uint8_t* body, std::size_t size,
                                      const std::uint8_t* challenge) {
    // Signer and verifier both build their input here, so they cannot differ in order. Including
    // the challenge ties a signature to the connection it was made for: under another challenge
    // the same request no longer verifies.
    std::vector<std::uint8_t> out(SIGNING_CONTEXT, SIGNING_CONTEXT + std::strlen(SIGNING_CONTEXT));
    out.insert(out.end(), challenge, challenge + LADDER_CHALLENGE_SIZE);
    out.insert(out.end(), body, body + size);
    return out;
}

} // namespace

// Relies on the request types having numbers in one unbroken range. A new one must fall inside it,
// or it would be written and read without sequence, key and signature.
bool ladderIsRequest(std::uint8_t type) {
    return type >= LADDER_HELLO && type <= LADDER_CONTROLS;
}

const char* ladderFaultName(LadderFault fault) {
    switch (fault) {
    case LadderFault::None:
        return "none";
    case LadderFault::NotLadder:
        return "not a ladder message";
    case LadderFault::Version:
        return "another protocol version";
    case LadderFault::UnknownType:
        return "unknown message type";
    case LadderFault::BadSize:
        return "wrong size";
    case LadderFault::BadValue:
        return "value out of range";
    case LadderFault::Count:
        break;
    }
    // Reached for Count and for a number outside the enum. With no default in the switch, a
    // compiler can warn about a fault left without a name.
    return "?";
}

// Stops at the first rule broken and puts its reason in why, which may be null. On success why is
// left as it was.
bool ladderNameValid(const std::string& name, std::string* why) {
    auto no = [why](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    // Must come first, because front() and back() below need a name that is not empty. The reason
    // spells out the limits, so change it together with LADDER_MAX_NAME.
    if (name.size() < 2 || name.size() > LADDER_MAX_NAME)
        return no("a name has 2 to 16 characters");
    if (name.front() == ' ' || name.back() == ' ')
        return no("a name neither begins nor ends with a space");
    // Only ASCII characters pass, so counting bytes above is the same as counting characters.
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != ' ' && c != '-' && c != '_' && c != '.')
            return no("a name has only letters, digits, spaces, '-', '_' and '.'");
        // In "A", two spaces, "B" the second space at index 2 finds another at index 1 and the
        // name is refused.
        if (c == ' ' && i > 0 && name[i - 1] == ' ')
            return no("a name has no two spaces together");
    }
    return true;
}

namespace {

// The frame of m with the length first. A request ends with its sequence,
// key and signature: signed now with key over challenge, or (key null) as m
// holds them.
std::vector<std::uint8_t> writeFrame(const LadderMessage& m, const LadderKey* key,
                                     const std::uint8_t* challenge, std::uint32_t sequence) {
    // An empty result means failure here and in the encoders below; a real frame has at least its
    // length and header.
    const Field* fields = fieldsOf(m.type);
    if (!fields)
        return {};
    const bool request = ladderIsRequest(m.type);
    Writer w;
    w.u32(0); // the length, filled in below
    w.u8(MAGIC0);
    w.u8(MAGIC1);
    w.u8(LADDER_PROTOCOL_VERSION);
    w.u8(m.type);
    for (const Field* f = fields; *f != F_END; ++f)
        if (!writeField(w, *f, m))
            return {};
    if (request) {
        // Sequence and key are written before the signature is made, so it covers them and neither
        // can be changed afterwards without breaking it.
        w.u32(key ? sequence : m.sequence);
        w.bytes(key ? key->publicKey : m.publicKey, LADDER_PUBLIC_KEY_SIZE);
        if (key) {
            // The 4 length bytes are skipped, because the receiver checks the signature over a
            // body from which the framer has removed them.
            const std::vector<std::uint8_t> covered =
                signedBytes(w.out.data() + 4, w.out.size() - 4, challenge);
            std::uint8_t signature[LADDER_SIGNATURE_SIZE];
            signLadder(*key, covered.data(), covered.size(), signature);
            w.bytes(signature, sizeof signature);
        } else {
            w.bytes(m.signature, sizeof m.signature);
        }
    }
    // The length does not count its own 4 bytes. The limit is the one the framer and decoder
    // apply, so a larger frame would only break the connection at the other end.
    const std::size_t body = w.out.size() - 4;
    if (body > LADDER_MAX_FRAME)
        return {};
    // High byte first: a body of 300 bytes gives 0, 0, 1, 44.
    for (int i = 0; i < 4; ++i)
        w.out[i] = static_cast<std::uint8_t>(body >> (24 - 8 * i));
    return w.out;
}

} // namespace

std::vector<std::uint8_t> encodeLadder(const LadderMessage& m, const LadderKey* key,
                                       const std::uint8_t* challenge, std::uint32_t sequence) {
    // A request without key or challenge is refused rather than sent with the unsigned contents of
    // m. For other types both may be null.
    if (ladderIsRequest(m.type) && (!key || !challenge))
        return {};
    return writeFrame(m, ladderIsRequest(m.type) ? key : nullptr, challenge, sequence);
}

// Writes a decoded request again with the sequence, key and signature it came with, so the
// signature still holds for the challenge it was made over.
std::vector<std::uint8_t> encodeLadderAsRead(const LadderMessage& m) {
    return writeFrame(m, nullptr, nullptr, 0);
}

// Expects a body as the framer gives it, without the length. It does not check the signature: for
// a request the caller must still call ladderSignatureValid(). Unless the result is None, the
// fields in out must not be relied on.
LadderFault decodeLadder(const std::uint8_t* data, std::size_t size, LadderMessage& out) {
    // The size is tested first, so the header bytes are there to be read.
    if (size < LADDER_HEADER_SIZE || data[0] != MAGIC0 || data[1] != MAGIC1)
        return LadderFault::NotLadder;
    if (size > LADDER_MAX_FRAME)
        return LadderFault::BadSize;
    out = LadderMessage();
    // Filled before the tests below, so a caller told Version or UnknownType can still see what
    // arrived.
    out.version = data[2];
    out.type = data[3];
    if (out.version != LADDER_PROTOCOL_VERSION)
        return LadderFault::Version;
    const Field* fields = fieldsOf(out.type);
    if (!fields)
        return LadderFault::UnknownType;
    Reader r(data + LADDER_HEADER_SIZE, size - LADDER_HEADER_SIZE);
    for (const Field* f = fields; *f != F_END && r.ok; ++f)
        readField(r, *f, out);
    if (ladderIsRequest(out.type)) {
        // The bytes used so far plus the 4 of the sequence and the key: 10 bytes of fields give
        // the header size + 10 + 4 + the key size. It must be taken before the trailer is read,
        // since it depends on r.left(), and it ends where the signature begins, as in
        // writeFrame().
        out.signedSize = LADDER_HEADER_SIZE + (size - LADDER_HEADER_SIZE - r.left()) + 4 +
                         LADDER_PUBLIC_KEY_SIZE;
        out.sequence = r.u32();
        r.bytes(out.publicKey, sizeof out.publicKey);
        r.bytes(out.signature, sizeof out.signature);
    }
    // Bytes left over are as wrong as missing ones. This comes before the value test, so a message
    // with both troubles is reported as BadSize.
    if (!r.ok || r.left() != 0)
        return LadderFault::BadSize;
    if (!r.valueOk)
        return LadderFault::BadValue;
    return LadderFault::None;
}

// body must be the same bytes that m was decoded from, because signedSize was measured on them.
// Only the signature is judged; whether the sequence is acceptable is left to the caller.
bool ladderSignatureValid(const std::uint8_t* body, const LadderMessage& m,
                          const std::uint8_t challenge[LADDER_CHALLENGE_SIZE]) {
    if (!ladderIsRequest(m.type) || m.signedSize == 0)
        return false;
    const std::vector<std::uint8_t> covered = signedBytes(body, m.signedSize, challenge);
    return verifyLadder(m.publicKey, covered.data(), covered.size(), m.signature);
}

void LadderFramer::add(const std::uint8_t* data, std::size_t size) {
    // When all bytes have been handed out, the buffer starts again at the front without moving
    // anything.
    if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
    buffer_.insert(buffer_.end(), data, data + size);
}

// Gives one body a call, so call it until it returns false; one add() may complete several frames.
// False means either that more bytes are needed or that the stream is broken, which broken() tells
// apart.
bool LadderFramer::next(std::vector<std::uint8_t>& body) {
    if (broken_ || buffered() < 4)
        return false;
    const std::uint8_t* p = buffer_.data() + start_;
    const std::size_t length = static_cast<std::size_t>(p[0]) << 24 |
                               static_cast<std::size_t>(p[1]) << 16 |
                               static_cast<std::size_t>(p[2]) << 8 | p[3];
    // After an impossible length there is no way to find the next frame, so broken_ stays set.
    // Testing it before waiting for the body also keeps a huge announced length from filling the
    // buffer.
    if (length < LADDER_HEADER_SIZE || length > LADDER_MAX_FRAME) {
        broken_ = true;
        return false;
    }
    // A partial frame stays where it is, and its length is read again after the next add().
    if (buffered() < 4 + length)
        return false;
    // Copied before the erase below, since p points into buffer_.
    body.assign(p + 4, p + 4 + length);
    start_ += 4 + length;
    // Used bytes are cut away only when they are over 64 KiB and more than half the buffer, so
    // less is moved than dropped: 70000 used of 100000 moves 30000, while 70000 of 200000 waits.
    if (start_ > (64u << 10) && start_ * 2 > buffer_.size()) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    return true;
}

// Rounds to the nearest tenth, halves away from zero: 1500.26 becomes 15003. Truncating would pull
// values towards zero.
std::int32_t ladderTenths(double value) {
    return static_cast<std::int32_t>(std::lround(value * 10.0));
}

// Dividing by 10.0 and not 10 keeps the last digit: 15003 gives 1500.3.
double ladderFromTenths(std::int32_t tenths) {
    return tenths / 10.0;
}
