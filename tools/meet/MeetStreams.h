#pragma once
// The meeting over TCP, for games on networks that let no UDP out: the same
// messages, framed (meet/MeetStream.h), handed to the same MeetService with
// the connection's peer as the sender, so every limit and admission rule of
// an address and its network holds alike. Connections live in a fixed
// table: a network (IPv4 /24, IPv6 /64) holds only so many at once, and one
// that sent no whole request for a while is closed.
#include "MeetService.h"
#include "meet/MeetStream.h"

#include <cstddef>
#include <cstdint>
#include <sys/socket.h>
#include <vector>

// A socket address as the meeting sees it (IPv4-mapped IPv6 as IPv4).
MeetAddress meetAddressOf(const sockaddr_storage& s);

struct MeetStreamLimits {
    std::uint32_t connections = 2048; // open at once
    std::uint32_t perNetwork = 16;    // open at once from one network
    std::uint32_t idleMs = 30000;     // closed after this long without a whole request
};

struct MeetConnection {
    int fd = -1; // -1: a free slot
    MeetAddress peer;
    std::uint64_t heard = 0; // ms: when accepted, then its last whole request
    MeetFrameReader reader;
    std::uint8_t out[MEET_MAX_FRAME] = {}; // answers not yet sent
    std::size_t outSize = 0, outSent = 0;
};

// The table and its admission, without sockets: a slot for each connection
// let in.
class MeetConnections {
  public:
    explicit MeetConnections(const MeetStreamLimits& limits);
    enum class Refusal { None, Full, Network };
    // A slot for a new connection from `peer` (fd given), or -1 and why not.
    int admit(int fd, const MeetAddress& peer, std::uint64_t nowMs, Refusal& why);
    void release(int slot);
    MeetConnection& operator[](int slot) { return slots_[static_cast<std::size_t>(slot)]; }
    bool idle(int slot, std::uint64_t nowMs) const;
    int size() const { return static_cast<int>(slots_.size()); }
    std::uint32_t open() const { return open_; }

  private:
    MeetStreamLimits limits_;
    std::vector<MeetConnection> slots_;
    std::vector<MeetAddress> networks_; // each slot's network, family 0 when free
    std::vector<int> free_;
    std::uint32_t open_ = 0;
};

struct MeetStreamCounts {
    std::uint64_t accepted = 0;
    std::uint64_t refusedFull = 0;    // the table was full
    std::uint64_t refusedNetwork = 0; // its network held its share
    std::uint64_t closedIdle = 0;
    std::uint64_t closedBroken = 0; // a size no message has
};

// The sockets: a listening socket and the connections, all in the caller's
// epoll set, a connection's events tagged tagBase + its slot.
class MeetStreamServer {
  public:
    MeetStreamServer(MeetService& service, const MeetStreamLimits& limits, int epoll,
                     std::uint64_t tagBase);
    ~MeetStreamServer();
    // Takes the listening socket (bound, listening, non-blocking).
    void listenOn(int fd);
    // The listening socket is readable: lets in what waits (a bounded batch).
    void accept(std::uint64_t nowMs);
    // A connection's events.
    void ready(std::uint64_t tag, std::uint32_t events, const MeetTime& now, std::uint64_t nowMs);
    // Closes the connections quiet for too long.
    void expire(std::uint64_t nowMs);
    std::uint32_t open() const { return table_.open(); }
    const MeetStreamCounts& counts() const { return counts_; }

  private:
    void close(int slot);
    void watch(int slot, bool writing);
    // Sends what answers wait; false when the connection failed.
    bool flush(MeetConnection& c);

    MeetService& service_;
    MeetConnections table_;
    int epoll_;
    std::uint64_t tagBase_;
    int listen_ = -1;
    MeetStreamCounts counts_;
    std::uint8_t answer_[MEET_MAX_PACKET] = {};
};
