// UDP on the beacon port (see LanSocket.h). Every game listening on a
// computer hears each announcement (SO_REUSEADDR lets several share the
// port, and the kernel hands each of them every broadcast); a host's
// announcement goes to each interface's broadcast address and to the
// loopback's, so games on the same computer hear it even without a network.
#include "net/LanSocket.h"

#include "net/HostAddresses.h"
#include "net/NetMessages.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr std::uint32_t LOOPBACK = 0x7F000001;
constexpr std::uint32_t LOOPBACK_BROADCAST = 0x7FFFFFFF;

// Takes the address in host byte order, like the constants above, and swaps it here, so callers
// must not pass one already in network order.
sockaddr_in beaconPortAt(std::uint32_t address) {
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(LAN_BEACON_PORT);
    a.sin_addr.s_addr = htonl(address);
    return a;
}

// Leaves -1 behind, so closing twice is harmless and the destructor can run after a failed listen.
void closeSocket(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}
} // namespace

LanSocket::~LanSocket() {
    closeSocket(heard_);
    closeSocket(sender_);
}

bool LanSocket::listen(std::string& error) {
    stopListening();
    heard_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (heard_ < 0) {
        error = N_("the network cannot be started");
        return false;
    }
    // Has to be set before bind, or a second game on this computer would find the port taken.
    const int on = 1;
    ::setsockopt(heard_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in any = beaconPortAt(INADDR_ANY);
    if (::bind(heard_, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        closeSocket(heard_);
        error = fillIn(NetSays::PORT_IN_USE, {std::to_string(LAN_BEACON_PORT)});
        return false;
    }
    // Taken afresh at each listen and not updated in between; receive compares senders with this
    // list.
    own_.clear();
    for (const HostInterface& h : hostInterfaces())
        own_.push_back(h.address);
    return true;
}

void LanSocket::stopListening() {
    closeSocket(heard_);
}

bool LanSocket::receive(std::uint8_t* out, std::size_t room, std::size_t& size,
                        std::uint32_t& from) {
    if (heard_ < 0)
        return false;
    sockaddr_in sender = {};
    socklen_t length = sizeof sender;
    const ssize_t n =
        ::recvfrom(heard_, out, room, 0, reinterpret_cast<sockaddr*>(&sender), &length);
    // The socket does not block, so a negative count is also the ordinary case of nothing waiting.
    // An empty datagram still counts as received, with size 0.
    if (n < 0 || sender.sin_family != AF_INET)
        return false;
    size = static_cast<std::size_t>(n);
    from = ntohl(sender.sin_addr.s_addr);
    if (std::find(own_.begin(), own_.end(), from) != own_.end())
        from = LOOPBACK;
    return true;
}

bool LanSocket::broadcast(const std::uint8_t* data, std::size_t size) {
    if (sender_ < 0) {
        sender_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (sender_ < 0)
            return false;
        // Without this option the kernel refuses to send to a broadcast address.
        const int on = 1;
        ::setsockopt(sender_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    }
    // The interfaces are read again at each call, so a network that came up later is reached too.
    // Two interfaces with the same broadcast address get one packet between them.
    std::vector<std::uint32_t> targets = {LOOPBACK_BROADCAST};
    for (const HostInterface& h : hostInterfaces())
        if (h.broadcast != 0 && !h.loopback &&
            std::find(targets.begin(), targets.end(), h.broadcast) == targets.end())
            targets.push_back(h.broadcast);
    bool sent = false;
    for (std::uint32_t t : targets) {
        const sockaddr_in to = beaconPortAt(t);
        // The sendto stands left of the || so that it runs for each target; with sent first, the
        // first success would skip the rest. One complete send is enough for true.
        sent = ::sendto(sender_, data, size, 0, reinterpret_cast<const sockaddr*>(&to),
                        sizeof to) == static_cast<ssize_t>(size) ||
               sent;
    }
    return sent;
}
