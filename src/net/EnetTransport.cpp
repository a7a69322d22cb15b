#include "net/EnetTransport.h"

#include "net/NetMessages.h"

#include <cstdlib>
#include <cstring>
#include <enet/enet.h>

namespace {

constexpr int CHANNELS = 2;
// A handshake not finished within this long is dropped, so attempts that
// are never completed cannot keep the slots.
constexpr enet_uint32 HANDSHAKE_MIN_MS = 1000;
constexpr enet_uint32 HANDSHAKE_MAX_MS = 2000;

// ENet's start and stop are global to the process, so transports share them by count: the first
// brings ENet up and the last to close takes it down. A failed start leaves the count alone, so
// nothing is owed for it.
int initCount = 0;

bool initialize() {
    if (initCount == 0 && enet_initialize() != 0)
        return false;
    ++initCount;
    return true;
}

void deinitialize() {
    if (initCount > 0 && --initCount == 0)
        enet_deinitialize();
}

// A lost partner is noticed within a few seconds, not ENet's default half
// minute.
void shortTimeouts(ENetPeer* peer) {
    // A peer that leaves reliable data unacknowledged is dropped after 2500 ms at the latest, or
    // from 1500 ms on once ENet's growing retry delay has reached its limit.
    enet_peer_timeout(peer, 16, 1500, 2500);
}

// During a match the link itself decides when a silent partner is lost
// (NET_RECONNECT_MS): ENet keeps the peer a little longer than that.
void patientTimeouts(ENetPeer* peer) {
    enet_peer_timeout(peer, 32, 22000, 24000);
}

// ENet starts each peer's round-trip estimate at half a second, and the side
// that asked to connect keeps that figure until one of its own reliable
// packets is acknowledged. A first packet lost (a greeting, say) then waits
// 0.5 s, and a second loss 1.5 s more: on a lossy line that is past the
// silence a link allows before a match, and the keep-alives sent meanwhile
// wait behind the missing packet. Paths are seldom slower than 100 ms, so
// an estimate never measured starts there (resent after 0.2 s, 0.6 s, 1.4 s);
// ENet corrects it from the first acknowledgement.
constexpr enet_uint32 SEED_ROUND_TRIP_MS = 100;
constexpr enet_uint32 SEED_ROUND_TRIP_VARIANCE_MS = 25;

void seedRoundTrip(ENetPeer* peer) {
    if (peer->roundTripTime == ENET_PEER_DEFAULT_ROUND_TRIP_TIME &&
        peer->roundTripTimeVariance == 0) {
        peer->roundTripTime = SEED_ROUND_TRIP_MS;
        peer->roundTripTimeVariance = SEED_ROUND_TRIP_VARIANCE_MS;
    }
}

// A connection request answered, its completion not yet heard.
bool shakingHands(const ENetPeer& peer) {
    return peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT ||
           peer.state == ENET_PEER_STATE_CONNECTION_PENDING;
}

// Whether a datagram asks for a new connection: ENet's connect command,
// addressed to no peer yet.
bool asksToConnect(const enet_uint8* data, std::size_t size) {
    if (size < 4)
        return false;
    // The header is big-endian, with flags and session bits above the peer id. For bytes 8F FF,
    // masking leaves 0x0FFF, the id meaning "no peer yet"; the sent-time flag is set, so the first
    // command sits at byte 4 instead of 2.
    const unsigned header = (static_cast<unsigned>(data[0]) << 8) | data[1];
    if ((header & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK)) !=
        ENET_PROTOCOL_MAXIMUM_PEER_ID)
        return false;
    const std::size_t at = (header & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
    return size > at && (data[at] & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_CONNECT;
}

// A host has no room for user data; the one that listens is found here.
EnetTransport* listeners[4] = {};
// Entry i belongs to listeners[i]. Both are filled once the host exists and cleared before it is
// destroyed, so the callback never reaches a closed transport.
_ENetHost* listenerHosts[4] = {};

} // namespace

int EnetTransport::interceptConnect(_ENetHost* host, _ENetEvent*) {
    for (int i = 0; i < 4; ++i)
        if (listenerHosts[i] == host && listeners[i]) {
            listeners[i]->makeRoom();
            break;
        }
    return 0; // ENet goes on with the datagram
}

// Before a connection request is handled: when every slot is taken, the
// handshake that began first (never the connected guest) gives its slot up,
// so attempts that are never completed cannot keep a real guest out, from
// however many addresses they come.
void EnetTransport::makeRoom() {
    if (!asksToConnect(host_->receivedData, host_->receivedDataLength))
        return;
    // Must come before the search: a peer answered since the last poll() still has order 0 and
    // would wrongly pass for the oldest.
    watchHandshakes();
    ENetPeer* oldest = nullptr;
    for (std::size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer& p = host_->peers[i];
        if (p.state == ENET_PEER_STATE_DISCONNECTED)
            return; // a slot is free
        if (p.address.host == host_->receivedAddress.host &&
            p.address.port == host_->receivedAddress.port)
            return; // a repeated request: ENet knows it
        if (i < HOST_SLOTS && shakingHands(p) &&
            (!oldest || handshakeOrder_[i] < handshakeOrder_[oldest - host_->peers]))
            oldest = &p;
    }
    // A reset tells the other side nothing and raises no event; it frees the slot at once, in time
    // for the request ENet is about to process.
    if (oldest)
        enet_peer_reset(oldest);
}

// Handshakes get short timeouts and their order of arrival.
void EnetTransport::watchHandshakes() {
    for (std::size_t i = 0; i < host_->peerCount && i < HOST_SLOTS; ++i) {
        ENetPeer& p = host_->peers[i];
        if (!shakingHands(p)) {
            handshakeOrder_[i] = 0;
            continue;
        }
        if (handshakeOrder_[i] == 0)
            handshakeOrder_[i] = ++handshakes_;
        enet_peer_timeout(&p, 8, HANDSHAKE_MIN_MS, HANDSHAKE_MAX_MS);
        seedRoundTrip(&p);
    }
}

bool splitAddress(const std::string& text, int defaultPort, std::string& host, int& port) {
    std::string rest = text;
    while (!rest.empty() && rest.front() == ' ')
        rest.erase(rest.begin());
    while (!rest.empty() && rest.back() == ' ')
        rest.pop_back();
    host = rest;
    port = defaultPort;
    std::string digits;
    bool hasPort = false;
    if (!rest.empty() && rest.front() == '[') {
        // "[IPv6]" or "[IPv6]:PORT"
        const std::size_t close = rest.find(']');
        if (close == std::string::npos)
            return false;
        // For "[::1]:7000", close is 4, so the host is the three characters "::1" and what follows
        // is ":7000".
        host = rest.substr(1, close - 1);
        const std::string after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':')
                return false;
            digits = after.substr(1);
            hasPort = true;
        }
    } else if (rest.find(':') != rest.rfind(':')) {
        // Two colons or more: an IPv6 address without a port ("::1").
        host = rest;
    } else if (rest.find(':') != std::string::npos) {
        const std::size_t colon = rest.find(':');
        host = rest.substr(0, colon);
        digits = rest.substr(colon + 1);
        hasPort = true;
    }
    if (hasPort) {
        // At most five digits keeps atoi within int; a value such as 99999 gets through here and
        // is refused by the range check at the end.
        if (digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        port = std::atoi(digits.c_str());
    }
    // Trimmed again because splitting can expose spaces, as in "host :7000".
    while (!host.empty() && host.front() == ' ')
        host.erase(host.begin());
    while (!host.empty() && host.back() == ' ')
        host.pop_back();
    return !host.empty() && port >= 1 && port <= 65535;
}

std::string ipv4Host(const std::string& host, std::string* why) {
    if (host.find(':') == std::string::npos)
        return host;
    // The network speaks IPv4 only: the loopback and IPv4 addresses written
    // the IPv6 way are the same places; any other IPv6 address cannot be
    // reached.
    std::string lower;
    for (char c : host)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "::1" || lower == "0:0:0:0:0:0:0:1")
        return "127.0.0.1";
    const std::string mapped = "::ffff:";
    if (lower.compare(0, mapped.size(), mapped) == 0 &&
        lower.find(':', mapped.size()) == std::string::npos &&
        lower.find('.', mapped.size()) != std::string::npos)
        return host.substr(mapped.size());
    if (why)
        *why = fillIn(NetSays::IPV6_ONLY, {host});
    return std::string();
}

EnetTransport::~EnetTransport() {
    close();
}

// Can be called in any state, also halfway through opening. It leaves error_ alone, so callers set
// the reason first and then close.
void EnetTransport::close() {
    for (int i = 0; i < 4; ++i)
        if (listeners[i] == this)
            listeners[i] = nullptr, listenerHosts[i] = nullptr;
    if (host_) {
        enet_host_destroy(host_);
        host_ = nullptr;
    }
    // The peer lived in the destroyed host's memory, so the pointer must go with it.
    partner_ = nullptr;
    if (initialized_) {
        deinitialize();
        initialized_ = false;
    }
}

bool EnetTransport::listen(int port) {
    return listenAt(ENET_HOST_ANY, port);
}

bool EnetTransport::listenLoopback() {
    ENetAddress loopback;
    enet_address_set_host_ip(&loopback, "127.0.0.1");
    return listenAt(loopback.host, 0);
}

int EnetTransport::localPort() const {
    ENetAddress address;
    // Asks the socket itself, because a host opened with port 0 only learns its port from the
    // system.
    if (!host_ || enet_socket_get_address(host_->socket, &address) != 0)
        return 0;
    return address.port;
}

bool EnetTransport::listenAt(unsigned hostAddress, int port) {
    close();
    if (!initialize()) {
        error_ = N_("the network cannot be started");
        return false;
    }
    initialized_ = true;
    ENetAddress address;
    address.host = hostAddress;
    address.port = static_cast<enet_uint16>(port);
    host_ = enet_host_create(&address, HOST_SLOTS, CHANNELS, 0, 0);
    if (!host_) {
        error_ = fillIn(NetSays::PORT_IN_USE, {std::to_string(port)});
        close();
        return false;
    }
    for (int i = 0; i < 4; ++i)
        if (!listeners[i]) {
            listeners[i] = this;
            listenerHosts[i] = host_;
            host_->intercept = &EnetTransport::interceptConnect;
            break;
        }
    for (unsigned& order : handshakeOrder_)
        order = 0;
    return true;
}

bool EnetTransport::connect(const std::string& hostName, int port, bool fromLoopback) {
    close();
    if (!initialize()) {
        error_ = N_("the network cannot be started");
        return false;
    }
    initialized_ = true;
    ENetAddress loopback;
    enet_address_set_host_ip(&loopback, "127.0.0.1");
    loopback.port = 0;
    host_ = enet_host_create(fromLoopback ? &loopback : nullptr, 1, CHANNELS, 0, 0);
    if (!host_) {
        error_ = N_("the network cannot be started");
        close();
        return false;
    }
    std::string why;
    const std::string reachable = ipv4Host(hostName, &why);
    if (reachable.empty()) {
        error_ = why;
        close();
        return false;
    }
    ENetAddress address;
    if (enet_address_set_host(&address, reachable.c_str()) != 0) {
        error_ = fillIn(NetSays::UNKNOWN_ADDRESS, {hostName});
        close();
        return false;
    }
    address.port = static_cast<enet_uint16>(port);
    partner_ = enet_host_connect(host_, &address, CHANNELS, 0);
    if (!partner_) {
        error_ = fillIn(NetSays::CANNOT_CONNECT, {hostName});
        close();
        return false;
    }
    shortTimeouts(partner_);
    seedRoundTrip(partner_);
    return true;
}

void EnetTransport::setPatient(bool patient) {
    patient_ = patient;
    if (partner_)
        patient ? patientTimeouts(partner_) : shortTimeouts(partner_);
}

ENetPeer* EnetTransport::peerFor(int id) const {
    if (!host_)
        return nullptr;
    if (id == 0)
        return partner_;
    // Undoes idOf(): id 3 is slot 2.
    const int index = id - 1;
    if (index < 0 || static_cast<std::size_t>(index) >= host_->peerCount)
        return nullptr;
    return &host_->peers[index];
}

int EnetTransport::idOf(ENetPeer* peer) const {
    if (peer == partner_)
        return 0;
    return static_cast<int>(peer - host_->peers) + 1;
}

bool EnetTransport::poll(TransportEvent& event) {
    if (!host_)
        return false;
    ENetEvent e;
    watchHandshakes();
    while (enet_host_service(host_, &e, 0) > 0) {
        switch (e.type) {
        case ENET_EVENT_TYPE_CONNECT:
            shortTimeouts(e.peer);
            seedRoundTrip(e.peer);
            if (!partner_)
                partner_ = e.peer;
            event.kind = TransportEvent::Connected;
            event.peer = idOf(e.peer);
            event.size = 0;
            return true;
        case ENET_EVENT_TYPE_DISCONNECT:
            event.kind = TransportEvent::Disconnected;
            event.peer = idOf(e.peer);
            event.size = 0;
            if (e.peer == partner_)
                partner_ = nullptr;
            return true;
        case ENET_EVENT_TYPE_RECEIVE: {
            event.kind = TransportEvent::Received;
            event.peer = idOf(e.peer);
            event.size = e.packet->dataLength;
            // An empty packet has no data at all (a null pointer).
            if (event.size > 0 && e.packet->data)
                std::memcpy(event.data, e.packet->data,
                            event.size < sizeof event.data ? event.size : sizeof event.data);
            enet_packet_destroy(e.packet);
            return true;
        }
        default:
            break;
        }
    }
    return false;
}

bool EnetTransport::send(int peer, const std::uint8_t* data, std::size_t size, bool reliable) {
    ENetPeer* p = peerFor(peer);
    // Also refuses a peer that is still shaking hands or already leaving.
    if (!p || p->state != ENET_PEER_STATE_CONNECTED)
        return false;
    ENetPacket* packet = enet_packet_create(
        data, size, reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
    if (!packet)
        return false;
    // ENet owns the packet once it is queued; on failure it is still ours to destroy.
    if (enet_peer_send(p, reliable ? 0 : 1, packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

void EnetTransport::disconnect(int peer) {
    ENetPeer* p = peerFor(peer);
    // Packets already queued go out first. The partner stays set until poll() sees the disconnect
    // event.
    if (p)
        enet_peer_disconnect_later(p, 0);
}

int EnetTransport::roundTripMs(int peer) const {
    ENetPeer* p = peerFor(peer);
    return p ? static_cast<int>(p->roundTripTime) : 0;
}

void EnetTransport::flush() {
    // Sends what is queued now instead of at the next poll(), without handling incoming data.
    if (host_)
        enet_host_flush(host_);
}
