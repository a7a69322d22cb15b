#pragma once
// Being heard and hearing on this network, for the network screen: while the
// host waits for a guest at its direct address its announcement goes out at
// once and then every LAN_BEACON_MS; while the join page shows, what arrives
// on the beacon port is read into the list of games heard. The sockets are
// behind LanChannel (LanSocket.h is the machine's; tests script one).
#include "net/LanAnnounce.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The network as the announcements need it.
class LanChannel {
  public:
    virtual ~LanChannel() = default;
    // Opens the beacon port to hear announcements; false with the reason.
    virtual bool listen(std::string& error) = 0;
    // Closes it.
    virtual void stopListening() = 0;
    // The next datagram heard, if one waits: up to `room` bytes of it into
    // out, its size, and its sender's IPv4 address (host order; 127.0.0.1
    // when it is one of this computer's own, so a game on this computer is
    // one game however many of its networks it was heard on).
    virtual bool receive(std::uint8_t* out, std::size_t room, std::size_t& size,
                         std::uint32_t& from) = 0;
    // Sends the datagram to the beacon port of every network this computer
    // is on (each interface's broadcast address, and this computer's own);
    // false when it went nowhere.
    virtual bool broadcast(const std::uint8_t* data, std::size_t size) = 0;
};

class LanPresence {
  public:
    explicit LanPresence(LanChannel& channel) : channel_(channel) {}

    // One pass at nowMs. `hosting`: the host's announcement while it waits
    // for a guest (nullptr otherwise); when it stops, its end is said once.
    // `listening`: the games on this network are heard (the port opens on
    // the first pass that listens and closes, the list emptied, on the first
    // that does not). True when what the join page shows of them changed.
    bool update(std::uint64_t nowMs, const LanAnnouncement* hosting, bool listening);
    // Stops announcing (saying so) and listening.
    void quiet();

    const LanGames& games() const { return games_; }
    // Why the games on this network cannot be heard; empty when they can.
    const std::string& listenError() const { return listenError_; }

  private:
    void announce(const LanAnnouncement& a);

    LanChannel& channel_;
    LanGames games_;
    bool announcing_ = false;
    LanAnnouncement announced_;
    std::uint64_t nextBeaconMs_ = 0;
    bool listening_ = false; // listening asked for (open or failed)
    bool open_ = false;
    std::string listenError_;
};
