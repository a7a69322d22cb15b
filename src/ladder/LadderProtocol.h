#pragma once
// The ladder protocol: how a game talks to the ladder service
// (ferrovox-ladder) over one TCP connection. Each message is a frame: its
// length (u32, big-endian, the frame's own four bytes not counted), then the
// magic "FL", the protocol version and the message type, then the type's
// fields. Integers are big-endian; a text is a u8 length and that many bytes,
// checked against the field's limit; a rating travels as tenths of a point.
//
// The service opens every connection with WELCOME and its 16-byte challenge.
// Every request after that ends with its sequence number (rising by one from
// 1 on each connection), the sender's public key and an Ed25519 signature of
// the signing context, the challenge and the whole frame up to the signature:
// a request cannot be replayed on another connection, nor again on its own,
// nor changed on its way. decodeLadder checks sizes, types and every value
// before anything uses them; what it accepts encodes back byte for byte.
//
//   game                         service
//                                WELCOME (challenge)
//   HELLO (name)              -> ACCOUNT (rating) | ERROR (name taken, bad name)
//   QUEUE                     -> QUEUED, later PAIRED (match, side, arena, opponent, tuning)
//   ROOM (match, room code)   -> (host) the service hands the code to the guest as ROOM
//   RECORDING (match, ending, the replay) -> RECEIVED, later RATED
//   TOP / LIVE                -> TOP_LIST / LIVE_LIST
//   CONTROLS (match, updates) (each side of a rated match: its final updates as
//                             they come; the service keeps the sender's own
//                             tank's controls, the proof of what that side did,
//                             and feeds the host's to the match's spectators)
//   FEED_START/FEED/FEED_END  (a host whose match may be watched: its start, its
//                             final updates of an unrated duel, its end)
//   WATCH (code)              -> WATCHING (the match's start), FEED ..., FEED_END
#include "ladder/Identity.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::uint8_t LADDER_PROTOCOL_VERSION = 1;
constexpr int DEFAULT_LADDER_PORT = 27600;
constexpr std::size_t LADDER_CHALLENGE_SIZE = 16;
constexpr std::size_t LADDER_HEADER_SIZE = 4;                    // magic, version, type
constexpr std::size_t LADDER_MAX_FRAME = 256u << 10;             // a recording fits many times over
constexpr std::size_t LADDER_MAX_NAME = 16;                      // a player's name, in bytes
constexpr std::size_t LADDER_MAX_TEXT = 200;                     // a message to show
constexpr std::size_t LADDER_MAX_ID = 16;                        // a match id or a room code
constexpr std::size_t LADDER_MAX_ARENA = 64;                     // an arena's file name
constexpr std::size_t LADDER_MAX_ADDRESS = 100;                  // "HOST:PORT" of a meeting service
constexpr std::size_t LADDER_MAX_CONTROLS = 4096;                // updates in one FEED
constexpr std::size_t LADDER_MAX_LIST = 20;                      // entries of a TOP or LIVE list
constexpr std::size_t LADDER_MAX_BLOB = LADDER_MAX_FRAME - 1024; // a recording or a start
constexpr std::int64_t LADDER_MAX_FIRST = std::int64_t(1) << 31; // the first update's number
constexpr std::size_t LADDER_SIGNED_TAIL = 4 + LADDER_PUBLIC_KEY_SIZE + LADDER_SIGNATURE_SIZE;

enum LadderType : std::uint8_t {
    // Requests (signed).
    LADDER_HELLO = 1,
    LADDER_QUEUE = 2,
    LADDER_CANCEL = 3,
    LADDER_ROOM = 4,
    LADDER_RECORDING = 5,
    LADDER_TOP = 6,
    LADDER_LIVE = 7,
    LADDER_FEED_START = 8,
    LADDER_FEED = 9,
    LADDER_FEED_END = 10,
    LADDER_WATCH = 11,
    LADDER_CONTROLS = 12,
    // Answers.
    LADDER_WELCOME = 64,
    LADDER_ACCOUNT = 65,
    LADDER_QUEUED = 66,
    LADDER_PAIRED = 67,
    LADDER_ROOM_CODE = 68,
    LADDER_RECEIVED = 69,
    LADDER_RATED = 70,
    LADDER_TOP_LIST = 71,
    LADDER_LIVE_LIST = 72,
    LADDER_WATCHING = 73,
    LADDER_FEED_UPDATES = 74,
    LADDER_FEED_OVER = 75,
    LADDER_ERROR = 76,
};
bool ladderIsRequest(std::uint8_t type);

enum LadderErrorReason : std::uint8_t {
    LADDER_ERR_MALFORMED = 1,
    LADDER_ERR_VERSION = 2,
    LADDER_ERR_SIGNATURE = 3,  // not signed by the key it names, or out of sequence
    LADDER_ERR_NAME = 4,       // not a name the ladder takes
    LADDER_ERR_NAME_TAKEN = 5, // the name belongs to another key
    LADDER_ERR_NO_NAME = 6,    // HELLO first
    LADDER_ERR_RATE_LIMITED = 7,
    LADDER_ERR_UNKNOWN_MATCH = 8,
    LADDER_ERR_NOT_WATCHABLE = 9, // no such live match, or its host does not allow watching
    LADDER_ERR_FULL = 10,         // as many as the service holds (players queued, watchers)
    LADDER_ERR_END
};

// How a side's match ended, as it reports it with its recording.
enum LadderEnding : std::uint8_t {
    LADDER_ENDED_PLAYED = 0,  // played out to its end
    LADDER_ENDED_I_LEFT = 1,  // this side left the match
    LADDER_ENDED_PARTNER = 2, // the other side went silent or left
    LADDER_ENDED_NO_PATH = 3, // the two games never met: no recording
    LADDER_ENDING_COUNT
};

// What became of a rated match (RATED).
enum LadderOutcome : std::uint8_t {
    LADDER_RATED_CHANGE = 1,  // verified and agreed: the ratings changed
    LADDER_RATED_HELD = 2,    // a recording failed or the two disagree: held for the operator
    LADDER_RATED_NOTHING = 3, // nothing to rate (never played, no fault shown)
    LADDER_OUTCOME_END
};

struct LadderListEntry {
    std::string name;
    std::int32_t rating = 0;    // tenths of a point
    std::int32_t deviation = 0; // tenths
    std::uint32_t matches = 0;  // rated matches
};

struct LadderLiveEntry {
    std::string code;
    std::string green, red;
    std::int32_t greenRating = 0, redRating = 0; // tenths; 0 for an unrated duel
    std::string arena;
    std::uint32_t seconds = 0; // since the match began
};

// One message; which fields count depends on the type (see the table in
// LadderProtocol.cpp).
struct LadderMessage {
    std::uint8_t type = LADDER_HELLO;
    std::uint8_t version = LADDER_PROTOCOL_VERSION;
    std::uint8_t challenge[LADDER_CHALLENGE_SIZE] = {};
    std::string name;      // HELLO, ACCOUNT, PAIRED (the opponent)
    std::string text;      // ERROR, RATED
    std::string matchId;   // ROOM, RECORDING, CONTROLS, PAIRED, ROOM_CODE, RECEIVED, RATED
    std::string code;      // ROOM, ROOM_CODE, FEED_START, FEED, FEED_END, WATCH, WATCHING
    std::string arena;     // PAIRED
    std::string address;   // PAIRED: the meeting service
    std::uint8_t side = 0; // PAIRED: 0 hosts (green), 1 joins (red)
    std::uint8_t flag = 0; // ACCOUNT: provisional; RECORDING: ending; RATED: outcome; ERROR: reason
    std::int32_t rating = 0, deviation = 0; // tenths: ACCOUNT, PAIRED (opponent), RATED (before)
    std::int32_t newRating = 0, newDeviation = 0; // RATED: after
    std::uint32_t volatility = 0;                 // ACCOUNT: millionths
    std::uint32_t matches = 0;                    // ACCOUNT: rated matches
    std::int64_t first = 0;              // CONTROLS, FEED, FEED_UPDATES: the first update's number
    std::vector<std::uint16_t> controls; // CONTROLS, FEED, FEED_UPDATES: packed (packControls)
    // RECORDING, FEED_START, WATCHING: replay bytes; FEED_END, FEED_OVER: the
    // result; PAIRED: the tuning the match is played with (the tuning codec's
    // values a match reads).
    std::vector<std::uint8_t> blob;
    std::vector<LadderListEntry> top;  // TOP_LIST
    std::vector<LadderLiveEntry> live; // LIVE_LIST
    // Requests: the signature's parts (filled by decodeLadder, used by the service).
    std::uint32_t sequence = 0;
    std::uint8_t publicKey[LADDER_PUBLIC_KEY_SIZE] = {};
    std::uint8_t signature[LADDER_SIGNATURE_SIZE] = {};
    std::size_t signedSize = 0; // bytes of the frame (after the length) the signature covers
};

enum class LadderFault {
    None = 0,
    NotLadder, // too short or not the magic
    Version,   // another protocol version
    UnknownType,
    BadSize,
    BadValue,
    Count
};
const char* ladderFaultName(LadderFault fault);

// Whether a name is one the ladder takes: 2 to 16 characters, letters and
// digits of ASCII, spaces, '-', '_' and '.', not beginning or ending with a
// space, no two spaces together. Why not, when it is not.
bool ladderNameValid(const std::string& name, std::string* why = nullptr);

// The frame of a message (the length first). Requests are signed with key
// over challenge and sequence; answers ignore both. Empty when a field is
// out of its range.
std::vector<std::uint8_t> encodeLadder(const LadderMessage& m, const LadderKey* key = nullptr,
                                       const std::uint8_t* challenge = nullptr,
                                       std::uint32_t sequence = 0);

// The frame of a message as decodeLadder read it: a request with the
// sequence, key and signature it came with (what it holds, re-signed by
// nobody). Every body decodeLadder accepts is written back byte for byte.
std::vector<std::uint8_t> encodeLadderAsRead(const LadderMessage& m);

// Reads one frame's body (the bytes after the length). Signatures are not
// checked here: ladderSignatureValid does that with the connection's challenge.
LadderFault decodeLadder(const std::uint8_t* data, std::size_t size, LadderMessage& out);
bool ladderSignatureValid(const std::uint8_t* body, const LadderMessage& m,
                          const std::uint8_t challenge[LADDER_CHALLENGE_SIZE]);

// Cuts frames out of a byte stream as they arrive.
class LadderFramer {
  public:
    // Appends received bytes.
    void add(const std::uint8_t* data, std::size_t size);
    // The next whole frame's body, if there is one. False with `broken` set
    // when the stream announced a frame over LADDER_MAX_FRAME or under a header.
    bool next(std::vector<std::uint8_t>& body);
    bool broken() const { return broken_; }
    std::size_t buffered() const { return buffer_.size() - start_; }

  private:
    std::vector<std::uint8_t> buffer_;
    std::size_t start_ = 0;
    bool broken_ = false;
};

// A rating in tenths of a point, and back.
std::int32_t ladderTenths(double value);
double ladderFromTenths(std::int32_t tenths);
