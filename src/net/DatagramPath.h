#pragma once
// What carries a duel's datagrams between the two games when ENet does not
// have a socket of its own (IceTransport): one ICE link, or the room that
// keeps finding one (RoomConnector). Everything happens inside the caller's
// calls; `now` is milliseconds on the caller's clock.
#include <cstddef>
#include <cstdint>

// The largest datagram a path carries.
constexpr std::size_t PATH_DATAGRAM = 1500;

class DatagramPath {
  public:
    virtual ~DatagramPath() = default;
    // Handles what is due; never waits.
    virtual void pump(std::uint64_t now) = 0;
    // Sends one datagram to the other game (false: dropped, no path now).
    virtual bool send(const std::uint8_t* data, std::size_t size) = 0;
    // The next datagram from the other game, if any (copied into `out`, at
    // most `room` bytes); its real size in `size`.
    virtual bool receive(std::uint8_t* out, std::size_t room, std::size_t& size) = 0;
    // In a match, the other game has gone silent (true) or is heard again
    // (false): a path that can look for a new way to it does.
    virtual void partnerSilent(bool silent) { (void)silent; }
};
