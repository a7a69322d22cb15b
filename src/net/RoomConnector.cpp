#include "net/RoomConnector.h"

#include "net/EnetTransport.h"
#include "net/NetMessages.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <netdb.h>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A request nobody answered is sent again after this long (same nonce: the
// service answers a repeated one with the same room).
constexpr std::uint64_t RESEND_MS = 500;
// While in the room, how often each side publishes and asks for the other.
constexpr std::uint64_t UPDATE_MS = 250;

// A meeting address as text ("198.51.100.2"; empty when none or not IPv4).
std::string addressText(const MeetAddress& a) {
    if (a.family != 4)
        return std::string();
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, a.bytes, text, sizeof text);
    return text;
}

std::uint64_t freshNonce() {
    static std::random_device device;
    // Each draw gives 32 bits, so two fill the nonce. The cast comes before the shift because
    // shifting a 32-bit value by 32 is undefined.
    return static_cast<std::uint64_t>(device()) << 32 | device();
}

constexpr char GENERATION_LINE[] = "a=x-ferrovox-generation:";
constexpr std::size_t GENERATION_PREFIX = sizeof GENERATION_LINE - 1;

} // namespace

std::string withGeneration(int generation, const std::string& description) {
    return GENERATION_LINE + std::to_string(generation) + "\n" + description;
}

int descriptionGeneration(const std::string& text, std::string& rest) {
    if (text.compare(0, GENERATION_PREFIX, GENERATION_LINE) != 0) {
        rest = text;
        return 0;
    }
    const std::size_t end = text.find('\n', GENERATION_PREFIX);
    if (end == std::string::npos || end == GENERATION_PREFIX || end - GENERATION_PREFIX > 6)
        return -1;
    int generation = 0;
    for (std::size_t i = GENERATION_PREFIX; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        generation = generation * 10 + (text[i] - '0');
    }
    rest = text.substr(end + 1);
    return generation;
}

RoomConnector::RoomConnector() : ice_(std::make_unique<IceLink>()) {}

RoomConnector::~RoomConnector() {
    cancel();
}

void RoomConnector::closeSocket() {
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
    stream_.close();
}

void RoomConnector::fail(Fault fault, const std::string& why) {
    fault_ = fault;
    message_ = why;
    state_ = State::Failed;
    cancel();
    state_ = State::Failed;
}

void RoomConnector::cancel() {
    if (socket_ >= 0 && roomPort_ != 0 && state_ != State::Asking) {
        MeetMessage leave;
        leave.type = MEET_LEAVE;
        leave.nonce = freshNonce();
        std::memcpy(leave.code, code_, sizeof leave.code);
        std::memcpy(leave.token, token_, sizeof leave.token);
        out_ = leave;
        sendRequest();
    }
    closeSocket();
    roomPort_ = 0;
    keepRoom_ = renewing_ = false;
}

void RoomConnector::close(std::uint64_t now) {
    if (closing_)
        return;
    cancel();
    closing_ = true;
    attempt_ = Attempt::None;
    if (next_)
        retire(std::move(next_), now);
    for (Retired& r : retired_)
        r.until = now;
    ice_->close(now);
    pumpPaths(now);
}

bool RoomConnector::closed() const {
    return closing_ && ice_->closed() && retired_.empty();
}

void RoomConnector::retire(std::unique_ptr<IceLink> link, std::uint64_t now) {
    Retired r;
    r.link = std::move(link);
    r.until = now;
    retired_.push_back(std::move(r));
}

void RoomConnector::pumpPaths(std::uint64_t now) {
    ice_->pump(now);
    if (next_)
        next_->pump(now);
    for (Retired& r : retired_) {
        r.link->pump(now);
        if (now >= r.until)
            r.link->close(now);
    }
    retired_.erase(
        std::remove_if(retired_.begin(), retired_.end(),
                       [&](const Retired& r) { return now >= r.until && r.link->closed(); }),
        retired_.end());
}

bool RoomConnector::send(const std::uint8_t* data, std::size_t size) {
    return state_ == State::Connected && ice_->send(data, size);
}

bool RoomConnector::receive(std::uint8_t* out, std::size_t room, std::size_t& size) {
    if (state_ != State::Connected)
        return false;
    if (ice_->receive(out, room, size) || (next_ && next_->receive(out, room, size)))
        return true;
    // The path just replaced, while the other side may still be on it.
    for (Retired& r : retired_)
        if (r.link->receive(out, room, size))
            return true;
    return false;
}

bool RoomConnector::open(const std::string& service, std::uint64_t now) {
    std::string missing;
    if (!iceModuleReady(missing)) {
        fail(Fault::NoModule, missing);
        return false;
    }
    std::string hostName;
    if (!splitAddress(service, DEFAULT_MEET_PORT, hostName, servicePort_)) {
        fail(Fault::NoService, fillIn(NetSays::NOT_A_SERVICE, {service}));
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(hostName.c_str(), nullptr, &hints, &found) != 0 || !found) {
        fail(Fault::NoService, fillIn(NetSays::UNKNOWN_SERVICE, {hostName}));
        return false;
    }
    serviceAddress_ = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    char text[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = serviceAddress_;
    inet_ntop(AF_INET, &a, text, sizeof text);
    serviceHost_ = text;
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket_ < 0) {
        fail(Fault::NoService, N_("the network cannot be started"));
        return false;
    }
    state_ = State::Asking;
    heard_ = now;
    asked_ = 0;
    carrier_ = Carrier::Unknown;
    streamToo_ = false;
    return true;
}

bool RoomConnector::host(const std::string& service, std::uint64_t now) {
    isHost_ = true;
    if (!open(service, now))
        return false;
    out_ = MeetMessage{};
    out_.type = MEET_CREATE;
    out_.nonce = freshNonce();
    request(now);
    return true;
}

bool RoomConnector::join(const std::string& service, const std::string& typedCode,
                         std::uint64_t now) {
    isHost_ = false;
    if (!meetParseCode(typedCode.c_str(), code_)) {
        fail(Fault::BadCode, fillIn(NetSays::NOT_A_CODE, {typedCode}));
        return false;
    }
    if (!open(service, now))
        return false;
    roomPort_ = meetRoomPort(servicePort_, meetCodeInstance(code_));
    if (roomPort_ == 0) {
        fail(Fault::UnknownCode, meetErrorText(MEET_ERR_UNKNOWN_CODE));
        return false;
    }
    out_ = MeetMessage{};
    out_.type = MEET_JOIN;
    out_.nonce = freshNonce();
    std::memcpy(out_.code, code_, sizeof out_.code);
    request(now);
    return true;
}

void RoomConnector::sendRequest() {
    std::uint8_t packet[MEET_MAX_PACKET];
    const std::size_t size = encodeMeet(out_, packet);
    if (size == 0 || socket_ < 0)
        return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = serviceAddress_;
    const int port = out_.type == MEET_CREATE ? servicePort_ : roomPort_;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    if (carrier_ != Carrier::Stream)
        ::sendto(socket_, packet, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    // Over TCP an instance takes everything at its own port (instance 0,
    // which creates the rooms asked for over TCP, at the meeting's port).
    if (carrier_ == Carrier::Stream || (carrier_ == Carrier::Unknown && streamToo_))
        stream_.send(
            serviceAddress_,
            meetStreamPort(servicePort_, out_.type == MEET_CREATE ? 0 : meetCodeInstance(code_)),
            packet, size);
}

void RoomConnector::request(std::uint64_t now) {
    asked_ = now;
    sendRequest();
}

void RoomConnector::pump(std::uint64_t now) {
    if (closing_) {
        pumpPaths(now);
        return;
    }
    if (state_ == State::Idle || state_ == State::Failed)
        return;
    if (state_ == State::Connected) {
        pumpPaths(now);
        if (keepRoom_)
            keepPath(now);
        return;
    }
    receive(now);
    if (state_ == State::Failed)
        return;
    if (state_ == State::Waiting || state_ == State::Checking) {
        ice_->pump(now);
        if (ice_->state() == IceLink::State::Failed) {
            fail(Fault::NoPath, ice_->error());
            return;
        }
        if (ice_->state() == IceLink::State::Connected) {
            // The path is open. A direct one needs the room no more: the
            // guest, who surely has the host's description, gives it back;
            // the host only stops asking (the guest may still be reading the
            // room). A relayed one keeps it: its relay login is renewed
            // before it runs out, and a new path is found through the room
            // should the relay go away.
            state_ = State::Connected;
            keepRoom_ = ice_->relayed();
            if (keepRoom_) {
                asked_ = now;
                scheduleRenewal(now);
            } else {
                if (!isHost_)
                    cancel();
                closeSocket();
            }
            return;
        }
        if (state_ == State::Checking && now - checksSince_ > ROOM_CHECKS_MS) {
            fail(Fault::NoPath, fillIn(NetSays::NO_PATH, {ice_->gatheringSummary()}));
            return;
        }
    }
    if (state_ == State::Asking && carrier_ == Carrier::Unknown && !streamToo_ &&
        now - heard_ >= ROOM_STREAM_AFTER_MS) {
        streamToo_ = true; // UDP unanswered so far: ask over TCP too, now
        request(now);
    }
    if (now - heard_ > ROOM_SERVICE_SILENCE_MS) {
        fail(Fault::NoService,
             state_ == State::Asking
                 ? fillIn(NetSays::NO_SERVICE_ANSWERS, {serviceHost_, std::to_string(servicePort_)})
                 : N_("the meeting service stopped answering"));
        return;
    }
    if (state_ == State::Asking) {
        if (now - asked_ >= RESEND_MS)
            request(now);
    } else if (now - asked_ >= UPDATE_MS) {
        update(*ice_, generation_, now);
    }
}

void RoomConnector::update(const IceLink& link, int generation, std::uint64_t now) {
    // Publishes this side's description once gathered and asks for the
    // other side's. Every UPDATE carries it (a request is padded to its
    // full size anyway): a meeting service restarted since the last one
    // takes the room back from this request and knows the description
    // again only from it.
    out_ = MeetMessage{};
    out_.type = MEET_UPDATE;
    out_.nonce = freshNonce();
    std::memcpy(out_.code, code_, sizeof out_.code);
    std::memcpy(out_.token, token_, sizeof out_.token);
    const std::string& d = link.localDescription();
    if (link.state() != IceLink::State::Gathering && !d.empty()) {
        const std::string text = withGeneration(generation, d);
        if (text.size() <= MEET_MAX_DESCRIPTION) {
            out_.descriptionLength = static_cast<std::uint16_t>(text.size());
            std::memcpy(out_.description, text.data(), text.size());
        }
    }
    request(now);
}

// The room kept for a relayed path: the keep-alive, the relay login renewed
// before it runs out, and the new path found through the room when the other
// game goes silent (or has found one itself).
void RoomConnector::keepPath(std::uint64_t now) {
    receive(now);
    if (!keepRoom_)
        return;
    switch (attempt_) {
    case Attempt::None:
        if (silent_ && (!attempted_ || now - attemptSince_ >= ROOM_ATTEMPT_GAP_MS))
            beginAttempt(now);
        break;
    case Attempt::Renewing:
        if (now - renewSince_ >= ROOM_RENEW_WAIT_MS) {
            renewing_ = false;
            startNextPath(now); // no fresh login: the last one may still do
        } else if (now - asked_ >= RESEND_MS) {
            request(now);
        }
        break;
    case Attempt::Gathering:
    case Attempt::Checking:
        if (next_->state() == IceLink::State::Connected) {
            // The new path answers: the datagrams follow it, and the old
            // one is still heard for a moment, then closed.
            Retired old;
            old.link = std::move(ice_);
            old.until = now + ROOM_OLD_PATH_MS;
            retired_.push_back(std::move(old));
            ice_ = std::move(next_);
            generation_ = nextGeneration_;
            theirGeneration_ = nextTheirs_;
            attempt_ = Attempt::None;
            // The other game needs a moment to be heard over it (ENet resends
            // what it has waiting): another attempt only if it stays silent.
            attemptSince_ = now;
            logTo(logger_, LOG_MSG,
                  "network: new path " + std::to_string(generation_) + ": " +
                      icePathText(ice_->path()) + " " + ice_->pairText());
        } else if (next_->state() == IceLink::State::Failed ||
                   now - attemptSince_ >= ROOM_ATTEMPT_MS ||
                   (attempt_ == Attempt::Checking && theirLatest_ > nextTheirs_)) {
            // No path this time, or the other side has moved on to a newer
            // one than this attempt checks against: another attempt (at once
            // for the newer one; while the other is silent, after the gap).
            const bool newer = theirLatest_ > nextTheirs_ && attempt_ == Attempt::Checking;
            logTo(logger_, LOG_MSG,
                  "network: path " + std::to_string(nextGeneration_) + " gave way (" +
                      (newer ? std::string("the other game has a newer one")
                       : next_->state() == IceLink::State::Failed ? next_->error()
                                                                  : std::string("no answer")) +
                      ")");
            retire(std::move(next_), now);
            attempt_ = Attempt::None;
            if (newer)
                beginAttempt(now);
        } else {
            offerTheirs();
        }
        break;
    }
    if (attempt_ == Attempt::Renewing || !keepRoom_)
        return;
    if (attempt_ == Attempt::None && renewing_) {
        // A renewal of the login in use, due by its age.
        if (now - renewSince_ > ROOM_SERVICE_SILENCE_MS) {
            renewing_ = false; // the service is away: the match goes on, asked again later
            renewAt_ = now + ROOM_RENEW_RETRY_MS;
        } else if (now - asked_ >= RESEND_MS) {
            request(now);
        }
        return;
    }
    if (attempt_ == Attempt::None && now >= renewAt_) {
        renew(now);
        return;
    }
    if (now - asked_ >= (attempt_ == Attempt::None ? ROOM_KEEP_MS : UPDATE_MS)) {
        if (next_ && next_->state() != IceLink::State::Gathering)
            update(*next_, nextGeneration_, now);
        else
            update(*ice_, generation_, now);
    }
}

void RoomConnector::renew(std::uint64_t now) {
    out_ = MeetMessage{};
    out_.type = MEET_RENEW;
    out_.nonce = freshNonce();
    std::memcpy(out_.code, code_, sizeof out_.code);
    std::memcpy(out_.token, token_, sizeof out_.token);
    renewing_ = true;
    renewSince_ = now;
    request(now);
}

void RoomConnector::beginAttempt(std::uint64_t now) {
    logTo(logger_, LOG_MSG,
          std::string("network: finding a new path (") +
              (silent_ ? "the other game is silent" : "the other game has a new one") + ")");
    // A fresh relay login first: the last one may have expired, and the
    // relay (started again) knows logins only by their expiry and the secret.
    attempt_ = Attempt::Renewing;
    attempted_ = true;
    attemptSince_ = now;
    renew(now);
}

void RoomConnector::startNextPath(std::uint64_t now) {
    nextGeneration_ = std::max(generation_, nextGeneration_) + 1;
    nextTheirs_ = -1;
    next_ = std::make_unique<IceLink>();
    next_->setSeenAddress(sites_.ours);
    attempt_ = Attempt::Gathering;
    next_->start(isHost_, relay_, now, locals_); // a failure shows in its state
    asked_ = 0;                                  // publish as soon as gathered
}

// Gives the path being found the other side's newest description, if it is
// newer than any a path of ours was given (an older one still in the room
// belongs to a path the other side has left).
void RoomConnector::offerTheirs() {
    if (attempt_ != Attempt::Gathering || next_->state() != IceLink::State::Gathered ||
        theirLatest_ <= theirUsed_)
        return;
    theirUsed_ = theirLatest_;
    nextTheirs_ = theirLatest_;
    if (next_->setRemoteDescription(theirDescription_, sites_))
        attempt_ = Attempt::Checking;
}

void RoomConnector::receive(std::uint64_t now) {
    std::uint8_t packet[MEET_MAX_PACKET + 1];
    while (socket_ >= 0 && carrier_ != Carrier::Stream) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(socket_, packet, sizeof packet, 0,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Only the service's own answers to our last request count.
        if (from.sin_addr.s_addr == serviceAddress_ &&
            !take(packet, static_cast<std::size_t>(n), Carrier::Datagrams, now))
            return;
    }
    std::size_t n = 0;
    while (carrier_ != Carrier::Datagrams && stream_.receive(packet, n))
        if (!take(packet, n, Carrier::Stream, now))
            return;
}

bool RoomConnector::take(const std::uint8_t* packet, std::size_t size, Carrier via,
                         std::uint64_t now) {
    MeetMessage m;
    const MeetFault fault = decodeMeet(packet, size, m);
    if (fault == MeetFault::Version && m.nonce == out_.nonce) {
        fail(Fault::Refused, meetErrorText(MEET_ERR_VERSION));
        return false;
    }
    if (fault != MeetFault::None || m.nonce != out_.nonce || meetIsRequest(m.type))
        return true;
    // The first way the service answered carries the rest of the meeting.
    if (carrier_ == Carrier::Unknown) {
        carrier_ = via;
        if (via == Carrier::Datagrams)
            stream_.close();
    }
    heard_ = now;
    answered(m, now);
    return state_ != State::Failed && socket_ >= 0;
}

void RoomConnector::scheduleRenewal(std::uint64_t now) {
    // The login's user name begins with its expiry; its life as this
    // computer's clock sees it at the answer.
    const unsigned long long expiry = std::strtoull(relay_.user.c_str(), nullptr, 10);
    const unsigned long long wall = static_cast<unsigned long long>(std::time(nullptr));
    std::uint64_t delay = expiry > wall ? (expiry - wall) * 1000 / 2 : 0;
    if (roomLifetime_ > 0)
        delay = std::min<std::uint64_t>(delay, roomLifetime_ * 1000ull / 2);
    delay = std::max(ROOM_RENEW_MIN_MS, std::min(delay, ROOM_RENEW_MAX_MS));
    renewAt_ = now + delay;
}

// The relay's ports and this side's login as a ROOM answer gives them (at
// the service's own address).
void RoomConnector::takeRelay(const MeetMessage& m) {
    relay_.port = m.relayPort;
    relay_.tcpPort = m.relayTcpPort;
    relay_.tlsPort = m.relayTlsPort;
    relay_.user = m.relayUser;
    relay_.password = m.relayPassword;
}

void RoomConnector::answered(const MeetMessage& m, std::uint64_t now) {
    if (state_ == State::Connected) {
        if (m.type == MEET_ERROR) {
            // The room has ended (its whole life is over): no new path can
            // be found through it; the one in use goes on as long as it can.
            if (m.error == MEET_ERR_EXPIRED || m.error == MEET_ERR_UNKNOWN_CODE) {
                logTo(logger_, LOG_MSG,
                      "network: the room has ended (" + std::string(meetErrorText(m.error)) +
                          "); no new path can be found should this one go");
                cancel();
                attempt_ = Attempt::None;
                if (next_)
                    retire(std::move(next_), now);
            }
            return;
        }
        if (m.type == MEET_ROOM && renewing_) {
            // A fresh relay login: for the path being found, if one waits
            // for it, and for every one found later.
            takeRelay(m);
            ++renewals_;
            renewing_ = false;
            scheduleRenewal(now);
            if (attempt_ == Attempt::Renewing)
                startNextPath(now);
            return;
        }
        if (m.type != MEET_PEER || !m.peerPresent || m.descriptionLength == 0)
            return;
        std::string theirs;
        const int generation = descriptionGeneration(
            std::string(reinterpret_cast<const char*>(m.description), m.descriptionLength), theirs);
        if (generation <= theirLatest_)
            return;
        theirLatest_ = generation;
        theirDescription_ = theirs;
        sites_.theirs = addressText(m.seen);
        // The other side has a newer path than ours uses: its old one is
        // gone, so this side finds one too.
        if (attempt_ == Attempt::None && generation > theirGeneration_)
            beginAttempt(now);
        return;
    }
    if (m.type == MEET_ERROR) {
        if (state_ == State::Checking)
            return; // the other side may have left the room already: the checks go on
        switch (m.error) {
        case MEET_ERR_UNKNOWN_CODE:
            fail(Fault::UnknownCode, meetErrorText(m.error));
            break;
        case MEET_ERR_EXPIRED:
            fail(Fault::Expired, meetErrorText(m.error));
            break;
        case MEET_ERR_TAKEN:
            fail(Fault::Taken, meetErrorText(m.error));
            break;
        default:
            fail(Fault::Refused, meetErrorText(m.error));
            break;
        }
        return;
    }
    if (state_ == State::Asking && m.type == MEET_ROOM) {
        std::memcpy(code_, m.code, sizeof code_);
        std::memcpy(token_, m.token, sizeof token_);
        if (isHost_)
            roomPort_ = m.roomPort;
        char shown[MEET_CODE_LENGTH + 3] = {};
        meetDisplayCode(code_, shown);
        displayCode_ = shown;
        relay_.host = serviceHost_;
        takeRelay(m);
        roomLifetime_ = m.roomLifetime;
        state_ = State::Waiting;
        asked_ = 0;
        sites_.ours = addressText(m.seen);
        ice_->setSeenAddress(sites_.ours);
        if (!ice_->start(isHost_, relay_, now, locals_))
            fail(Fault::NoPath, ice_->error());
        return;
    }
    if (m.type != MEET_PEER || (state_ != State::Waiting && state_ != State::Checking))
        return;
    if (m.peerPresent)
        partnerSeen_ = true;
    if (state_ == State::Waiting && m.peerPresent && m.descriptionLength > 0 &&
        ice_->state() == IceLink::State::Gathered) {
        const std::string text(reinterpret_cast<const char*>(m.description), m.descriptionLength);
        std::string theirs;
        int generation = descriptionGeneration(text, theirs);
        if (generation < 0) {
            generation = 0;
            theirs = text; // let the path say it cannot read it
        }
        theirGeneration_ = theirUsed_ = theirLatest_ = generation;
        theirDescription_ = theirs;
        sites_.theirs = addressText(m.seen);
        if (!ice_->setRemoteDescription(theirs, sites_)) {
            fail(Fault::NoPath, ice_->error());
            return;
        }
        state_ = State::Checking;
        checksSince_ = now;
    }
}
