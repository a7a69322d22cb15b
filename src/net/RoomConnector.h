#pragma once
// Connects two games through a meeting service (ferrovox-meet) and whatever
// routers are between them: the host opens a room and gets its code, the
// guest joins with that code; each side gathers its candidate addresses with
// the relay login the room gave (IceLink), the two swap their descriptions
// through the room, and the ICE checks open a path, direct where the routers
// allow it, through the relay otherwise. Once Connected over a direct path
// the room is left and the meeting service is no longer needed: the match
// runs over ice(). Over the relay the room is kept while the caller goes on
// pumping, and the relay login renewed (RENEW) before it runs out, so that a
// path found again through the relay has a valid one: relay().
//
// The meeting goes over UDP; when the service has not answered that within
// a second, the request goes over TCP too (for networks that let no UDP
// out), and whichever answers first carries the rest of the meeting.
//
// The caller's thread does everything in pump(); `now` is milliseconds on
// the caller's clock.
#include "meet/MeetProtocol.h"
#include "net/IceLink.h"
#include "net/MeetStreamClient.h"

#include <cstdint>
#include <string>

// A meeting service that answers nothing for this long is taken as absent.
constexpr std::uint64_t ROOM_SERVICE_SILENCE_MS = 8000;
// How long the ICE checks may take once both descriptions are known.
constexpr std::uint64_t ROOM_CHECKS_MS = 10000;
// How long the meeting waits for an answer over UDP before asking over TCP too.
constexpr std::uint64_t ROOM_STREAM_AFTER_MS = 1000;
// A relayed match renews its relay login after half its life, at least this
// long and at most ROOM_RENEW_MAX_MS after the last, and within half the
// room's unused lifetime (each RENEW keeps the room alive).
constexpr std::uint64_t ROOM_RENEW_MIN_MS = 5000;
constexpr std::uint64_t ROOM_RENEW_MAX_MS = 300000;
// When the service did not answer a RENEW, it is asked again this much later
// (the match goes on meanwhile).
constexpr std::uint64_t ROOM_RENEW_RETRY_MS = 30000;

class RoomConnector {
  public:
    enum class State {
        Idle,
        Asking,    // waiting for the meeting service's room
        Waiting,   // in the room: gathering, swapping descriptions
        Checking,  // both descriptions known: the checks run
        Connected, // a path is open: ice() carries the match
        Failed     // message() says why
    };
    // Why it failed, for callers that act on it (the runner's exit code).
    enum class Fault { None, NoService, BadCode, UnknownCode, Expired, Taken, Refused, NoPath };

    RoomConnector();
    ~RoomConnector();
    RoomConnector(const RoomConnector&) = delete;
    RoomConnector& operator=(const RoomConnector&) = delete;

    // The host: opens a room at the meeting service `service` ("ADDRESS[:PORT]").
    bool host(const std::string& service, std::uint64_t now);
    // The guest: joins the room of `typedCode` (any case, hyphens and spaces
    // allowed).
    bool join(const std::string& service, const std::string& typedCode, std::uint64_t now);
    // The only addresses this side offers (tests); by default every one.
    void setLocalAddresses(const std::vector<std::string>& addresses) { locals_ = addresses; }

    void pump(std::uint64_t now);
    // Stops: leaves the room if one is held (best effort) and closes the socket.
    void cancel();

    State state() const { return state_; }
    Fault fault() const { return fault_; }
    const std::string& message() const { return message_; }
    // The room's code as shown to people ("K7M-XQ4-PA2"), once in the room.
    const std::string& code() const { return displayCode_; }
    // Whether the guest has come (host) / the host is there (guest).
    bool partnerSeen() const { return partnerSeen_; }
    IceLink& ice() { return ice_; }
    bool relayed() const { return ice_.relayed(); }
    // Whether the meeting went over TCP (the service answered there first).
    bool overStream() const { return carrier_ == Carrier::Stream; }
    // The relay and this side's latest login: the room's, then each renewed one.
    const RelayServer& relay() const { return relay_; }
    // How many times the relay login was renewed during the match.
    int renewals() const { return renewals_; }

  private:
    bool open(const std::string& service, std::uint64_t now);
    void request(std::uint64_t now);
    void sendRequest();
    void receive(std::uint64_t now);
    // One message that came over `via`; false once the meeting is over.
    enum class Carrier { Unknown, Datagrams, Stream };
    bool take(const std::uint8_t* packet, std::size_t size, Carrier via, std::uint64_t now);
    void answered(const MeetMessage& m, std::uint64_t now);
    void fail(Fault fault, const std::string& why);
    // A relayed match: RENEW when due, its answer taken.
    void keepRoom(std::uint64_t now);
    void scheduleRenewal(std::uint64_t now);
    void closeSocket();

    IceLink ice_;
    IceSites sites_; // where the service sees each side
    std::vector<std::string> locals_;
    State state_ = State::Idle;
    Fault fault_ = Fault::None;
    std::string message_;
    bool isHost_ = false;
    int socket_ = -1;
    MeetStreamClient stream_;
    Carrier carrier_ = Carrier::Unknown;
    bool streamToo_ = false;           // no answer over UDP yet: asking over TCP too
    std::uint32_t serviceAddress_ = 0; // network order
    std::string serviceHost_;
    int servicePort_ = DEFAULT_MEET_PORT;
    int roomPort_ = 0;
    char code_[MEET_CODE_LENGTH + 1] = {};
    std::string displayCode_;
    std::uint8_t token_[MEET_TOKEN_SIZE] = {};
    bool partnerSeen_ = false;

    MeetMessage out_;               // the request being asked (resent as it is)
    std::uint64_t asked_ = 0;       // when it was last sent
    std::uint64_t heard_ = 0;       // the service's last answer
    std::uint64_t checksSince_ = 0; // when the checks began
    RelayServer relay_;
    std::uint16_t roomLifetime_ = 0; // seconds a room lives unused, as the service said
    bool keepRoom_ = false;          // connected through the relay: the room is kept
    bool renewing_ = false;          // a RENEW waits for its answer
    std::uint64_t renewAt_ = 0, renewSince_ = 0;
    int renewals_ = 0;
};
