#pragma once
// What a network match needs of the network: connections to peers, packets
// sent reliably (in order, resent until they arrive) or not, and the round
// trip time. The game uses ENet (EnetTransport); tests use a transport in
// memory, so everything above it is tested without sockets.
#include <cstddef>
#include <cstdint>

struct TransportEvent {
    enum Kind { Connected, Disconnected, Received };
    Kind kind = Received;
    int peer = 0;         // which connection (the first is the partner)
    std::size_t size = 0; // the packet's real size (may exceed the room below)
    std::uint8_t data[1500];
};

class NetTransport {
  public:
    virtual ~NetTransport() = default;
    // The next event, if any; never waits.
    virtual bool poll(TransportEvent& event) = 0;
    virtual bool send(int peer, const std::uint8_t* data, std::size_t size, bool reliable) = 0;
    // Ends a connection once what was sent is delivered.
    virtual void disconnect(int peer) = 0;
    // The measured round trip to a peer, in milliseconds.
    virtual int roundTripMs(int peer) const = 0;
    // Sends what is queued now.
    virtual void flush() = 0;
    // Patient: a silent peer is kept for half a minute (a match waits out a
    // path that went away for a while); otherwise given up within seconds.
    virtual void setPatient(bool patient) { (void)patient; }
    // The caller's time (milliseconds on its clock), at every pump of the
    // link before anything is polled: what the transport has due by itself
    // (a path being found again) happens then.
    virtual void advance(std::uint64_t now) { (void)now; }
    // In a match, the partner has gone silent (true) or is heard again
    // (false): a transport that can look for a new path to it does.
    virtual void partnerSilent(bool silent) { (void)silent; }
};
