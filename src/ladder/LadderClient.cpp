/*
 * Runs one non-blocking TCP connection as a small state machine: begin() starts it,
 * finishConnecting() settles it, and the first WELCOME makes it ready for signed requests.
 * Outgoing frames gather in out_ until flush() can send them; incoming bytes pass through framer_
 * and decodeLadder() into inbox_, from which next() and waitFor() take them. A failure after
 * begin() sets failed_ but keeps the descriptor open until close() is called.
 */
#include "ladder/LadderClient.h"

#include "ladder/LadderMessages.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The steady clock keeps a change of the system's time from stretching or cutting a time-out.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// host and port are written even when the answer is false, so use them only after true.
bool splitLadderServer(const std::string& text, std::string& host, int& port) {
    port = DEFAULT_LADDER_PORT;
    host = text;
    const std::size_t colon = text.rfind(':');
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos)
            return false;
        // For "[::1]:7000" close is 4: the host is the 3 characters "::1" and the port begins at
        // index 6.
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':')
                return false;
            port = std::atoi(text.c_str() + close + 2);
        }
    } else if (colon != std::string::npos && text.find(':') == colon) {
        // Only a text with exactly one colon is HOST:PORT; a bare "::1" has more and stays a host
        // with the default port.
        host = text.substr(0, colon);
        char* end = nullptr;
        const long p = std::strtol(text.c_str() + colon + 1, &end, 10);
        if (*end != '\0' || p < 1 || p > 65535)
            return false;
        port = static_cast<int>(p);
    }
    return !host.empty() && port >= 1 && port <= 65535;
}

LadderClient::~LadderClient() {
    close();
}

// May be called repeatedly. error_ and inbox_ are kept, so the reason and the answers already
// received outlive the socket.
void LadderClient::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool LadderClient::begin(const std::string& server, const LadderKey& key) {
    close();
    failed_ = false;
    connecting_ = false;
    ready_ = false;
    error_.clear();
    server_ = server;
    key_ = key;
    sequence_ = 1;
    // Half a frame or unsent bytes from an earlier connection would garble the new stream.
    framer_ = LadderFramer();
    out_.clear();
    inbox_.clear();
    std::string host;
    int port = 0;
    if (!splitLadderServer(server, host, port)) {
        error_ = fillIn(LadderSays::BAD_ADDRESS, {server});
        return false;
    }
    addrinfo hints{}, *found = nullptr;
    hints.ai_socktype = SOCK_STREAM;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        error_ = fillIn(LadderSays::UNKNOWN_HOST, {host});
        return false;
    }
    fd_ = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int rc = fd_ < 0 ? -1 : ::connect(fd_, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    if (fd_ < 0 || (rc != 0 && errno != EINPROGRESS)) {
        error_ = fillIn(LadderSays::NO_ANSWER, {server + ": " + std::strerror(errno)});
        close();
        return false;
    }
    // Set even if connect() succeeded at once; finishConnecting() then finds the socket writable
    // and does its remaining setup.
    connecting_ = true;
    return true;
}

bool LadderClient::connect(const std::string& server, const LadderKey& key, int timeoutMs) {
    if (!begin(server, key))
        return false;
    const std::int64_t end = nowMs() + timeoutMs;
    while (!ready_ && connected() && nowMs() < end) {
        if (connecting_) {
            pollfd p{fd_, POLLOUT, 0};
            poll(&p, 1, 20);
        } else {
            readSome(20);
        }
        pump();
    }
    // An error already noted says more than a plain time-out, so it is kept.
    if (!ready_) {
        if (error_.empty())
            error_ = fillIn(LadderSays::NO_ANSWER, {server});
        close();
        return false;
    }
    return true;
}

// The connection made, or failed, once the socket can be written.
void LadderClient::finishConnecting() {
    pollfd p{fd_, POLLOUT, 0};
    // A zero time-out only asks; if the socket is not writable yet, the next pump() asks again.
    if (poll(&p, 1, 0) != 1)
        return;
    int soError = 0;
    socklen_t size = sizeof soError;
    // A failed connect also makes the socket writable; SO_ERROR tells the two apart.
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &soError, &size) != 0 || soError != 0) {
        failed_ = true;
        error_ = fillIn(
            LadderSays::NO_ANSWER,
            {server_ + (soError ? std::string(": ") + std::strerror(soError) : std::string())});
        return;
    }
    connecting_ = false;
    const int one = 1;
    // Small frames go out at once instead of waiting for earlier data to be acknowledged.
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// True means queued, not delivered: what the socket does not take now stays in out_ for a later
// flush.
bool LadderClient::request(const LadderMessage& m) {
    if (!ready())
        return false;
    const std::vector<std::uint8_t> frame = encodeLadder(m, &key_, challenge_, sequence_);
    if (frame.empty()) {
        error_ = LadderSays::NOT_WRITTEN;
        return false;
    }
    // Counted only for frames really made, so a message that cannot be encoded leaves no gap.
    ++sequence_;
    out_.insert(out_.end(), frame.begin(), frame.end());
    return flush(0);
}

bool LadderClient::flush(int waitMs) {
    while (!out_.empty() && connected() && !connecting_) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the process.
        const ssize_t n = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
        if (n > 0) {
            // send() may take only a part: of 300 bytes with 200 taken, the last 100 move to the
            // front.
            out_.erase(out_.begin(), out_.begin() + n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (waitMs <= 0)
                return true;
            pollfd p{fd_, POLLOUT, 0};
            poll(&p, 1, waitMs);
            // The wait is spent once; if the socket is still full after it, the call ends with the
            // rest queued.
            waitMs = 0;
            continue;
        }
        failed_ = true;
        error_ = LadderSays::BROKE;
        return false;
    }
    return connected();
}

// Reads the socket dry before decoding, so frames that came just before the service closed still
// reach the inbox.
bool LadderClient::readSome(int waitMs) {
    if (!connected() || connecting_)
        return false;
    pollfd p{fd_, POLLIN, 0};
    if (waitMs > 0 && poll(&p, 1, waitMs) <= 0)
        return true;
    std::uint8_t buffer[16384];
    for (;;) {
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
            framer_.add(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            break;
        failed_ = true;
        if (error_.empty())
            error_ = LadderSays::CLOSED;
        break;
    }
    std::vector<std::uint8_t> body;
    while (framer_.next(body)) {
        LadderMessage m;
        // An undecodable frame is skipped without ending the connection, since the framer already
        // knows where the next one starts.
        if (decodeLadder(body.data(), body.size(), m) != LadderFault::None ||
            ladderIsRequest(m.type))
            continue;
        // Only the first WELCOME sets the challenge; a later one goes to the inbox like other
        // answers.
        if (!ready_ && m.type == LADDER_WELCOME) {
            std::memcpy(challenge_, m.challenge, sizeof challenge_);
            ready_ = true;
            continue;
        }
        if (!ready_ && m.type == LADDER_ERROR) {
            failed_ = true;
            error_ = m.text;
            break;
        }
        inbox_.push_back(std::move(m));
    }
    if (framer_.broken()) {
        failed_ = true;
        error_ = LadderSays::UNREADABLE;
    }
    return connected();
}

void LadderClient::pump() {
    if (connecting_ && connected())
        finishConnecting();
    if (connecting_ || !connected())
        return;
    flush(0);
    readSome(0);
}

bool LadderClient::next(LadderMessage& out) {
    if (inbox_.empty())
        return false;
    out = std::move(inbox_.front());
    inbox_.pop_front();
    return true;
}

bool LadderClient::waitFor(std::initializer_list<std::uint8_t> types, int timeoutMs,
                           LadderMessage& out) {
    const std::int64_t end = nowMs() + timeoutMs;
    for (;;) {
        for (auto it = inbox_.begin(); it != inbox_.end(); ++it) {
            bool wanted = it->type == LADDER_ERROR;
            for (std::uint8_t t : types)
                wanted = wanted || it->type == t;
            if (wanted) {
                // The loop must end after the erase, which invalidates the iterator.
                out = std::move(*it);
                inbox_.erase(it);
                return true;
            }
        }
        const std::int64_t left = end - nowMs();
        if (left <= 0 || (!connected() && fd_ >= 0) || fd_ < 0)
            return false;
        flush(0);
        // Slices of at most 50 ms let unsent bytes be tried again: 120 ms left becomes about 50,
        // 50 and 20.
        readSome(static_cast<int>(left < 50 ? left : 50));
    }
}
