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
    return static_cast<std::uint64_t>(device()) << 32 | device();
}

} // namespace

RoomConnector::RoomConnector() = default;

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
}

bool RoomConnector::open(const std::string& service, std::uint64_t now) {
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
    if (state_ == State::Connected && keepRoom_)
        keepRoom(now);
    if (state_ == State::Idle || state_ == State::Failed || state_ == State::Connected)
        return;
    receive(now);
    if (state_ == State::Failed)
        return;
    if (state_ == State::Waiting || state_ == State::Checking) {
        ice_.pump();
        if (ice_.state() == IceLink::State::Failed) {
            fail(Fault::NoPath, ice_.error());
            return;
        }
        if (ice_.state() == IceLink::State::Connected) {
            state_ = State::Connected;
            if (ice_.relayed()) {
                // Through the relay: the room is kept, and the relay login
                // renewed before it runs out.
                keepRoom_ = true;
                scheduleRenewal(now);
                return;
            }
            // A direct path: the room has done its job. The guest, who
            // surely has the host's description, gives it back; the host
            // only stops asking (the guest may still be reading the room).
            if (!isHost_)
                cancel();
            closeSocket();
            return;
        }
        if (state_ == State::Checking && now - checksSince_ > ROOM_CHECKS_MS) {
            fail(Fault::NoPath, std::string(N_("no path to the other game opened")) + " (" +
                                    ice_.gatheringSummary() + ")");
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
        const std::string& d = ice_.localDescription();
        if (ice_.state() != IceLink::State::Gathering && !d.empty() &&
            d.size() <= MEET_MAX_DESCRIPTION) {
            out_.descriptionLength = static_cast<std::uint16_t>(d.size());
            std::memcpy(out_.description, d.data(), d.size());
        }
        request(now);
    }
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
    return state_ != State::Failed && state_ != State::Connected;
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

void RoomConnector::keepRoom(std::uint64_t now) {
    receive(now);
    if (!keepRoom_)
        return;
    if (renewing_) {
        if (now - renewSince_ > ROOM_SERVICE_SILENCE_MS) {
            renewing_ = false; // the service is away: the match goes on, asked again later
            renewAt_ = now + ROOM_RENEW_RETRY_MS;
        } else if (now - asked_ >= RESEND_MS) {
            request(now);
        }
        return;
    }
    if (now < renewAt_)
        return;
    out_ = MeetMessage{};
    out_.type = MEET_RENEW;
    out_.nonce = freshNonce();
    std::memcpy(out_.code, code_, sizeof out_.code);
    std::memcpy(out_.token, token_, sizeof out_.token);
    renewing_ = true;
    renewSince_ = now;
    request(now);
}

void RoomConnector::answered(const MeetMessage& m, std::uint64_t now) {
    if (state_ == State::Connected) {
        if (m.type == MEET_ROOM && renewing_) {
            relay_.user = m.relayUser;
            relay_.password = m.relayPassword;
            ++renewals_;
            renewing_ = false;
            scheduleRenewal(now);
        } else if (m.type == MEET_ERROR) {
            // The room ended (its whole life is over): nothing more to renew.
            // The match goes on; a path found again would need a new room.
            keepRoom_ = renewing_ = false;
            closeSocket();
        }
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
        RelayServer relay;
        relay.host = serviceHost_;
        relay.port = m.relayPort;
        relay.tcpPort = m.relayTcpPort;
        relay.tlsPort = m.relayTlsPort;
        relay.user = m.relayUser;
        relay.password = m.relayPassword;
        relay_ = relay;
        roomLifetime_ = m.roomLifetime;
        state_ = State::Waiting;
        asked_ = 0;
        sites_.ours = addressText(m.seen);
        ice_.setSeenAddress(sites_.ours);
        if (!ice_.start(isHost_, relay, locals_))
            fail(Fault::NoPath, ice_.error());
        return;
    }
    if (m.type != MEET_PEER || (state_ != State::Waiting && state_ != State::Checking))
        return;
    if (m.peerPresent)
        partnerSeen_ = true;
    if (state_ == State::Waiting && m.peerPresent && m.descriptionLength > 0 &&
        ice_.state() == IceLink::State::Gathered) {
        const std::string theirs(reinterpret_cast<const char*>(m.description), m.descriptionLength);
        sites_.theirs = addressText(m.seen);
        if (!ice_.setRemoteDescription(theirs, sites_)) {
            fail(Fault::NoPath, ice_.error());
            return;
        }
        state_ = State::Checking;
        checksSince_ = now;
    }
}
