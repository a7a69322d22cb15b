#include "net/EnetTransport.h"

#include <cstdlib>
#include <cstring>
#include <enet/enet.h>

namespace {

constexpr int CHANNELS = 2;
// Peers a host keeps: the guest and one more, to refuse a third game politely.
constexpr int HOST_PEERS = 4;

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
    enet_peer_timeout(peer, 16, 1500, 2500);
}

} // namespace

bool splitAddress(const std::string& text, int defaultPort, std::string& host, int& port) {
    host = text;
    port = defaultPort;
    const std::size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        host = text.substr(0, colon);
        const std::string digits = text.substr(colon + 1);
        if (digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        port = std::atoi(digits.c_str());
    }
    while (!host.empty() && host.front() == ' ')
        host.erase(host.begin());
    while (!host.empty() && host.back() == ' ')
        host.pop_back();
    return !host.empty() && port >= 1 && port <= 65535;
}

EnetTransport::~EnetTransport() {
    close();
}

void EnetTransport::close() {
    if (host_) {
        enet_host_destroy(host_);
        host_ = nullptr;
    }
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
    if (!host_ || enet_socket_get_address(host_->socket, &address) != 0)
        return 0;
    return address.port;
}

bool EnetTransport::listenAt(unsigned hostAddress, int port) {
    close();
    if (!initialize()) {
        error_ = "the network cannot be started";
        return false;
    }
    initialized_ = true;
    ENetAddress address;
    address.host = hostAddress;
    address.port = static_cast<enet_uint16>(port);
    host_ = enet_host_create(&address, HOST_PEERS, CHANNELS, 0, 0);
    if (!host_) {
        error_ = "cannot open port " + std::to_string(port) + " (is it in use?)";
        close();
        return false;
    }
    return true;
}

bool EnetTransport::connect(const std::string& hostName, int port, bool fromLoopback) {
    close();
    if (!initialize()) {
        error_ = "the network cannot be started";
        return false;
    }
    initialized_ = true;
    ENetAddress loopback;
    enet_address_set_host_ip(&loopback, "127.0.0.1");
    loopback.port = 0;
    host_ = enet_host_create(fromLoopback ? &loopback : nullptr, 1, CHANNELS, 0, 0);
    if (!host_) {
        error_ = "the network cannot be started";
        close();
        return false;
    }
    ENetAddress address;
    if (enet_address_set_host(&address, hostName.c_str()) != 0) {
        error_ = "unknown address " + hostName;
        close();
        return false;
    }
    address.port = static_cast<enet_uint16>(port);
    partner_ = enet_host_connect(host_, &address, CHANNELS, 0);
    if (!partner_) {
        error_ = "cannot connect to " + hostName;
        close();
        return false;
    }
    shortTimeouts(partner_);
    return true;
}

ENetPeer* EnetTransport::peerFor(int id) const {
    if (!host_)
        return nullptr;
    if (id == 0)
        return partner_;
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
    while (enet_host_service(host_, &e, 0) > 0) {
        switch (e.type) {
        case ENET_EVENT_TYPE_CONNECT:
            shortTimeouts(e.peer);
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
    if (!p || p->state != ENET_PEER_STATE_CONNECTED)
        return false;
    ENetPacket* packet = enet_packet_create(
        data, size, reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
    if (!packet)
        return false;
    if (enet_peer_send(p, reliable ? 0 : 1, packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

void EnetTransport::disconnect(int peer) {
    ENetPeer* p = peerFor(peer);
    if (p)
        enet_peer_disconnect_later(p, 0);
}

int EnetTransport::roundTripMs(int peer) const {
    ENetPeer* p = peerFor(peer);
    return p ? static_cast<int>(p->roundTripTime) : 0;
}

void EnetTransport::flush() {
    if (host_)
        enet_host_flush(host_);
}
