#pragma once
// Games on this network. A host waiting for a guest at its direct address
// says so to every computer on its local networks: a UDP broadcast to the
// beacon port, every LAN_BEACON_MS, which the network screen's join page
// hears and lists, so friends on one network pick a game instead of typing
// its address.
//
// One datagram is one announcement of exactly LAN_ANNOUNCEMENT_SIZE bytes,
// low byte first: the magic "FL", the announcement's format (1), the host's
// protocol and game version (a game of another version is listed as one that
// cannot be joined), the host player's name, the arena's name, the port the
// host's game listens on, and whether it still waits for a guest (a host
// that stops waiting says so once, so it leaves the lists at once rather
// than when it is no longer heard). decodeLanAnnouncement checks the size
// and every field; there is one way to write each announcement, so what it
// accepts encodes back byte for byte.
#include "net/Protocol.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The UDP port announcements are sent to and heard on (one below the game's).
constexpr int LAN_BEACON_PORT = 27530;
constexpr std::uint8_t LAN_FORMAT = 1;
constexpr std::size_t LAN_ANNOUNCEMENT_SIZE =
    2 + 1 + 2 + NET_VERSION_LENGTH + NET_NAME_LENGTH + NET_ARENA_LENGTH + 2 + 1;
// A host announces itself this often while it waits for a guest; a game not
// heard for LAN_GAME_EXPIRY_MS leaves the list.
constexpr std::uint64_t LAN_BEACON_MS = 500;
constexpr std::uint64_t LAN_GAME_EXPIRY_MS = 3000;
// The most games one list holds; later ones wait for a place.
constexpr int LAN_MAX_GAMES = 8;

struct LanAnnouncement {
    std::uint16_t protocol = NET_PROTOCOL_VERSION;
    char version[NET_VERSION_LENGTH + 1] = {};
    char name[NET_NAME_LENGTH + 1] = {};
    char arena[NET_ARENA_LENGTH + 1] = {};
    std::uint16_t port = DEFAULT_NET_PORT; // 1..65535
    bool waiting = true;                   // false: the host stopped waiting for a guest
};

// This game's announcement as a host: its version, the player's name, the
// arena's, and the port (texts as the protocol carries them).
LanAnnouncement lanAnnouncement(const std::string& name, const std::string& arena, int port);

enum class LanFault {
    None = 0,
    NotOurs,  // too short for the magic and the format, or not the magic
    Format,   // another format of announcement
    BadSize,  // not LAN_ANNOUNCEMENT_SIZE bytes
    BadValue, // a text, the port or the waiting flag out of range
    Count
};

// Writes the announcement into out (room for LAN_ANNOUNCEMENT_SIZE bytes);
// returns its size.
std::size_t encodeLanAnnouncement(const LanAnnouncement& a, std::uint8_t* out);
// Reads one datagram: LanFault::None with `out` filled, or the fault.
LanFault decodeLanAnnouncement(const std::uint8_t* data, std::size_t size, LanAnnouncement& out);

// One game heard: where from (an IPv4 address in host order, the loopback
// for this computer's own), what it said last and when.
struct LanGame {
    std::uint32_t address = 0;
    LanAnnouncement said;
    std::uint64_t heardMs = 0;
    // Whether this game can join it (the same protocol and game version).
    bool joinable() const;
    // "ADDRESS:PORT", as the join field takes it.
    std::string addressText() const;
    std::string hostText() const; // the address alone
};

// The games heard, in the order first heard, in room kept for LAN_MAX_GAMES
// (nothing is allocated per announcement). A game is one address and port.
class LanGames {
  public:
    // An announcement from `address` at nowMs. True when what the list shows
    // changed (a game came, went or said something new).
    bool hear(const LanAnnouncement& a, std::uint32_t address, std::uint64_t nowMs);
    // Drops every game not heard for LAN_GAME_EXPIRY_MS; true when one went.
    bool expire(std::uint64_t nowMs);
    void clear() { count_ = 0; }

    int size() const { return count_; }
    const LanGame& operator[](int i) const { return games_[i]; }
    // The game at that address and port, or -1.
    int find(std::uint32_t address, std::uint16_t port) const;

  private:
    void remove(int i);

    LanGame games_[LAN_MAX_GAMES];
    int count_ = 0;
};
