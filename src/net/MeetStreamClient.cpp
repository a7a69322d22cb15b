/*
 * Keeps one non-blocking TCP connection and moves framed messages over it in both directions. A
 * send opens the connection if needed and puts one frame in the pending buffer; flush writes as
 * much as the socket takes. Receive flushes first, then alternates between asking the frame reader
 * for a whole message and feeding it bytes from the socket. It must therefore be called regularly,
 * even when no answer is expected, for a connection to complete and a waiting frame to leave.
 */
#include "net/MeetStreamClient.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

MeetStreamClient::~MeetStreamClient() {
    close();
}

// Also drops the unsent frame and any half-read one, since a new connection starts at a frame
// boundary.
void MeetStreamClient::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    connecting_ = false;
    pendingSize_ = pendingSent_ = 0;
    reader_ = MeetFrameReader{};
}

bool MeetStreamClient::connect(std::uint32_t address, int port) {
    close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return false;
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    // A non-blocking connect normally reports EINPROGRESS, which is no failure; connected() learns
    // the outcome later.
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 &&
        errno != EINPROGRESS) {
        close();
        return false;
    }
    address_ = address;
    port_ = port;
    connecting_ = true;
    return true;
}

bool MeetStreamClient::connected() {
    if (fd_ < 0)
        return false;
    if (!connecting_)
        return true;
    // A zero timeout only looks. The socket turns writable when the attempt ends either way, so
    // SO_ERROR must tell success from refusal.
    pollfd p{fd_, POLLOUT, 0};
    if (poll(&p, 1, 0) <= 0)
        return false;
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        close();
        return false;
    }
    connecting_ = false;
    return true;
}

void MeetStreamClient::flush() {
    if (pendingSize_ == 0 || !connected())
        return;
    while (pendingSent_ < pendingSize_) {
        const ssize_t n = ::send(fd_, pending_ + pendingSent_, pendingSize_ - pendingSent_,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // A full socket buffer keeps the frame and its offset: with 15 of 40 bytes out, the
            // next flush continues at byte 15.
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                close();
            return;
        }
        pendingSent_ += static_cast<std::size_t>(n);
    }
    pendingSize_ = pendingSent_ = 0;
}

void MeetStreamClient::send(std::uint32_t address, int port, const std::uint8_t* message,
                            std::size_t size) {
    // Another destination closes the old connection, and what was pending for it is lost.
    if (fd_ < 0 || address != address_ || port != port_)
        if (!connect(address, port))
            return;
    // Nonzero only while a frame is partly sent, as flush resets it after the last byte.
    if (pendingSent_ > 0) // half of an earlier one is out: it goes first, whole
        return;
    pendingSize_ = meetFrame(message, size, pending_);
    flush();
}

bool MeetStreamClient::receive(std::uint8_t* out, std::size_t& size) {
    flush();
    while (fd_ >= 0) {
        const std::uint8_t* data = nullptr;
        std::size_t n = 0;
        const MeetFrameReader::Next next = reader_.next(data, n);
        if (next == MeetFrameReader::Next::Frame) {
            std::memcpy(out, data, n);
            size = n;
            return true;
        }
        if (next == MeetFrameReader::Next::Broken)
            break;
        // Asked only once the reader has no whole frame left, so messages already read are
        // delivered before the socket is touched again.
        if (!connected())
            return false; // still connecting, or it failed (closed then)
        const ssize_t got = ::recv(fd_, reader_.space(), reader_.room(), MSG_DONTWAIT);
        if (got > 0) {
            reader_.added(static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return false;
        break; // closed by the service, or failed
    }
    if (fd_ >= 0)
        close();
    return false;
}
