#pragma once
// The meeting protocol: how a game finds the other game of a duel through a
// meeting service (ferrovox-meet). One UDP datagram is one message: a 12-byte
// header (the magic "FM", the protocol version, the message type, and the
// client's nonce, which every answer echoes), then the type's fields.
// Integers are big-endian. Requests (games to the service) are padded with
// zeros to exactly MEET_REQUEST_SIZE bytes, so that no answer is ever larger
// than the request that caused it: a spoofed request cannot make the service
// amplify traffic towards a third party. decodeMeet checks a datagram's size,
// type and every value before anything uses it; there is one way to write each
// message, so what it accepts encodes back byte for byte.
//
// How a game uses it (docs/network.md tells more):
//   host:  CREATE (its local addresses) -> ROOM (code, token, relay login)
//          UPDATE (code, token, its description) -> PEER (the guest, once one joined)
//   guest: JOIN (code, its local addresses) -> ROOM (token, relay login)
//          UPDATE (code, token, its description) -> PEER (the host)
//   either: RENEW (code, token) -> ROOM with a fresh relay login, while the
//          room lives (a relay login lasts only a short while, and never past
//          the room's end)
//   both:  LEAVE (code, token) -> LEFT, once connected or giving up.
// Every failure is an ERROR with its reason.
#include <cstddef>
#include <cstdint>

constexpr std::uint8_t MEET_PROTOCOL_VERSION = 2;
// The port a meeting service takes CREATE requests at unless told otherwise.
// Instance N of a service holds its rooms at meetRoomPort(port, N).
constexpr int DEFAULT_MEET_PORT = 27532;

constexpr std::size_t MEET_HEADER_SIZE = 12;
constexpr std::size_t MEET_REQUEST_SIZE = 1200; // every request, padding included
constexpr std::size_t MEET_MAX_PACKET = 1200;   // every answer fits in this too
constexpr int MEET_MAX_LOCALS = 4;              // local addresses one side tells
constexpr int MEET_MAX_DESCRIPTION = 1024;      // bytes of one side's opaque description
constexpr int MEET_TOKEN_SIZE = 16;             // a side's secret for its room
constexpr int MEET_MAX_LOGIN = 64;              // characters of a relay user name or password

// Room codes: an instance character then 8 random characters (40 bits), from
// an alphabet without 0/O and 1/I, so a code read out over the phone is typed
// right. Written in three groups of three ("K7M-XQ4-PA2") for reading.
constexpr int MEET_CODE_LENGTH = 9;
constexpr int MEET_CODE_RANDOM_BITS = 40;
constexpr int MEET_MAX_INSTANCES = 32;
constexpr const char* MEET_CODE_ALPHABET = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";

enum MeetType : std::uint8_t {
    MEET_CREATE = 1, // host: open a room
    MEET_JOIN = 2,   // guest: enter the room of a code
    MEET_UPDATE = 3, // either side: publish its description, ask for the other side
    MEET_LEAVE = 4,  // either side: the room is no longer needed
    MEET_RENEW = 5,  // either side: a fresh relay login for the room
    MEET_ROOM = 65,  // to CREATE, JOIN or RENEW: the room, the side's token, the relay login
    MEET_PEER = 66,  // to UPDATE: what the service knows of the other side
    MEET_LEFT = 67,  // to LEAVE
    MEET_ERROR = 68, // to anything: why not
};

enum MeetErrorReason : std::uint8_t {
    MEET_ERR_UNKNOWN_CODE = 1, // no such room (or the token does not fit it)
    MEET_ERR_EXPIRED = 2,      // the room went unused for too long
    MEET_ERR_TAKEN = 3,        // the room already has its guest
    MEET_ERR_RATE_LIMITED = 4, // too many requests from this address; try later
    MEET_ERR_VERSION = 5,      // the service speaks another protocol version
    MEET_ERR_MALFORMED = 6,    // the request could not be read
    MEET_ERR_FULL = 7,         // the service holds as many rooms as it can
    MEET_ERR_END
};
const char* meetErrorText(std::uint8_t reason);

enum MeetSide : std::uint8_t { MEET_HOST = 1, MEET_GUEST = 2 };

// An address as the service or a game sees it: family 4 (IPv4, 4 bytes),
// 6 (IPv6, 16 bytes) or 0 (none); the port in host order here.
struct MeetAddress {
    std::uint8_t family = 0;
    std::uint8_t bytes[16] = {};
    std::uint16_t port = 0;
};
bool operator==(const MeetAddress& a, const MeetAddress& b);
MeetAddress meetIpv4(std::uint32_t address, std::uint16_t port); // address in host order

// What can be wrong with a datagram.
enum class MeetFault {
    None = 0,
    NotMeeting,  // too short for a header or not the magic: junk, never answered
    Version,     // another protocol version (header and nonce were read)
    UnknownType, // header and nonce were read
    BadSize,     // header and nonce were read
    BadValue,    // header and nonce were read
    Count
};
const char* meetFaultName(MeetFault fault);

// One message; which fields count depends on the type:
//   CREATE: locals.  JOIN: code, locals.  UPDATE: code, token, description
//   (empty keeps what was published before).  LEAVE, RENEW: code, token.
//   ROOM: code, side, token, seen (this side as the service sees it),
//   roomPort (where UPDATE, RENEW and LEAVE go), relayPort (STUN and TURN
//   over UDP), relayTcpPort (TURN over TCP), relayTlsPort (TURN over TLS),
//   both 0 when the relay does not offer them, all at the meeting service's
//   own address; roomLifetime (seconds a room lives unused), relayUser,
//   relayPassword.
//   PEER: peerPresent, seen (the other side as the service sees it), locals
//   (the other side's own), description (the other side's; may be empty).
//   LEFT: nothing.  ERROR: error.
struct MeetMessage {
    MeetType type = MEET_CREATE;
    std::uint8_t version = MEET_PROTOCOL_VERSION;
    std::uint64_t nonce = 0;
    char code[MEET_CODE_LENGTH + 1] = {};
    std::uint8_t token[MEET_TOKEN_SIZE] = {};
    std::uint8_t side = MEET_HOST;
    MeetAddress seen;
    std::uint16_t roomPort = 0;
    std::uint16_t relayPort = 0;
    std::uint16_t relayTcpPort = 0;
    std::uint16_t relayTlsPort = 0;
    std::uint16_t roomLifetime = 0;
    char relayUser[MEET_MAX_LOGIN + 1] = {};
    char relayPassword[MEET_MAX_LOGIN + 1] = {};
    std::uint8_t peerPresent = 0;
    std::uint8_t localCount = 0;
    MeetAddress locals[MEET_MAX_LOCALS];
    std::uint16_t descriptionLength = 0;
    std::uint8_t description[MEET_MAX_DESCRIPTION] = {};
    std::uint8_t error = 0;
};

bool meetIsRequest(std::uint8_t type);

// Writes the message into out (room for MEET_MAX_PACKET bytes) and returns its
// size; requests come out padded to MEET_REQUEST_SIZE. The message's values
// must be valid (as decodeMeet would accept them); 0 when they are not.
std::size_t encodeMeet(const MeetMessage& m, std::uint8_t* out);

// Reads one datagram. MeetFault::None and `out` filled; otherwise the fault,
// with out.type, out.version and out.nonce filled whenever the header could be
// read (so a service can answer the error to the right request).
MeetFault decodeMeet(const std::uint8_t* data, std::size_t size, MeetMessage& out);

// The error answer to a request that failed, echoing its nonce.
MeetMessage meetError(std::uint64_t nonce, std::uint8_t reason);

// Room codes.
bool meetCodeValid(const char* code);
// The canonical code of an instance (0..MEET_MAX_INSTANCES-1) and 40 random bits.
void meetMakeCode(int instance, std::uint64_t random40, char out[MEET_CODE_LENGTH + 1]);
// Reads a code as a person typed it: any case, spaces and hyphens anywhere;
// false when what remains is not a valid code.
bool meetParseCode(const char* typed, char out[MEET_CODE_LENGTH + 1]);
// "K7M-XQ4-PA2" for a valid code (out holds 12 characters).
void meetDisplayCode(const char* code, char out[MEET_CODE_LENGTH + 3]);
int meetCodeInstance(const char* code);
std::uint64_t meetCodeRandom(const char* code); // the 40 random bits
// The port instance N holds its rooms at, given the port CREATE goes to;
// 0 when that would pass 65535.
int meetRoomPort(int createPort, int instance);
