/*
 * Serves the meeting's messages over TCP connections watched by an epoll set. An accepted socket
 * gets a slot in a fixed table, and its events carry that slot's number in their tag. Bytes read
 * from it are cut into whole frames, each handed to the shared service, and the framed answers
 * gather in the connection's own buffer until the socket takes them. A connection is watched
 * either for reading or for writing, depending on whether answers still wait. The caller drives it
 * all by passing in events and the time, and must call the expiry regularly, since no timer runs
 * here.
 */
#include "MeetStreams.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <unistd.h>

MeetAddress meetAddressOf(const sockaddr_storage& s) {
    MeetAddress a;
    if (s.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(s);
        a.family = 4;
        std::memcpy(a.bytes, &in.sin_addr, 4);
        a.port = ntohs(in.sin_port);
    } else if (s.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(s);
        // A mapped address carries its IPv4 address in bytes 12 to 15, so an IPv4 peer reaching an
        // IPv6 socket falls under the same limits as over plain IPv4.
        if (IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr)) {
            a.family = 4;
            std::memcpy(a.bytes, in6.sin6_addr.s6_addr + 12, 4);
        } else {
            a.family = 6;
            std::memcpy(a.bytes, in6.sin6_addr.s6_addr, 16);
        }
        a.port = ntohs(in6.sin6_port);
    }
    return a;
}

MeetConnections::MeetConnections(const MeetStreamLimits& limits)
    : limits_(limits), slots_(limits.connections), networks_(limits.connections) {
    free_.reserve(slots_.size());
    // Filled downwards because slots are taken from the back: slot 0 goes out first, and a slot
    // just released is the next to be reused.
    for (int i = size() - 1; i >= 0; --i)
        free_.push_back(i);
}

// A network's connections are counted along a compact list of the open
// ones' networks (tens of kilobytes): a connection is let in far less often
// than it is read.
int MeetConnections::admit(int fd, const MeetAddress& peer, std::uint64_t nowMs, Refusal& why) {
    const MeetAddress network = MeetService::prefixOf(peer);
    std::uint32_t ofNetwork = 0;
    for (const MeetAddress& n : networks_)
        ofNetwork += n == network;
    // The network's share is tested first, so a peer over its share is refused as Network even
    // when the table is full too.
    why = ofNetwork >= limits_.perNetwork ? Refusal::Network
          : free_.empty()                 ? Refusal::Full
                                          : Refusal::None;
    if (why != Refusal::None)
        return -1;
    const int slot = free_.back();
    free_.pop_back();
    MeetConnection& c = slots_[static_cast<std::size_t>(slot)];
    // Clears what the slot's last connection left, such as half a frame in the reader or unsent
    // answers.
    c = MeetConnection{};
    c.fd = fd;
    c.peer = peer;
    c.heard = nowMs;
    networks_[static_cast<std::size_t>(slot)] = network;
    ++open_;
    return slot;
}

void MeetConnections::release(int slot) {
    MeetConnection& c = slots_[static_cast<std::size_t>(slot)];
    // A second release would put the slot on the free list twice, and two connections would then
    // share it.
    if (c.fd < 0)
        return;
    c.fd = -1;
    networks_[static_cast<std::size_t>(slot)] = MeetAddress{};
    free_.push_back(slot);
    --open_;
}

bool MeetConnections::idle(int slot, std::uint64_t nowMs) const {
    const MeetConnection& c = slots_[static_cast<std::size_t>(slot)];
    // With idleMs 30000, a connection heard at 1000 is idle from 31000 on.
    return c.fd >= 0 && nowMs >= c.heard + limits_.idleMs;
}

MeetStreamServer::MeetStreamServer(MeetService& service, const MeetStreamLimits& limits, int epoll,
                                   std::uint64_t tagBase)
    : service_(service), table_(limits), epoll_(epoll), tagBase_(tagBase) {}

MeetStreamServer::~MeetStreamServer() {
    for (int i = 0; i < table_.size(); ++i)
        close(i);
}

void MeetStreamServer::listenOn(int fd) {
    listen_ = fd;
}

// EPOLL_CTL_MOD replaces the whole event mask, so waiting to write also stops the read events.
void MeetStreamServer::watch(int slot, bool writing) {
    epoll_event e{};
    e.events = writing ? EPOLLOUT : EPOLLIN;
    e.data.u64 = tagBase_ + static_cast<std::uint64_t>(slot);
    epoll_ctl(epoll_, EPOLL_CTL_MOD, table_[slot].fd, &e);
}

void MeetStreamServer::close(int slot) {
    MeetConnection& c = table_[slot];
    if (c.fd < 0)
        return;
    // Must come before the descriptor is closed and before release sets it to -1, as both calls
    // need its number.
    epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
    ::close(c.fd);
    table_.release(slot);
}

void MeetStreamServer::accept(std::uint64_t nowMs) {
    // A bounded batch a wake-up, so the datagrams are not kept waiting.
    for (int k = 0; k < 64; ++k) {
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        const int fd = accept4(listen_, reinterpret_cast<sockaddr*>(&from), &length,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return; // nothing waits (or no descriptor to spare: the table is sized below it)
        MeetConnections::Refusal why = MeetConnections::Refusal::None;
        const int slot = table_.admit(fd, meetAddressOf(from), nowMs, why);
        if (slot < 0) {
            // Closed at once, so that the game learns it now, not after a wait.
            ++(why == MeetConnections::Refusal::Full ? counts_.refusedFull
                                                     : counts_.refusedNetwork);
            ::close(fd);
            continue;
        }
        ++counts_.accepted;
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one); // answers go at once
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u64 = tagBase_ + static_cast<std::uint64_t>(slot);
        if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e) != 0)
            close(slot);
    }
}

// True means the connection still works, not that everything went: if 60 of 100 bytes are taken
// and the socket is then full, outSent stays at 60 and the next call goes on from there. Callers
// look at outSize, which is zero only once all is sent.
bool MeetStreamServer::flush(MeetConnection& c) {
    while (c.outSent < c.outSize) {
        const ssize_t n =
            send(c.fd, c.out + c.outSent, c.outSize - c.outSent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        c.outSent += static_cast<std::size_t>(n);
    }
    c.outSize = c.outSent = 0;
    return true;
}

// A connection is read only once its answers have gone: requests are then
// answered whole, and one that does not read what it asked for is not read
// either, until the idle limit closes it.
void MeetStreamServer::ready(std::uint64_t tag, std::uint32_t events, const MeetTime& now,
                             std::uint64_t nowMs) {
    const int slot = static_cast<int>(tag - tagBase_);
    // Drops an event for a slot closed since the event was gathered.
    if (slot < 0 || slot >= table_.size() || table_[slot].fd < 0)
        return;
    MeetConnection& c = table_[slot];
    if (events & (EPOLLERR | EPOLLHUP)) {
        close(slot);
        return;
    }
    if (c.outSize > 0) {
        if (!flush(c)) {
            close(slot);
            return;
        }
        if (c.outSize > 0)
            return;
        // Requests that arrived meanwhile are still in the socket, and level-triggered epoll
        // reports them once reading is watched again.
        watch(slot, false);
        return;
    }
    if (!(events & EPOLLIN))
        return;
    const ssize_t n = recv(c.fd, c.reader.space(), c.reader.room(), MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        close(slot);
        return;
    }
    if (n < 0)
        return;
    c.reader.added(static_cast<std::size_t>(n));
    // Takes out every whole frame now: bytes already in the reader raise no further event.
    for (;;) {
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        const MeetFrameReader::Next next = c.reader.next(data, size);
        if (next == MeetFrameReader::Next::More)
            break;
        if (next == MeetFrameReader::Next::Broken) {
            ++counts_.closedBroken;
            close(slot);
            return;
        }
        // Only a whole frame counts, so sending single bytes does not keep a connection open.
        c.heard = nowMs;
        const std::size_t answer = service_.handle(data, size, c.peer, now, answer_);
        // No answer is larger than its request, and the requests answered
        // here were all in the reader at once: the answers fit.
        if (answer > 0 && c.outSize + MEET_FRAME_HEADER + answer <= sizeof c.out)
            c.outSize += meetFrame(answer_, answer, c.out + c.outSize);
    }
    if (!flush(c)) {
        close(slot);
        return;
    }
    if (c.outSize > 0)
        watch(slot, true);
}

void MeetStreamServer::expire(std::uint64_t nowMs) {
    for (int i = 0; i < table_.size(); ++i)
        if (table_.idle(i, nowMs)) {
            ++counts_.closedIdle;
            close(i);
        }
}
