#pragma once
// The meeting service's rooms and answers, without sockets or clocks: each
// datagram is handed in with its sender's address and the time, and the
// answer comes back. All state is fixed in size from the start (the room
// table, the table of addresses with their attempt counts) and expires.
#include "meet/MeetProtocol.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The OS's random source in the service, a fixed stream in tests.
class MeetRandom {
  public:
    virtual ~MeetRandom() = default;
    virtual void fill(std::uint8_t* out, std::size_t n) = 0;
};

// A fixed stream of bytes from a seed, in place of the OS's random source
// (the tests, the benchmark and the fuzz target run the service on it).
class SeededMeetRandom : public MeetRandom {
  public:
    explicit SeededMeetRandom(std::uint64_t seed) : state_(seed) {}
    void fill(std::uint8_t* out, std::size_t n) override {
        for (std::size_t i = 0; i < n; ++i) {
            state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
            out[i] = static_cast<std::uint8_t>(state_ >> 56);
        }
    }

  private:
    std::uint64_t state_;
};

struct MeetConfig {
    int instance = 0;
    std::uint32_t capacity = 8192;     // rooms, a power of two
    std::uint32_t roomLifetime = 600;  // seconds a room lives unused
    std::uint32_t roomMaxLife = 3600;  // seconds a room lives at most, whatever its requests
    std::uint16_t roomPort = 0;        // told to clients in ROOM
    std::uint16_t relayPort = 3478;    // the STUN/TURN relay's port (UDP)
    std::uint16_t relayTcpPort = 0;    // TURN over TCP there, 0 for none
    std::uint16_t relayTlsPort = 0;    // TURN over TLS there, 0 for none
    std::string relaySecret;           // the operator's secret: relay logins and room tokens
    std::uint32_t relayLifetime = 900; // seconds a relay login stays valid (never past its room)
    std::uint32_t limiterSlots = 8192; // addresses and prefixes remembered (multiple of 4)
    std::uint32_t limitWindow = 60;    // seconds
    std::uint32_t joinsPerWindow = 20; // JOIN requests one address may make per window
    std::uint32_t createsPerWindow = 20;
    // The same for all the addresses of one network (IPv4 /24, IPv6 /64).
    std::uint32_t prefixJoinsPerWindow = 60;
    std::uint32_t prefixCreatesPerWindow = 60;
    // Rooms one network holds at once: its share of the table; 0 for
    // capacity / 64 (at least 16).
    std::uint32_t roomsPerPrefix = 0;
    // A restarted instance takes back the rooms an earlier run of it made
    // (their sides' tokens are checked with the secret) during this many
    // seconds after its start, and holds back its answer to a JOIN of a code
    // it does not know during the first restartGrace of them, so that the
    // host's next UPDATE brings the room back before the guest is told "no
    // room has that code".
    std::uint32_t recoverWindow = 60;
    std::uint32_t restartGrace = 5;
};

// The time as the service's loop reads it: a steady clock for expiry, and
// the calendar time the relay checks logins against.
struct MeetTime {
    std::uint64_t steady = 0; // seconds
    std::uint64_t unix = 0;   // seconds since 1970
};

struct MeetCounts {
    std::uint64_t created = 0, joined = 0, updates = 0, left = 0;
    std::uint64_t refused = 0;   // error answers
    std::uint64_t ignored = 0;   // no answer at all
    std::uint64_t evicted = 0;   // rooms never joined that made way for a newcomer
    std::uint64_t recovered = 0; // rooms of an earlier run brought back by a side's token
    std::uint64_t renewed = 0;   // relay logins renewed (RENEW)
};

// base64(HMAC-SHA1(key, text)) into out (28 characters).
void hmacSha1Base64(const std::string& key, const char* text, char out[MEET_MAX_LOGIN + 1]);

// The relay login of a room side: user "expiry:tag" and password
// base64(HMAC-SHA1(secret, user)), the shared-secret scheme of TURN servers.
// The tag names the side's network (MEET_RELAY_TAG_LENGTH characters).
constexpr int MEET_RELAY_TAG_LENGTH = 10;
void relayLogin(const std::string& secret, std::uint64_t expiry, const char* tag,
                char user[MEET_MAX_LOGIN + 1], char password[MEET_MAX_LOGIN + 1]);

class MeetService {
  public:
    // `started`: the time the service starts (rooms made before it are an
    // earlier run's).
    MeetService(const MeetConfig& config, MeetRandom& random, const MeetTime& started);

    // Handles one datagram from `from`; writes the answer into out (room for
    // MEET_MAX_PACKET bytes) and returns its size, 0 for no answer. No answer
    // is ever larger than the datagram that caused it.
    std::size_t handle(const std::uint8_t* data, std::size_t size, const MeetAddress& from,
                       const MeetTime& now, std::uint8_t* out);

    const MeetCounts& counts() const { return counts_; }
    std::uint32_t liveRooms(const MeetTime& now) const;
    std::uint32_t roomsPerPrefix() const { return roomsPerPrefix_; }

    // The network an address belongs to for the limits: its /24 (IPv4) or
    // /64 (IPv6), the port holding the prefix length.
    static MeetAddress prefixOf(const MeetAddress& a);

  private:
    struct Side {
        std::uint8_t token[MEET_TOKEN_SIZE] = {};
        MeetAddress seen; // family 0: not there (yet)
        std::uint8_t localCount = 0;
        MeetAddress locals[MEET_MAX_LOCALS];
        std::uint16_t descriptionLength = 0;
        std::uint8_t description[MEET_MAX_DESCRIPTION] = {};
        std::uint64_t nonce = 0; // of its CREATE or JOIN, to answer a repeat alike
    };
    enum class State : std::uint8_t {
        Free,  // no room; its code is unknown
        Live,  // a room
        Ended, // expired or made way for a newcomer: its code answers "expired"
        Left,  // its host left: its code is unknown, and its tokens bring nothing back
    };
    struct Room {
        State state = State::Free;
        bool hasGuest = false;
        bool guestLeft = false; // the guest sent LEAVE: the room stays taken
        std::uint64_t key = 0;  // the code's 40 random bits
        std::uint64_t lastUsed = 0;
        std::uint64_t created = 0;     // steady seconds
        std::uint64_t relayExpiry = 0; // unix seconds
        std::uint64_t endUnix = 0;     // the room's whole-life bound, unix seconds
        MeetAddress prefix;            // whose share it counts in
        Side host, guest;
    };
    struct Limit {
        MeetAddress address; // port 0: an address, any port; else a prefix of that length
        std::uint64_t windowStart = 0;
        std::uint32_t joins = 0, creates = 0;
        bool used = false;
        // Its last CREATE, so that a repeat gets the same room.
        std::uint64_t createNonce = 0;
        std::uint64_t createKey = 0;
        bool hasCreate = false;
    };
    // How many rooms each network holds: open addressing by a keyed hash,
    // twice the room table's size; an entry is made only for a room opened,
    // and entries that fall to zero stay until the table is rebuilt from the
    // rooms (when three quarters of it are used).
    struct PrefixCount {
        MeetAddress prefix;
        std::uint32_t rooms = 0;
        bool used = false;
    };

    std::size_t answer(const MeetMessage& m, std::size_t requestSize, std::uint8_t* out);
    std::size_t refuse(std::uint64_t nonce, std::uint8_t reason, std::size_t requestSize,
                       std::uint8_t* out);
    std::uint64_t hashOf(const MeetAddress& a) const;
    Limit& limitFor(const MeetAddress& key, const MeetTime& now);
    std::size_t countSlot(const MeetAddress& prefix) const;
    std::uint32_t roomsOf(const MeetAddress& prefix) const;
    void addRoomOf(const MeetAddress& prefix);
    void rebuildCounts(const MeetTime& now);
    bool expired(const Room& room, const MeetTime& now) const;
    void open(Room& room, std::uint64_t key, const MeetAddress& prefix, const MeetTime& now);
    void end(Room& room, State state);
    void sweep(const MeetTime& now);
    Room* freeSlot(const MeetAddress& prefix, const MeetTime& now, std::uint64_t& key);
    // The room of a code at this instance, or nullptr (reason set).
    Room* find(const char* code, const MeetTime& now, std::uint8_t& reason);
    // The side of a room this token opens, or nullptr; a room of an earlier
    // run comes back (or gains the side) here when the token is its.
    Side* sideOf(const char* code, const std::uint8_t* token, const MeetAddress& from,
                 const MeetTime& now, Room*& room, std::uint8_t& which, std::uint8_t& reason);
    void makeToken(const char* code, std::uint8_t which, std::uint64_t unix,
                   std::uint8_t token[MEET_TOKEN_SIZE]) const;
    MeetMessage roomAnswer(const Room& room, std::uint64_t nonce, const Side& side,
                           std::uint8_t which) const;
    void relayTag(const MeetAddress& seen, char out[MEET_RELAY_TAG_LENGTH + 1]) const;

    std::size_t create(const MeetMessage& m, const MeetAddress& from, const MeetTime& now,
                       std::size_t size, std::uint8_t* out);
    std::size_t join(const MeetMessage& m, const MeetAddress& from, const MeetTime& now,
                     std::size_t size, std::uint8_t* out);
    // A side's requests, its room and side found by its token.
    std::size_t update(const MeetMessage& m, Room& room, Side& self, std::uint8_t which,
                       std::size_t size, std::uint8_t* out);
    std::size_t renew(const MeetMessage& m, Room& room, const Side& self, std::uint8_t which,
                      const MeetTime& now, std::size_t size, std::uint8_t* out);
    std::size_t leave(const MeetMessage& m, Room& room, std::uint8_t which, std::size_t size,
                      std::uint8_t* out);

    MeetConfig config_;
    MeetRandom& random_;
    MeetTime started_;
    std::uint8_t tokenKey_[32] = {}; // from the secret: a restarted instance checks tokens too
    std::uint32_t roomsPerPrefix_ = 0;
    std::vector<Room> rooms_;
    std::vector<Limit> limits_;
    std::vector<PrefixCount> prefixCounts_;
    std::uint32_t prefixEntries_ = 0;
    std::size_t sweepAt_ = 0;
    std::uint64_t hashKey_ = 0;
    MeetCounts counts_;
    MeetMessage request_; // decoded in place: no allocation per datagram
};
