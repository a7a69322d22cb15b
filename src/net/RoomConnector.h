#pragma once
// Connects two games through a meeting service (ferrovox-meet) and whatever
// routers are between them: the host opens a room and gets its code, the
// guest joins with that code; each side gathers its candidate addresses with
// the relay login the room gave (IceLink), the two swap their descriptions
// through the room, and the ICE checks open a path, direct where the routers
// allow it, through the relay otherwise.
//
// The meeting goes over UDP; when the service has not answered that within
// a second, the request goes over TCP too (for networks that let no UDP
// out), and whichever answers first carries the rest of the meeting.
//
// A direct path needs the meeting service no more: once Connected the guest
// leaves the room and neither asks it anything. A relayed path depends on the
// relay, which may restart (an update, a crash restarted by systemd) and lose
// every allocation; so both sides keep the room while the path is relayed
// (an UPDATE every ROOM_KEEP_MS keeps it and shows the other side's latest
// description) and renew the relay login (RENEW) before it runs out: relay().
// When the other game goes silent in a match (partnerSilent), each side finds
// a new path: a fresh relay login, a new ICE agent with new allocations, the
// descriptions swapped again through the room, each with a generation so an
// older one still in the room is never taken. The datagrams then follow the
// new path (send, receive): ENet, carried over it by IceTransport, sees only
// a pause. A side that sees a newer description of the other's finds a new
// path too, whether it heard silence or not.
//
// The caller's thread does everything in pump(); `now` is milliseconds on
// the caller's clock. This is the DatagramPath of a duel over the internet.
#include "core/Logger.h"
#include "meet/MeetProtocol.h"
#include "net/DatagramPath.h"
#include "net/IceLink.h"
#include "net/MeetStreamClient.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
// While a relayed path carries the duel, how often each side tells the room
// it is there (and looks for a newer description of the other side's).
constexpr std::uint64_t ROOM_KEEP_MS = 2000;
// A new path being found: how long it waits for a fresh relay login before
// going on with the last one, and how long one attempt may take before the
// next begins (while the other game is still silent).
constexpr std::uint64_t ROOM_RENEW_WAIT_MS = 1500;
constexpr std::uint64_t ROOM_ATTEMPT_MS = 7000;
// Attempts begun because the other game is silent start at most this often,
// and no sooner than this after a new path opened.
constexpr std::uint64_t ROOM_ATTEMPT_GAP_MS = 2000;
// The path a new one replaced is still heard this long (the other side may
// not have moved to the new one yet), then closed.
constexpr std::uint64_t ROOM_OLD_PATH_MS = 3000;

// The first line of a description as the room carries it: which of the
// side's paths it describes (0 for the first; a description without the line
// counts as 0).
std::string withGeneration(int generation, const std::string& description);
// The generation of a description from the room (-1 when unreadable), and
// the description without that line in `rest`.
int descriptionGeneration(const std::string& text, std::string& rest);

class RoomConnector : public DatagramPath {
  public:
    enum class State {
        Idle,
        Asking,    // waiting for the meeting service's room
        Waiting,   // in the room: gathering, swapping descriptions
        Checking,  // both descriptions known: the checks run
        Connected, // a path is open: send() and receive() carry the match
        Failed     // message() says why
    };
    // Why it failed, for callers that act on it (the runner's exit code).
    enum class Fault {
        None,
        NoModule, // the internet duel module cannot be loaded
        NoService,
        BadCode,
        UnknownCode,
        Expired,
        Taken,
        Refused,
        NoPath
    };

    RoomConnector();
    ~RoomConnector() override;
    RoomConnector(const RoomConnector&) = delete;
    RoomConnector& operator=(const RoomConnector&) = delete;

    // The host: opens a room at the meeting service `service` ("ADDRESS[:PORT]").
    // Both this and join() first make sure the internet duel module loads:
    // without it nothing is asked of the service.
    bool host(const std::string& service, std::uint64_t now);
    // The guest: joins the room of `typedCode` (any case, hyphens and spaces
    // allowed).
    bool join(const std::string& service, const std::string& typedCode, std::uint64_t now);
    // The only addresses this side offers (tests); by default every one.
    void setLocalAddresses(const std::vector<std::string>& addresses) { locals_ = addresses; }
    // Where the new paths found in a match are told (may be null).
    void setLogger(Logger* logger) { logger_ = logger; }

    void pump(std::uint64_t now) override;
    // Stops at once: leaves the room if one is held (best effort) and closes
    // the socket; the paths are let go without waiting.
    void cancel();
    // Stops the way a finished duel does: leaves the room and gives the
    // relay its allocations back; pump() goes on until closed().
    void close(std::uint64_t now);
    bool closed() const;

    State state() const { return state_; }
    Fault fault() const { return fault_; }
    const std::string& message() const { return message_; }
    // The room's code as shown to people ("K7M-XQ4-PA2"), once in the room.
    const std::string& code() const { return displayCode_; }
    // Whether the guest has come (host) / the host is there (guest).
    bool partnerSeen() const { return partnerSeen_; }
    // The path in use (being found, until Connected).
    IceLink& ice() { return *ice_; }
    bool relayed() const { return ice_->relayed(); }
    // Whether the meeting went over TCP (the service answered there first).
    bool overStream() const { return carrier_ == Carrier::Stream; }
    // The relay and this side's latest login: the room's, then each renewed one.
    const RelayServer& relay() const { return relay_; }
    // How many times the relay login was renewed during the match.
    int renewals() const { return renewals_; }
    // Whether the room is kept for a relayed path, and which of this side's
    // paths is in use (0: the first; each attempt at a new one counts).
    bool keepsRoom() const { return keepRoom_; }
    int generation() const { return generation_; }
    // Whether a new path is being found now.
    bool findingPath() const { return attempt_ != Attempt::None; }

    // --- DatagramPath, once Connected
    bool send(const std::uint8_t* data, std::size_t size) override;
    bool receive(std::uint8_t* out, std::size_t room, std::size_t& size) override;
    void partnerSilent(bool silent) override { silent_ = silent; }

  private:
    enum class Attempt { None, Renewing, Gathering, Checking };

    bool open(const std::string& service, std::uint64_t now);
    void request(std::uint64_t now);
    void sendRequest();
    void receive(std::uint64_t now);
    // One message that came over `via`; false once the meeting is over.
    enum class Carrier { Unknown, Datagrams, Stream };
    bool take(const std::uint8_t* packet, std::size_t size, Carrier via, std::uint64_t now);
    void answered(const MeetMessage& m, std::uint64_t now);
    void takeRelay(const MeetMessage& room);
    void fail(Fault fault, const std::string& why);
    // A relayed match: the RENEW (when due, or for a new path), its time.
    void renew(std::uint64_t now);
    void scheduleRenewal(std::uint64_t now);
    void closeSocket();
    void update(const IceLink& link, int generation, std::uint64_t now);
    void pumpPaths(std::uint64_t now);
    void keepPath(std::uint64_t now);
    void beginAttempt(std::uint64_t now);
    void startNextPath(std::uint64_t now);
    void offerTheirs();
    void retire(std::unique_ptr<IceLink> link, std::uint64_t now);

    Logger* logger_ = nullptr;
    std::unique_ptr<IceLink> ice_; // the path in use (or being found)
    IceSites sites_;               // where the service sees each side
    RelayServer relay_;            // the relay and the latest login for it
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

    MeetMessage out_;                // the request being asked (resent as it is)
    std::uint64_t asked_ = 0;        // when it was last sent
    std::uint64_t heard_ = 0;        // the service's last answer
    std::uint64_t checksSince_ = 0;  // when the checks began
    std::uint16_t roomLifetime_ = 0; // seconds a room lives unused, as the service said

    // The room kept for a relayed path, the renewals of its relay login and
    // the new paths found through it.
    bool keepRoom_ = false;
    bool renewing_ = false; // a RENEW waits for its answer (sent at renewSince_)
    std::uint64_t renewAt_ = 0, renewSince_ = 0;
    int renewals_ = 0;
    bool silent_ = false;          // the other game is silent in a match
    int generation_ = 0;           // of ice_'s description
    int theirGeneration_ = 0;      // of the other side's description ice_ uses
    int theirUsed_ = 0;            // the newest of theirs any path of ours was given
    int theirLatest_ = -1;         // the newest the room showed of theirs ...
    std::string theirDescription_; // ... that description
    Attempt attempt_ = Attempt::None;
    bool attempted_ = false;
    std::uint64_t attemptSince_ = 0;
    std::unique_ptr<IceLink> next_; // the new path being found
    int nextGeneration_ = 0;
    int nextTheirs_ = -1; // the other side's generation next_ was given
    // Paths no longer in use: heard until `until`, then closing until closed.
    struct Retired {
        std::unique_ptr<IceLink> link;
        std::uint64_t until = 0;
    };
    std::vector<Retired> retired_;
    bool closing_ = false;
};
