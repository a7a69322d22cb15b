#pragma once
// A network duel carried over an ICE path (IceLink) instead of a socket of
// its own: ENet, with all its reliability and timeouts, still runs the duel,
// but talks only to a loopback socket of this process; every datagram ENet
// sends there is sent on over the ICE pair, from the socket whose router
// mappings the ICE checks opened, and every datagram arriving on the pair is
// handed back to ENet. Everything happens inside poll() and flush(), on the
// caller's thread.
#include "net/EnetTransport.h"
#include "net/IceLink.h"

#include <string>

class IceTransport : public NetTransport {
  public:
    IceTransport() = default;
    ~IceTransport() override;
    IceTransport(const IceTransport&) = delete;
    IceTransport& operator=(const IceTransport&) = delete;

    // Starts the duel over `ice` (kept by the caller, Connected): the host
    // waits for the guest, the guest connects. False (error() says why) when
    // the loopback end cannot be opened.
    bool open(IceLink* ice, bool host);
    void close();
    const std::string& error() const { return error_; }
    // Datagrams carried each way since open().
    std::uint64_t datagramsOut() const { return datagramsOut_; }
    std::uint64_t datagramsIn() const { return datagramsIn_; }

    bool poll(TransportEvent& event) override;
    bool send(int peer, const std::uint8_t* data, std::size_t size, bool reliable) override;
    void disconnect(int peer) override;
    int roundTripMs(int peer) const override;
    void flush() override;
    void setPatient(bool patient) override { enet_.setPatient(patient); }

  private:
    void carry();

    IceLink* ice_ = nullptr;
    EnetTransport enet_;
    int shim_ = -1; // this process's loopback socket facing ENet's
    std::string error_;
    std::uint64_t datagramsOut_ = 0;
    std::uint64_t datagramsIn_ = 0;
};
