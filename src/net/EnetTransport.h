#pragma once
// The network as ENet gives it: one host that listens on a port for one
// guest (others are let in only to be refused), or one guest connecting to a
// host. Channel 0 carries the reliable messages, channel 1 the controls
// (unreliable and unsequenced: the protocol orders them itself).
#include "net/Transport.h"

#include <string>

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

class EnetTransport : public NetTransport {
  public:
    EnetTransport() = default;
    ~EnetTransport() override;
    EnetTransport(const EnetTransport&) = delete;
    EnetTransport& operator=(const EnetTransport&) = delete;

    // Listens on every address of this computer at `port`. False (and
    // error() says why) when the port cannot be had.
    bool listen(int port);
    // Listens on this computer's loopback address at a port the system picks
    // (localPort() tells it): the end of a path that something else in this
    // process carries on.
    bool listenLoopback();
    // The port this side's socket is bound to (0 when closed).
    int localPort() const;
    // Starts connecting to host:port. False when the address is not valid.
    // `fromLoopback`: this side's socket is bound to the loopback address
    // at once (so localPort() knows it before anything is sent).
    bool connect(const std::string& host, int port, bool fromLoopback = false);
    // Closes the port at once (the partner hears nothing more).
    void close();
    bool open() const { return host_ != nullptr; }
    const std::string& error() const { return error_; }

    bool poll(TransportEvent& event) override;
    bool send(int peer, const std::uint8_t* data, std::size_t size, bool reliable) override;
    void disconnect(int peer) override;
    int roundTripMs(int peer) const override;
    void flush() override;
    void setPatient(bool patient) override;

  private:
    bool listenAt(unsigned address, int port);
    _ENetPeer* peerFor(int id) const;
    int idOf(_ENetPeer* peer) const;
    static int interceptConnect(_ENetHost* host, _ENetEvent* event);
    void makeRoom();
    void watchHandshakes();

    static constexpr int HOST_SLOTS = 4;
    unsigned handshakeOrder_[HOST_SLOTS] = {}; // 0: not shaking hands
    unsigned handshakes_ = 0;

    _ENetHost* host_ = nullptr;
    _ENetPeer* partner_ = nullptr;
    bool patient_ = false;
    bool initialized_ = false;
    std::string error_;
};

// Splits "ADDRESS[:PORT]" (the port defaulting to defaultPort); an IPv6
// address stands alone ("::1") or in brackets ("[::1]:PORT"). False when the
// port is not a number from 1 to 65535 or the address is empty.
bool splitAddress(const std::string& text, int defaultPort, std::string& host, int& port);

// The address to connect to over IPv4: host itself unless it is written the
// IPv6 way; the IPv6 loopback ("::1") and IPv4-mapped addresses
// ("::ffff:192.0.2.7") as their IPv4 selves; any other IPv6 address gives
// "" and, when why is given, a reason naming it.
std::string ipv4Host(const std::string& host, std::string* why = nullptr);
