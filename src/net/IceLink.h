#pragma once
// One UDP path to the other game found through routers, with libnice (ICE):
// it gathers this computer's candidate addresses (its own, the one its router
// shows to a STUN server, and one on the TURN relay), tries every pair with
// the other game's candidates at once from the very socket that will carry
// the match, and keeps the best pair that answers: a direct one where the
// routers let it open, the relay otherwise. Datagrams then travel both ways
// over that pair.
//
// Single-threaded: libnice runs on a main context of its own that pump()
// iterates without waiting, so everything (including the receive callback)
// happens inside the caller's own calls. Nothing here reads a clock: `now`
// is milliseconds on the caller's clock, and so is every wait (the gathering
// bound, the grace a direct pair gets, the close).
//
// libnice (with GLib, GnuTLS and what they bring) lives in a module of its
// own, ferrovox-internet.so, opened the first time a path is started: a game
// that never goes online never loads it.
#include "net/DatagramPath.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class IceBackend;

enum class IceState {
    Idle,
    Gathering, // finding this side's candidates
    Gathered,  // localDescription() is ready to hand over
    Checking,  // trying the pairs
    Connected, // a pair answers: datagrams flow
    Failed     // error() says why
};

// Received datagrams kept until read (more are dropped, like a full socket
// buffer would), and the largest one.
constexpr int ICE_QUEUE = 64;
constexpr std::size_t ICE_DATAGRAM = PATH_DATAGRAM;
// How long a close waits for the relay to take its allocations back.
constexpr std::uint64_t ICE_CLOSE_MS = 300;

// A STUN/TURN server and the time-limited relay credentials for it.
struct RelayServer {
    std::string host; // numeric IPv4 address
    int port = 3478;  // STUN, and TURN over UDP
    int tcpPort = 0;  // TURN over TCP (0: not offered)
    int tlsPort = 0;  // TURN over TLS (0: not offered)
    std::string user; // empty: no relay, only address discovery
    std::string password;
};

// How the pair in use carries the match.
enum class IcePath { Direct, RelayedUdp, RelayedTcp, RelayedTls };
// "direct", "relayed", "relayed over TCP", "relayed over TLS".
const char* icePathText(IcePath path);

// What gathering found, for the message when no path opens.
struct IceGathering {
    bool started = false;   // a path was started
    bool server = false;    // with a STUN/TURN server
    bool login = false;     // and a relay login
    bool reflexive = false; // the relay told this side its public address
    bool offered[3] = {};   // the relay over UDP, TCP, TLS: asked for
    bool took[3] = {};      // ... and answered with a relay candidate
};
// The detail of the no-path message ("tried directly and through the relay;
// the relay told this side its public address; the relay took this side over
// UDP"), in English, phrase by phrase from NetSays.
std::string gatheringText(const IceGathering& g);

// How a path failed: for a message of its own (error()), or none found
// (NoPath), or none possible since the other side offers only addresses
// inside its own network and no relay (OnlyInside).
enum class IceFault { None, Other, NoPath, OnlyInside };

// What the other side's candidates are checked against: where the meeting
// service sees each side (its public address; empty when unknown).
struct IceSites {
    std::string ours;
    std::string theirs;
};

// Whether a host candidate of the other side at `address` can ever answer:
// on one of our own networks (`ownNetwork`), at the address the service sees
// it at (no router between it and the internet), or behind the same public
// address as ours (one site, perhaps several networks). Any other host
// address lies inside another home and is never checked: the relay, asked to
// reach it, fails and gives up its allocations. Without the sites known, only
// private ranges count as another home's.
bool iceHostReachable(const std::string& address, bool ownNetwork, const IceSites& sites);

// Whether the internet duel module can be loaded (it is, once); `why`
// says what is missing when not.
bool iceModuleReady(std::string& why);
// Where to look for the module before the usual places (the tests, which
// run from folders of the build's own).
void setIceModuleFolder(const std::string& folder);

class IceLink : public DatagramPath {
  public:
    using State = IceState;

    IceLink() = default;
    // Lets go at once: what close() would give the relay back it keeps
    // until its lifetime ends.
    ~IceLink() override;
    IceLink(const IceLink&) = delete;
    IceLink& operator=(const IceLink&) = delete;

    // Starts gathering. `controlling`: this side decides the pair (the host).
    // `server` may have an empty host (no STUN/TURN: local addresses only).
    // `localAddresses`, when not empty, are the only ones this side uses.
    // Loads the internet duel module first (False, and error() saying so,
    // when it cannot be found or opened).
    bool start(bool controlling, const RelayServer& server, std::uint64_t now,
               const std::vector<std::string>& localAddresses = {});
    // Handles what libnice has due; never waits.
    void pump(std::uint64_t now) override;
    // Gives the relay its allocations back: nothing is sent or received any
    // more, and pump() goes on until closed(), at most ICE_CLOSE_MS later.
    void close(std::uint64_t now);
    bool closed() const;
    State state() const;
    const std::string& error() const;

    // This side's credentials and candidates, as text (once Gathered).
    const std::string& localDescription() const;
    // This side's public address as the meeting service sees it: offered as
    // a candidate of its own (on each host candidate's port, as routers that
    // keep one mapping per socket usually keep the port too) when no STUN
    // answer told it, as behind a network that blocks the relay's port.
    // Call before start().
    void setSeenAddress(const std::string& address) { seen_ = address; }
    // The other side's: starts the checks. False when it cannot be read.
    bool setRemoteDescription(const std::string& description, const IceSites& sites = {});
    // Once Connected: whether the pair in use goes through the relay, and how.
    bool relayed() const { return path() != IcePath::Direct; }
    IcePath path() const;
    // What gathering found, for the message when no path opens ("the relay
    // took this side over TCP; no relay over UDP, TLS").
    std::string gatheringSummary() const;
    // The pair in use, for the log ("10.0.0.2:5000 -> 203.0.113.7:6000").
    const std::string& pairText() const;

    // Sends one datagram over the pair in use (dropped when there is none).
    bool send(const std::uint8_t* data, std::size_t size) override;
    // The next datagram received, if any (copied into `out`, at most `room`
    // bytes); its real size in `size`.
    bool receive(std::uint8_t* out, std::size_t room, std::size_t& size) override;

    static constexpr int QUEUE = ICE_QUEUE;
    static constexpr std::size_t DATAGRAM = ICE_DATAGRAM;

  private:
    IceBackend* backend_ = nullptr;
    State state_ = State::Idle; // before a backend, or when none could be had
    mutable std::string error_;
    std::string seen_;
};
