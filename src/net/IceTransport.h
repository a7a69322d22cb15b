#pragma once
// A network duel carried over a path through routers (a DatagramPath: an
// ICE link, or the room that keeps finding one) instead of a socket of its
// own: ENet, with all its reliability and timeouts, still runs the duel, but
// talks only to a loopback socket of this process; every datagram ENet sends
// there is sent on over the path, from the socket whose router mappings the
// ICE checks opened, and every datagram arriving on the path is handed back
// to ENet. When the path changes under it (a new one found after the relay
// went away) ENet notices nothing but the pause. Everything happens inside
// poll() and flush(), on the caller's thread.
#include "net/DatagramPath.h"
#include "net/EnetTransport.h"

#include <cstdint>
#include <string>

class IceTransport : public NetTransport {
  public:
    IceTransport() = default;
    ~IceTransport() override;
    IceTransport(const IceTransport&) = delete;
    IceTransport& operator=(const IceTransport&) = delete;

    // Starts the duel over `path` (kept by the caller, connected): the host
    // waits for the guest, the guest connects. `now` is the caller's time
    // (advance() brings it on). False (error() says why) when the loopback
    // end cannot be opened.
    bool open(DatagramPath* path, bool host, std::uint64_t now);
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
    void advance(std::uint64_t now) override { now_ = now; }
    void partnerSilent(bool silent) override;

  private:
    void carry();

    DatagramPath* path_ = nullptr;
    std::uint64_t now_ = 0;
    EnetTransport enet_;
    int shim_ = -1; // this process's loopback socket facing ENet's
    std::string error_;
    std::uint64_t datagramsOut_ = 0;
    std::uint64_t datagramsIn_ = 0;
};
