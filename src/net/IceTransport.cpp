/*
 * Relays datagrams between ENet's loopback socket and a DatagramPath. open() binds a second
 * loopback socket, starts ENet beside it and ties the two together. After that carry() moves what
 * is waiting in both directions, before ENet is polled and after it is flushed. The path is pumped
 * with the time last stored, so advance() belongs before those calls.
 */
#include "net/IceTransport.h"

#include "net/NetMessages.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    return a;
}

} // namespace

IceTransport::~IceTransport() {
    close();
}

void IceTransport::close() {
    enet_.close();
    if (shim_ >= 0) {
        ::close(shim_);
        shim_ = -1;
    }
    // The path belongs to the caller, so it is only forgotten; carry() does nothing while it is
    // null.
    path_ = nullptr;
}

bool IceTransport::open(DatagramPath* path, bool host, std::uint64_t now) {
    close();
    shim_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in here = loopback(0);
    socklen_t length = sizeof here;
    // Port 0 lets the system pick a free port, and getsockname() writes the choice back into
    // `here`, where the guest's ENet needs it to connect.
    if (shim_ < 0 || ::bind(shim_, reinterpret_cast<sockaddr*>(&here), sizeof here) != 0 ||
        ::getsockname(shim_, reinterpret_cast<sockaddr*>(&here), &length) != 0) {
        error_ = N_("the network cannot be started (no loopback socket)");
        close();
        return false;
    }
    const bool started =
        host ? enet_.listenLoopback() : enet_.connect("127.0.0.1", ntohs(here.sin_port), true);
    if (!started) {
        error_ = enet_.error();
        close();
        return false;
    }
    // Only ENet's socket may feed the path, and replies go back to it.
    const sockaddr_in there = loopback(enet_.localPort());
    if (enet_.localPort() == 0 ||
        ::connect(shim_, reinterpret_cast<const sockaddr*>(&there), sizeof there) != 0) {
        error_ = N_("the network cannot be started (no loopback socket)");
        close();
        return false;
    }
    path_ = path;
    now_ = now;
    return true;
}

void IceTransport::partnerSilent(bool silent) {
    if (path_)
        path_->partnerSilent(silent);
}

void IceTransport::carry() {
    if (!path_)
        return;
    path_->pump(now_);
    std::uint8_t buffer[PATH_DATAGRAM];
    for (;;) {
        const ssize_t n = ::recv(shim_, buffer, sizeof buffer, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The socket is non-blocking, so an empty queue ends the loop here instead of stalling
            // the caller.
            break; // nothing more now (or ENet's socket gone)
        }
        if (path_->send(buffer, static_cast<std::size_t>(n)))
            ++datagramsOut_;
    }
    std::size_t size = 0;
    while (path_->receive(buffer, sizeof buffer, size)) {
        // A size above the buffer means the datagram was cut short, so it is dropped rather than
        // handed on damaged.
        if (size <= sizeof buffer && ::send(shim_, buffer, size, 0) >= 0)
            ++datagramsIn_;
    }
}

bool IceTransport::poll(TransportEvent& event) {
    // Carrying first lets ENet see what has just arrived in this same poll.
    carry();
    return enet_.poll(event);
}

bool IceTransport::send(int peer, const std::uint8_t* data, std::size_t size, bool reliable) {
    return enet_.send(peer, data, size, reliable);
}

void IceTransport::disconnect(int peer) {
    enet_.disconnect(peer);
}

int IceTransport::roundTripMs(int peer) const {
    return enet_.roundTripMs(peer);
}

void IceTransport::flush() {
    // ENet must write to the loopback socket first, or carry() would find nothing new to send on.
    enet_.flush();
    carry();
}
