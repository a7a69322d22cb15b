#pragma once
// One network duel as either game runs it: the handshake (versions, names),
// the start of each match (the host's arena, tuning and generator), the
// match itself (each update's controls both ways, the state hash every 30
// updates, the clocks kept in step) and its faults (silence, refusals, bad
// packets, disagreement). All timing comes in as `now` in milliseconds from
// the caller; nothing here reads a clock or touches a socket.
#include "control/ControlSource.h"
#include "core/Logger.h"
#include "match/MatchRun.h"
#include "match/MatchWorld.h"
#include "match/TankControls.h"
#include "net/Protocol.h"
#include "net/RollbackSession.h"
#include "net/Transport.h"

#include <cstdint>
#include <string>

// Updates between two state hashes the games compare.
constexpr int NET_HASH_INTERVAL = 30;
// Silence from the partner after which the connection counts as lost; in a
// match, after which the match waits for the path to come back (the clock
// held, "reconnecting"), and how long it waits before it is lost.
constexpr std::uint64_t NET_SILENCE_MS = 2000;
constexpr std::uint64_t NET_RECONNECT_MS = 20000;
// How much longer than half the round trip an update may wait for the
// partner's controls of it (see NetLink::step).
constexpr double NET_PARTNER_WAIT_MARGIN_MS = 10.0;
// How long a join waits for the host to answer.
constexpr std::uint64_t NET_CONNECT_MS = 8000;

class NetLink : private SessionObserver {
  public:
    enum class State {
        Idle,
        Listening,  // host: waiting for a guest
        Connecting, // guest: waiting for the host to answer
        Greeting,   // connected, names and versions being exchanged
        Lobby,      // both present; the host may start a match
        Starting,   // host: the start sent, waiting for the guest
        Ready,      // a match is agreed: the caller sets it up and calls beginMatch
        Playing,
        MatchOver, // the match ended on both; the result stands
        Failed     // the connection is over: message() says why
    };

    NetLink();
    // The host: waits for a guest on a transport that listens.
    void host(NetTransport* transport, const std::string& name, std::uint64_t now);
    // The guest: a transport already connecting to the host.
    void join(NetTransport* transport, const std::string& name, std::uint64_t now);
    void setLogger(Logger* logger) { logger_ = logger; }
    // The host's arena's name, told to the guest when it greets.
    void setArenaName(const std::string& name) { arenaName_ = name; }
    // The host's arena's name (on the guest: as the host told it).
    const std::string& arenaName() const { return arenaName_; }
    // Pretend to be another version (to test refusals).
    void setVersion(std::uint16_t protocol, const std::string& version);
    // Sends and compares this game's hash of `update` altered, as if it had
    // run another match (to test disagreement; -1: never).
    void setHashFault(std::int64_t update) { hashFault_ = update; }
    // Sends every controls packet acknowledging updates no game has sent, as
    // a hostile peer would (to test that the partner does not wait on it).
    void setAckFault(bool on) { ackFault_ = on; }

    // Handles what arrived and the timeouts; sends what is due.
    void pump(std::uint64_t now);

    State state() const { return state_; }
    // In a match whose partner has been silent for NET_SILENCE_MS: the match
    // waits (no update runs) until it is heard again, or is lost after
    // NET_RECONNECT_MS.
    bool reconnecting() const { return reconnecting_; }
    bool isHost() const { return isHost_; }
    // The tank this computer's player drives: 0 green (the host), 1 red.
    int localTank() const { return isHost_ ? 0 : 1; }
    // Why the link failed, what the partner did, or empty.
    const std::string& message() const { return message_; }
    const std::string& partnerName() const { return partnerName_; }
    // This computer's player, as it told the other.
    const std::string& localName() const { return name_; }
    int roundTripMs() const;

    // Host, in the lobby or after a match: offers this match to the guest.
    bool startMatch(const StartMessage& match, std::uint64_t now);
    // The match agreed (in Ready): the host's own, or what the guest received.
    const StartMessage& match() const { return start_; }
    // Both, in Ready: the caller built the match from match() and started
    // its run; play it with this input delay. observer (may be null) hears
    // of every update. False (and Failed) when it cannot be played.
    bool beginMatch(MatchWorld& world, MatchRun& run, int inputDelay, SessionObserver* observer,
                    std::uint64_t now);
    // While Playing, at each update's time: gives the local player's
    // controls and runs the next update if it can. False when it must wait
    // for the partner (call again soon).
    bool step(const TankControls& local, std::uint64_t now);
    // The same with this computer's player as a control source: asked once
    // for each update it is to drive (when wantsLocalControls(), for
    // nextLocalUpdate(), with the world as it is now), never otherwise.
    bool step(ControlSource& local, std::uint64_t now);
    // Whether step() takes new local controls now, and for which update they
    // are (the caller samples its keys only then).
    bool wantsLocalControls() const;
    std::int64_t nextLocalUpdate() const { return session_.localKnown(); }
    int inputDelay() const { return inputDelay_; }
    // After a match: the partner holds every control of ours it needs.
    bool partnerHasAll() const { return partnerHolds_ >= session_.current(); }
    // Extra milliseconds to wait before the next update, to let a partner
    // that runs behind catch up: a fraction of an update while this side
    // runs ahead, none once the two are even. Asked once for each update run.
    int pacingMs(int periodMs);
    // How many milliseconds this side runs ahead of the partner, as both
    // measure it (negative: behind), smoothed.
    double leadMs() const { return leadMs_; }
    // The local player leaves (the match, if any, ends uncounted).
    void leave(std::uint64_t now);

    const RollbackSession& session() const { return session_; }
    // Bytes of packets sent and received since the match began.
    std::uint64_t bytesSent() const { return bytesSent_; }
    std::uint64_t bytesReceived() const { return bytesReceived_; }
    // Bad packets dropped, by fault.
    int badPackets(PacketFault fault) const { return badPackets_[static_cast<int>(fault)]; }
    std::uint64_t hashesCompared() const { return hashesCompared_; }

  private:
    void simulated(std::int64_t update, const MatchWorld& world, const MatchRun& run) override;
    void finalized(std::int64_t update) override;
    void receive(int peer, const std::uint8_t* data, std::size_t size, std::uint64_t now);
    // Acts on a message; false when it was dropped (it does not count as
    // hearing from the partner).
    bool handle(const NetMessage& m, std::uint64_t now);
    bool onHello(const HelloMessage& hello);
    bool onRefuse(const RefuseMessage& refuse);
    bool onStart(const StartMessage& start);
    bool onStarted(const StartedMessage& started);
    bool onInput(const InputMessage& input, std::uint64_t now);
    bool onHash(const HashMessage& hash);
    bool onLeave(const LeaveMessage& leave);
    std::string mismatchText(const char* theirVersion, std::uint16_t theirProtocol) const;
    void bad(PacketFault fault, const char* what);
    void fail(const std::string& why);
    // The match waits for a silent partner (or no longer); the transport is told.
    void setReconnecting(bool on);
    void send(const std::uint8_t* data, std::size_t size, bool reliable);
    void sendHello();
    void sendInputs(std::uint64_t now);
    void measureLead(const InputMessage& in, std::uint64_t now);
    bool waitForPartner(std::uint64_t now) const;
    std::int64_t clockUpdate() const;
    double periodMs() const;
    void compareHashes();
    bool finishFromKnown();
    void partnerGone(bool leftOnPurpose);

    NetTransport* transport_ = nullptr;
    Logger* logger_ = nullptr;
    State state_ = State::Idle;
    bool isHost_ = false;
    std::string name_;
    std::string partnerName_;
    std::string arenaName_;
    std::string message_;
    std::uint16_t protocol_ = NET_PROTOCOL_VERSION;
    std::string version_ = GAME_VERSION;
    bool partnerConnected_ = false;
    bool helloSent_ = false;
    std::uint64_t since_ = 0;     // when the current wait began
    std::uint64_t lastHeard_ = 0; // the partner's last packet taken in
    std::uint64_t lastInputSent_ = 0;

    StartMessage start_;
    std::uint8_t matchId_ = 0;
    RollbackSession session_;
    SessionObserver* observer_ = nullptr;
    MatchWorld* world_ = nullptr;
    MatchRun* run_ = nullptr;
    int inputDelay_ = 0;
    std::int64_t partnerHolds_ = 0; // how many of our controls the partner has
    std::uint64_t givenAt_ = 0;     // when the last local controls were given
    bool reconnecting_ = false;
    bool patient_ = false;   // the transport told to keep a silent partner
    double ownLeadMs_ = 0.0; // this side's last measure of its lead
    double leadMs_ = 0.0;    // both sides' measures balanced, smoothed
    double owedMs_ = 0.0;    // the part of a millisecond of waiting not yet waited

    // Hashes of the last updates hashed, ours (final) and the partner's.
    struct HashSlot {
        std::int64_t update = -1;
        std::uint64_t hash = 0;
    };
    static constexpr int HASH_SLOTS = 16;
    std::uint64_t pendingHash_[ROLLBACK_WINDOW] = {};
    HashSlot ours_[HASH_SLOTS];
    HashSlot theirs_[HASH_SLOTS];
    std::uint64_t hashesCompared_ = 0;
    std::int64_t hashFault_ = -1;
    bool ackFault_ = false;

    std::uint64_t bytesSent_ = 0;
    std::uint64_t bytesReceived_ = 0;
    int badPackets_[static_cast<int>(PacketFault::Count)] = {};
};
