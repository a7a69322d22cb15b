/*
 * Turns a MeetMessage into the bytes of one datagram and back, and makes, reads and takes apart
 * room codes. encodeMeet refuses a message that fails fieldsValid, then writes the header and the
 * type's fields; decodeMeet reads them in the same order and answers with a fault or None. That
 * order stands in both switches, and value rules stand in fieldsValid and in decodeMeet, so a
 * change to a message must be made in each of them. Reads go on without a check after each one;
 * decodeMeet asks failed() before it accepts anything.
 */
#include "meet/MeetProtocol.h"

#include "core/ByteCodec.h"

#include <cctype>
#include <cstring>

namespace {

// The datagrams' fields are written high byte first.
struct Writer : ByteWriter {
    explicit Writer(std::uint8_t* out) : ByteWriter(out, MEET_MAX_PACKET, ByteOrder::HighFirst) {}
};

struct Reader : ByteReader {
    Reader(const std::uint8_t* data, std::size_t size)
        : ByteReader(data, size, ByteOrder::HighFirst) {}
};

std::size_t addressBytes(std::uint8_t family) {
    return family == 4 ? 4 : family == 6 ? 16 : 0;
}

bool addressValid(const MeetAddress& a, bool noneAllowed) {
    if (a.family == 0)
        return noneAllowed && a.port == 0;
    if (a.family != 4 && a.family != 6)
        return false;
    // An IPv4 address fills 4 of the 16 bytes. The other 12 are not sent, yet operator== compares
    // them, so anything but zeros there would make an address differ from its decoded copy.
    for (std::size_t i = addressBytes(a.family); i < sizeof a.bytes; ++i)
        if (a.bytes[i] != 0)
            return false;
    return a.port != 0;
}

void writeAddress(Writer& w, const MeetAddress& a) {
    w.u8(a.family);
    if (a.family == 0)
        return;
    w.bytes(a.bytes, addressBytes(a.family));
    w.u16(a.port);
}

bool readAddress(Reader& r, MeetAddress& a, bool noneAllowed) {
    // Clears the tail that an IPv4 address leaves unwritten, and whatever a reused message held
    // there.
    a = MeetAddress{};
    a.family = r.u8();
    if (r.failed())
        return false;
    if (a.family != 0 && a.family != 4 && a.family != 6)
        return false;
    if (a.family != 0) {
        r.bytes(a.bytes, addressBytes(a.family));
        a.port = r.u16();
    }
    return addressValid(a, noneAllowed);
}

bool loginValid(const char* s) {
    // Looking one character past the limit makes an unterminated array give 65, which is refused,
    // without reading beyond its 65 bytes.
    const std::size_t n = strnlen(s, MEET_MAX_LOGIN + 1);
    if (n == 0 || n > MEET_MAX_LOGIN)
        return false;
    // Printable ASCII without the space passes. Bytes from 0x80 fail either way: they are negative
    // where char is signed and above 0x7e where it is not.
    for (std::size_t i = 0; i < n; ++i)
        if (s[i] < 0x21 || s[i] > 0x7e)
            return false;
    return true;
}

// Relies on loginValid having passed: the text is terminated and its length, at most 64, fits the
// one size byte.
void writeText(Writer& w, const char* s) {
    const std::size_t n = std::strlen(s);
    w.u8(static_cast<std::uint8_t>(n));
    w.bytes(s, n);
}

bool readLogin(Reader& r, char* out) {
    const std::uint8_t n = r.u8();
    if (r.failed() || n == 0 || n > MEET_MAX_LOGIN)
        return false;
    std::memset(out, 0, MEET_MAX_LOGIN + 1);
    r.bytes(out, n);
    // A zero byte inside would cut the text short of its length, and the
    // login would be written back shorter than it was read.
    return !r.failed() && strnlen(out, n) == n && loginValid(out);
}

bool localsValid(const MeetMessage& m) {
    if (m.localCount > MEET_MAX_LOCALS)
        return false;
    for (int i = 0; i < m.localCount; ++i)
        if (!addressValid(m.locals[i], false))
            return false;
    return true;
}

void writeLocals(Writer& w, const MeetMessage& m) {
    w.u8(m.localCount);
    for (int i = 0; i < m.localCount; ++i)
        writeAddress(w, m.locals[i]);
}

bool readLocals(Reader& r, MeetMessage& m) {
    m.localCount = r.u8();
    if (r.failed() || m.localCount > MEET_MAX_LOCALS)
        return false;
    for (int i = 0; i < m.localCount; ++i)
        if (!readAddress(r, m.locals[i], false))
            return false;
    return true;
}

int alphabetIndex(char c) {
    // strchr also finds the terminator when asked for '\0', hence the extra test below. '2' gives
    // 0, 'Z' gives 31, and a lower-case letter gives -1.
    const char* at = std::strchr(MEET_CODE_ALPHABET, c);
    return c != '\0' && at ? static_cast<int>(at - MEET_CODE_ALPHABET) : -1;
}

// meetCodeValid looks at nine characters only, so the length test is what refuses a longer or
// unterminated string.
bool codeFieldValid(const char* code) {
    return strnlen(code, MEET_CODE_LENGTH + 1) == MEET_CODE_LENGTH && meetCodeValid(code);
}

// Whether the fields of this type hold values decodeMeet would accept.
bool fieldsValid(const MeetMessage& m) {
    switch (m.type) {
    case MEET_CREATE:
        return localsValid(m);
    case MEET_JOIN:
        return codeFieldValid(m.code) && localsValid(m);
    case MEET_UPDATE:
        return codeFieldValid(m.code) && m.descriptionLength <= MEET_MAX_DESCRIPTION;
    case MEET_LEAVE:
    case MEET_RENEW:
        return codeFieldValid(m.code);
    case MEET_ROOM:
        return codeFieldValid(m.code) && (m.side == MEET_HOST || m.side == MEET_GUEST) &&
               addressValid(m.seen, false) && m.roomPort != 0 && m.relayPort != 0 &&
               m.roomLifetime != 0 && loginValid(m.relayUser) && loginValid(m.relayPassword);
    case MEET_PEER:
        if (m.peerPresent > 1 || m.descriptionLength > MEET_MAX_DESCRIPTION || !localsValid(m))
            return false;
        if (!m.peerPresent) // nobody there yet: nothing to tell
            return m.seen.family == 0 && m.localCount == 0 && m.descriptionLength == 0;
        return addressValid(m.seen, false);
    case MEET_LEFT:
        return true;
    case MEET_ERROR:
        return m.error >= 1 && m.error < MEET_ERR_END;
    }
    return false;
}

} // namespace

const char* meetErrorText(std::uint8_t reason) {
    switch (reason) {
    case MEET_ERR_UNKNOWN_CODE:
        return "no room has that code";
    case MEET_ERR_EXPIRED:
        return "that room has expired";
    case MEET_ERR_TAKEN:
        return "that room already has a guest";
    case MEET_ERR_RATE_LIMITED:
        return "too many attempts; wait a minute";
    case MEET_ERR_VERSION:
        return "the meeting service speaks another version";
    case MEET_ERR_MALFORMED:
        return "the meeting service could not read the request";
    case MEET_ERR_FULL:
        return "the meeting service is full; try later";
    }
    return "unknown error";
}

const char* meetFaultName(MeetFault fault) {
    switch (fault) {
    case MeetFault::None:
        return "none";
    case MeetFault::NotMeeting:
        return "not a meeting datagram";
    case MeetFault::Version:
        return "another protocol version";
    case MeetFault::UnknownType:
        return "unknown type";
    case MeetFault::BadSize:
        return "bad size";
    case MeetFault::BadValue:
        return "bad value";
    case MeetFault::Count:
        break;
    }
    return "?";
}

bool operator==(const MeetAddress& a, const MeetAddress& b) {
    return a.family == b.family && a.port == b.port &&
           std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

// 0x7F000001 becomes the bytes 127, 0, 0, 1, whatever the machine's byte order. The other 12 bytes
// stay zero, as addressValid demands.
MeetAddress meetIpv4(std::uint32_t address, std::uint16_t port) {
    MeetAddress a;
    a.family = 4;
    a.bytes[0] = static_cast<std::uint8_t>(address >> 24);
    a.bytes[1] = static_cast<std::uint8_t>(address >> 16);
    a.bytes[2] = static_cast<std::uint8_t>(address >> 8);
    a.bytes[3] = static_cast<std::uint8_t>(address);
    a.port = port;
    return a;
}

// Request types must stay one unbroken range: encodeMeet pads, and decodeMeet demands the fixed
// size, by this test alone.
bool meetIsRequest(std::uint8_t type) {
    return type >= MEET_CREATE && type <= MEET_RENEW;
}

std::size_t encodeMeet(const MeetMessage& m, std::uint8_t* out) {
    if (!fieldsValid(m))
        return 0;
    Writer w{out};
    w.u8('F');
    w.u8('M');
    w.u8(MEET_PROTOCOL_VERSION);
    w.u8(m.type);
    w.u64(m.nonce);
    switch (m.type) {
    case MEET_CREATE:
        writeLocals(w, m);
        break;
    case MEET_JOIN:
        w.bytes(m.code, MEET_CODE_LENGTH);
        writeLocals(w, m);
        break;
    case MEET_UPDATE:
        w.bytes(m.code, MEET_CODE_LENGTH);
        w.bytes(m.token, MEET_TOKEN_SIZE);
        w.u16(m.descriptionLength);
        w.bytes(m.description, m.descriptionLength);
        break;
    case MEET_LEAVE:
    case MEET_RENEW:
        w.bytes(m.code, MEET_CODE_LENGTH);
        w.bytes(m.token, MEET_TOKEN_SIZE);
        break;
    case MEET_ROOM:
        w.bytes(m.code, MEET_CODE_LENGTH);
        w.u8(m.side);
        w.bytes(m.token, MEET_TOKEN_SIZE);
        writeAddress(w, m.seen);
        w.u16(m.roomPort);
        w.u16(m.relayPort);
        w.u16(m.relayTcpPort);
        w.u16(m.relayTlsPort);
        w.u16(m.roomLifetime);
        writeText(w, m.relayUser);
        writeText(w, m.relayPassword);
        break;
    case MEET_PEER:
        w.u8(m.peerPresent);
        writeAddress(w, m.seen);
        writeLocals(w, m);
        w.u16(m.descriptionLength);
        w.bytes(m.description, m.descriptionLength);
        break;
    case MEET_LEFT:
        break;
    case MEET_ERROR:
        w.u8(m.error);
        break;
    }
    if (meetIsRequest(m.type)) {
        // The subtraction is unsigned and must not go below zero. The largest request, an UPDATE
        // with a full description, takes 12 + 9 + 16 + 2 + 1024 = 1063 bytes, so 137 zeros follow.
        w.zeros(MEET_REQUEST_SIZE - w.size());
    }
    return w.overflowed() ? 0 : w.size();
}

MeetFault decodeMeet(const std::uint8_t* data, std::size_t size, MeetMessage& out) {
    // 0 is no MeetType, so a caller can see that no header was read. Fields the arriving type does
    // not use keep what out held before.
    out.type = static_cast<MeetType>(0);
    out.version = 0;
    out.nonce = 0;
    if (size < MEET_HEADER_SIZE || data[0] != 'F' || data[1] != 'M')
        return MeetFault::NotMeeting;
    Reader r{data, size};
    r.skip(2);
    out.version = r.u8();
    out.type = static_cast<MeetType>(r.u8());
    out.nonce = r.u64();
    // Judged before size and type, because another version may have other sizes and types; the
    // header is already in out, so an answer can echo the nonce.
    if (out.version != MEET_PROTOCOL_VERSION)
        return MeetFault::Version;
    if (size > MEET_MAX_PACKET)
        return MeetFault::BadSize;
    const bool request = meetIsRequest(out.type);
    if (request && size != MEET_REQUEST_SIZE)
        return MeetFault::BadSize;

    bool ok = true;
    switch (out.type) {
    case MEET_CREATE:
        ok = readLocals(r, out);
        break;
    case MEET_JOIN:
        std::memset(out.code, 0, sizeof out.code);
        r.bytes(out.code, MEET_CODE_LENGTH);
        ok = readLocals(r, out) && meetCodeValid(out.code);
        break;
    case MEET_UPDATE:
        std::memset(out.code, 0, sizeof out.code);
        r.bytes(out.code, MEET_CODE_LENGTH);
        r.bytes(out.token, MEET_TOKEN_SIZE);
        out.descriptionLength = r.u16();
        // Must hold before the copy: the length field can say 65535, and description holds 1024
        // bytes.
        ok = out.descriptionLength <= MEET_MAX_DESCRIPTION;
        if (ok)
            r.bytes(out.description, out.descriptionLength);
        ok = ok && meetCodeValid(out.code);
        break;
    case MEET_LEAVE:
    case MEET_RENEW:
        std::memset(out.code, 0, sizeof out.code);
        r.bytes(out.code, MEET_CODE_LENGTH);
        r.bytes(out.token, MEET_TOKEN_SIZE);
        ok = meetCodeValid(out.code);
        break;
    case MEET_ROOM:
        std::memset(out.code, 0, sizeof out.code);
        r.bytes(out.code, MEET_CODE_LENGTH);
        out.side = r.u8();
        r.bytes(out.token, MEET_TOKEN_SIZE);
        // After a bad address the fields that follow are read from the wrong place, but ok is
        // false already, so the message is refused whatever they hold.
        ok = readAddress(r, out.seen, false);
        out.roomPort = r.u16();
        out.relayPort = r.u16();
        out.relayTcpPort = r.u16();
        out.relayTlsPort = r.u16();
        out.roomLifetime = r.u16();
        ok = ok && readLogin(r, out.relayUser) && readLogin(r, out.relayPassword);
        ok = ok && meetCodeValid(out.code) && (out.side == MEET_HOST || out.side == MEET_GUEST) &&
             out.roomPort != 0 && out.relayPort != 0 && out.roomLifetime != 0;
        break;
    case MEET_PEER:
        out.peerPresent = r.u8();
        // Family 0 is let through here, as an absent peer has no address; fieldsValid below then
        // ties it to peerPresent.
        ok = readAddress(r, out.seen, true) && readLocals(r, out);
        out.descriptionLength = r.u16();
        ok = ok && out.descriptionLength <= MEET_MAX_DESCRIPTION;
        if (ok)
            r.bytes(out.description, out.descriptionLength);
        ok = ok && fieldsValid(out);
        break;
    case MEET_LEFT:
        break;
    case MEET_ERROR:
        out.error = r.u8();
        ok = out.error >= 1 && out.error < MEET_ERR_END;
        break;
    default:
        return MeetFault::UnknownType;
    }
    // Asked before ok, so a datagram cut short counts as BadSize even when the lacking bytes also
    // made a value invalid.
    if (r.failed())
        return MeetFault::BadSize;
    if (!ok)
        return MeetFault::BadValue;
    if (request) {
        for (std::size_t i = r.at(); i < size; ++i)
            if (data[i] != 0)
                return MeetFault::BadValue; // padding is zeros, so one way to write it
    } else if (r.at() != size) {
        // Answers carry no padding, so bytes left over mean a wrong size.
        return MeetFault::BadSize;
    }
    return MeetFault::None;
}

MeetMessage meetError(std::uint64_t nonce, std::uint8_t reason) {
    MeetMessage m;
    m.type = MEET_ERROR;
    m.nonce = nonce;
    m.error = reason;
    return m;
}

// The terminator is not in the alphabet, so a shorter string ends the loop before anything past
// its end is read.
bool meetCodeValid(const char* code) {
    for (int i = 0; i < MEET_CODE_LENGTH; ++i)
        if (alphabetIndex(code[i]) < 0)
            return false;
    return true;
}

// The instance wraps at 32. The eight characters take five bits each from the top, with shifts 35,
// 30 and so on down to 0, so bits above the 40th are dropped. Instance 0 with random40 = 1 gives
// "222222223".
void meetMakeCode(int instance, std::uint64_t random40, char out[MEET_CODE_LENGTH + 1]) {
    out[0] = MEET_CODE_ALPHABET[instance & 31];
    for (int i = 0; i < 8; ++i)
        out[1 + i] = MEET_CODE_ALPHABET[(random40 >> (35 - 5 * i)) & 31];
    out[MEET_CODE_LENGTH] = '\0';
}

bool meetParseCode(const char* typed, char out[MEET_CODE_LENGTH + 1]) {
    int n = 0;
    for (const char* p = typed; *p; ++p) {
        if (*p == ' ' || *p == '-')
            continue;
        // A tenth character would take the terminator's place.
        if (n == MEET_CODE_LENGTH)
            return false;
        // The cast matters: toupper is undefined for a negative char other than EOF. "k7m-xq4 pa2"
        // comes out as "K7MXQ4PA2".
        out[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    }
    out[n] = '\0';
    return n == MEET_CODE_LENGTH && meetCodeValid(out);
}

void meetDisplayCode(const char* code, char out[MEET_CODE_LENGTH + 3]) {
    int at = 0;
    for (int i = 0; i < MEET_CODE_LENGTH; ++i) {
        if (i == 3 || i == 6)
            out[at++] = '-';
        out[at++] = code[i];
    }
    out[at] = '\0';
}

int meetCodeInstance(const char* code) {
    return alphabetIndex(code[0]);
}

// Undoes the shifts of meetMakeCode, skipping the instance character. The code must be valid: the
// -1 of an unknown character would become a 64-bit value of all ones and swamp the result.
std::uint64_t meetCodeRandom(const char* code) {
    std::uint64_t v = 0;
    for (int i = 1; i < MEET_CODE_LENGTH; ++i)
        v = v << 5 | static_cast<std::uint64_t>(alphabetIndex(code[i]));
    return v;
}

// The extra 1 keeps createPort itself for CREATE: from 27532, instance 0 gets 27533 and instance
// 31 gets 27564.
int meetRoomPort(int createPort, int instance) {
    const int port = createPort + 1 + instance;
    return port > 65535 ? 0 : port;
}
