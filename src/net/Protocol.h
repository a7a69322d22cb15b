#pragma once
// The messages two Ferrovox games exchange and their packet format: every
// packet is one message, its first byte the kind, integers little-endian,
// floats by their bits. decodeMessage checks a packet's size, kind and every
// value's range before anything uses it; a packet that fails is reported with
// the kind of fault and never half-read.
#include "arena/Arena.h"
#include "config/Constants.h"
#include "core/GameVersion.h"

#include <cstddef>
#include <cstdint>
#include <string>

class ByteReader;

// The protocol's version: games that speak different ones refuse each other.
constexpr std::uint16_t NET_PROTOCOL_VERSION = 2;
// The port a host listens on unless told otherwise.
constexpr int DEFAULT_NET_PORT = 27531;

constexpr int NET_VERSION_LENGTH = 15; // characters of a version text
constexpr int NET_NAME_LENGTH = 16;    // characters of a player's name
constexpr int NET_ARENA_LENGTH = 24;   // characters of an arena's name
// Controls repeated in one input packet at most.
constexpr int NET_MAX_INPUTS = 40;
// The largest stores a network match plays with (every update keeps a copy).
constexpr std::int32_t NET_MAX_SHOTS = 4096;
constexpr std::int32_t NET_MAX_PARTICLES = 16384;
// The largest packet of the protocol (a start message).
constexpr std::size_t NET_MAX_PACKET = 1200;

enum NetMessageKind : std::uint8_t {
    NET_HELLO = 1,   // reliable: protocol, game version, player's name, arena's name
    NET_REFUSE = 2,  // reliable: why the other game is not let in
    NET_START = 3,   // reliable, host to guest: the match to play
    NET_STARTED = 4, // reliable, guest to host: the guest runs it
    NET_INPUT = 5,   // unreliable: controls not yet acknowledged, clock
    NET_HASH = 6,    // reliable: the state hash of a final update
    NET_LEAVE = 7,   // reliable: the match or the connection ends
    NET_KIND_END
};

enum NetRefusal : std::uint8_t {
    REFUSE_BUSY = 1,    // the host already has a guest
    REFUSE_VERSION = 2, // the games speak different protocols
};

enum NetLeaveReason : std::uint8_t {
    LEAVE_QUIT = 1,     // the player left
    LEAVE_MISMATCH = 2, // the state hashes differ
};

// What can be wrong with a packet, for the log (each logged once).
enum class PacketFault {
    None = 0,
    Empty,
    UnknownKind,
    BadSize,
    BadValue,
    OutOfWindow, // well formed, but not for this match or these updates
    Unexpected,  // well formed, but not now
    Count
};
const char* packetFaultName(PacketFault fault);

struct HelloMessage {
    std::uint16_t protocol = NET_PROTOCOL_VERSION;
    char version[NET_VERSION_LENGTH + 1] = {};
    char name[NET_NAME_LENGTH + 1] = {};
    char arena[NET_ARENA_LENGTH + 1] = {}; // the host's arena (empty from the guest)
};

struct RefuseMessage {
    std::uint8_t reason = REFUSE_BUSY;
    std::uint16_t protocol = NET_PROTOCOL_VERSION;
    char version[NET_VERSION_LENGTH + 1] = {};
};

// The match the host plays: its arena as loaded, its tuning as repaired (the
// values the match uses; each game keeps its own screen and stereo settings),
// its generator's state and the update limit (-1: none).
struct StartMessage {
    std::uint8_t match = 0;
    Constants constants;
    Arena arena;
    std::uint32_t random = 1;
    std::int32_t updateLimit = -1;
};

struct StartedMessage {
    std::uint8_t match = 0;
};

// Controls of updates first..first+count-1 of the sender's tank (6 bits
// each); `current` is the update the sender's clock is at (the updates whose
// controls it has given, less its input delay) and `acknowledged` how many of
// the receiver's controls it holds; `advantage` is how many milliseconds the
// sender measures it runs ahead of the receiver, and `phase` how many
// milliseconds ago it gave its last controls (0..255), so the receiver can
// place the sender's clock within an update (for keeping the clocks even).
struct InputMessage {
    std::uint8_t match = 0;
    std::int32_t current = 0;
    std::int32_t acknowledged = 0;
    std::int8_t advantage = 0;
    std::uint8_t phase = 0;
    std::int32_t first = 0;
    std::uint8_t count = 0;
    std::uint8_t bits[NET_MAX_INPUTS] = {};
};

struct HashMessage {
    std::uint8_t match = 0;
    std::int32_t update = 0;
    std::uint64_t hash = 0;
};

struct LeaveMessage {
    std::uint8_t match = 0;
    std::uint8_t reason = LEAVE_QUIT;
};

struct NetMessage {
    NetMessageKind kind = NET_HELLO;
    HelloMessage hello;
    RefuseMessage refuse;
    StartMessage start;
    StartedMessage started;
    InputMessage input;
    HashMessage hash;
    LeaveMessage leave;
};

// Each writes the packet into out (room for NET_MAX_PACKET bytes) and returns
// its size.
std::size_t encodeHello(const HelloMessage& m, std::uint8_t* out);
std::size_t encodeRefuse(const RefuseMessage& m, std::uint8_t* out);
std::size_t encodeStart(const StartMessage& m, std::uint8_t* out);
std::size_t encodeStarted(const StartedMessage& m, std::uint8_t* out);
std::size_t encodeInput(const InputMessage& m, std::uint8_t* out);
std::size_t encodeHash(const HashMessage& m, std::uint8_t* out);
std::size_t encodeLeave(const LeaveMessage& m, std::uint8_t* out);

// Reads one packet. PacketFault::None and `out` filled, or the fault (out
// then holds nothing usable).
PacketFault decodeMessage(const std::uint8_t* data, std::size_t size, NetMessage& out);

// A text field of the protocol (a version, a player's name, an arena's
// name): at most `length` printable ASCII characters, then zeros to its
// width. copyNetText fills out (room for length + 1) from text, each
// character that is not printable ASCII as '?'; readNetText reads one into
// out, false when it holds anything else.
void copyNetText(char* out, const std::string& text, int length);
bool readNetText(ByteReader& r, char* out, int length);

// Whether the tuning values can be played over the network: repaired values
// only and stores no larger than NET_MAX_SHOTS / NET_MAX_PARTICLES.
bool networkConstantsValid(const Constants& c);
