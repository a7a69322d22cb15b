// End-to-end load on a running ferrovox-meet over loopback: PAIRS host/guest
// pairs, each from its own loopback addresses, go through whole room lives
// (create, join, both publish a 600-byte description, the host learns the
// guest, the host leaves) as fast as the answers come, for SECONDS seconds.
// Prints the rooms matched per second. Loopback only, bounded in time.
//   meet_load PORT [PAIRS] [SECONDS] [udp|tcp] [HELD]
// "tcp": each side meets over one TCP connection (the meeting's framing),
// and first HELD more connections are opened from as many networks and kept
// open without a word (the service needs --tcp-connections and --tcp-idle
// large enough): how many it holds is printed, then the load runs beside them.
// (the service started with --attempts-per-minute and
// --network-attempts-per-minute large enough, and --rooms-per-network as
// large as --rooms, since each pair's addresses make many rooms a minute and
// all of them are in a few /24s).
#include "meet/MeetProtocol.h"
#include "meet/MeetStream.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool overTcp = false;
int createPort = 0;

int openAt(std::uint32_t address, int port) {
    const int fd = socket(AF_INET, (overTcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::perror("meet_load: bind");
        std::exit(1);
    }
    if (overTcp) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(0x7F000001);
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
            std::perror("meet_load: connect");
            std::exit(1);
        }
    }
    return fd;
}

struct Side {
    int fd = -1;
    MeetFrameReader reader; // over TCP
};

struct Pair {
    Side host, guest;
    int step = 0;
    std::uint64_t nonce = 0;
    Clock::time_point sent;
    char code[MEET_CODE_LENGTH + 1] = {};
    std::uint8_t hostToken[MEET_TOKEN_SIZE] = {};
    std::uint8_t guestToken[MEET_TOKEN_SIZE] = {};
    int roomPort = 0;
};

std::uint64_t nextNonce = 1;
std::uint64_t resent = 0;

void send(Pair& p, bool again) {
    MeetMessage m;
    if (!again)
        p.nonce = nextNonce++;
    m.nonce = p.nonce;
    int fd = p.host.fd;
    int port = p.roomPort;
    static std::uint8_t description[600];
    std::memset(description, 'd', sizeof description);
    switch (p.step) {
    case 0:
        m.type = MEET_CREATE;
        m.localCount = 1;
        m.locals[0] = meetIpv4(0xC0A80102, 27531);
        port = createPort;
        break;
    case 1:
        m.type = MEET_JOIN;
        std::memcpy(m.code, p.code, sizeof m.code);
        fd = p.guest.fd;
        break;
    case 2:
    case 3:
    case 4:
        m.type = MEET_UPDATE;
        std::memcpy(m.code, p.code, sizeof m.code);
        std::memcpy(m.token, p.step == 3 ? p.guestToken : p.hostToken, MEET_TOKEN_SIZE);
        if (p.step != 4) {
            m.descriptionLength = sizeof description;
            std::memcpy(m.description, description, sizeof description);
        }
        fd = p.step == 3 ? p.guest.fd : p.host.fd;
        break;
    default:
        m.type = MEET_LEAVE;
        std::memcpy(m.code, p.code, sizeof m.code);
        std::memcpy(m.token, p.hostToken, MEET_TOKEN_SIZE);
        break;
    }
    std::uint8_t out[MEET_MAX_FRAME];
    if (overTcp) {
        // The stream carries it: nothing to send again.
        if (!again) {
            std::uint8_t message[MEET_MAX_PACKET];
            const std::size_t n = encodeMeet(m, message);
            const std::size_t f = meetFrame(message, n, out);
            if (::send(fd, out, f, MSG_NOSIGNAL) != static_cast<ssize_t>(f)) {
                std::perror("meet_load: send");
                std::exit(1);
            }
        }
    } else {
        const std::size_t n = encodeMeet(m, out);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(0x7F000001);
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        sendto(fd, out, n, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        resent += again;
    }
    p.sent = Clock::now();
}

// The next message that came for a side, over either way.
bool receive(Side& s, std::uint8_t* in, std::size_t& size) {
    if (!overTcp) {
        const ssize_t n = recv(s.fd, in, MEET_MAX_PACKET + 1, 0);
        size = n > 0 ? static_cast<std::size_t>(n) : 0;
        return n > 0;
    }
    for (;;) {
        const std::uint8_t* data = nullptr;
        std::size_t n = 0;
        const MeetFrameReader::Next next = s.reader.next(data, n);
        if (next == MeetFrameReader::Next::Frame) {
            std::memcpy(in, data, n);
            size = n;
            return true;
        }
        if (next == MeetFrameReader::Next::Broken) {
            std::fputs("meet_load: the service sent a size no message has\n", stderr);
            std::exit(1);
        }
        const ssize_t got = recv(s.fd, s.reader.space(), s.reader.room(), 0);
        if (got == 0) {
            std::fputs("meet_load: the service closed a connection\n", stderr);
            std::exit(1);
        }
        if (got < 0)
            return false;
        s.reader.added(static_cast<std::size_t>(got));
    }
}

// HELD connections from as many networks (127.N.M.1), kept open: how many
// the service still holds a second after the last.
int hold(int held, std::vector<int>& fds) {
    for (int i = 0; i < held; ++i) {
        const std::uint32_t network = 0x7F640000u + static_cast<std::uint32_t>(i) * 256u;
        fds.push_back(openAt(network + 1, createPort));
        if (i % 256 == 255)
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // the accept queue
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    int open = 0;
    for (int fd : fds) {
        pollfd p{fd, POLLIN, 0};
        char b;
        open += poll(&p, 1, 0) == 0 || (recv(fd, &b, 1, MSG_PEEK) < 0 && errno == EAGAIN);
    }
    return open;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: meet_load PORT [PAIRS] [SECONDS] [udp|tcp] [HELD]\n", stderr);
        return 2;
    }
    createPort = std::atoi(argv[1]);
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 64;
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 5;
    overTcp = argc > 4 && std::string(argv[4]) == "tcp";
    const int held = argc > 5 ? std::atoi(argv[5]) : 0;
    if (pairs < 1 || pairs > 4000 || seconds < 1 || seconds > 60 || held < 0 || held > 200000 ||
        (held > 0 && !overTcp))
        return 2;
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    std::vector<int> heldFds;
    if (held > 0) {
        const Clock::time_point t0 = Clock::now();
        const int open = hold(held, heldFds);
        std::printf("%d of %d idle connections held (opened in %.2f s, 1 s waited)\n", open, held,
                    std::chrono::duration<double>(Clock::now() - t0).count() - 1.0);
        std::fflush(stdout);
    }
    std::vector<Pair> all(static_cast<std::size_t>(pairs));
    std::vector<pollfd> fds;
    // Over TCP each side talks to instance 0 at the meeting's port.
    for (int i = 0; i < pairs; ++i) {
        all[i].host.fd = openAt(0x7F0A0000u + static_cast<std::uint32_t>(i) + 1, createPort);
        all[i].guest.fd = openAt(0x7F140000u + static_cast<std::uint32_t>(i) + 1, createPort);
        fds.push_back({all[i].host.fd, POLLIN, 0});
        fds.push_back({all[i].guest.fd, POLLIN, 0});
    }
    if (overTcp)
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // connected
    for (Pair& p : all)
        send(p, false);
    std::uint64_t rooms = 0, errors = 0;
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        poll(fds.data(), fds.size(), 50);
        const Clock::time_point now = Clock::now();
        for (std::size_t f = 0; f < fds.size(); ++f) {
            Pair& p = all[f / 2];
            if (fds[f].revents & POLLIN) {
                std::uint8_t in[MEET_MAX_PACKET + 1];
                std::size_t n = 0;
                while (receive(f % 2 == 0 ? p.host : p.guest, in, n)) {
                    MeetMessage a;
                    if (decodeMeet(in, n, a) != MeetFault::None || a.nonce != p.nonce)
                        continue;
                    if (a.type == MEET_ERROR) {
                        ++errors;
                        p.step = 0;
                        send(p, false);
                        continue;
                    }
                    if (p.step == 0) {
                        std::memcpy(p.code, a.code, sizeof p.code);
                        std::memcpy(p.hostToken, a.token, MEET_TOKEN_SIZE);
                        p.roomPort = a.roomPort;
                    } else if (p.step == 1) {
                        std::memcpy(p.guestToken, a.token, MEET_TOKEN_SIZE);
                    }
                    if (++p.step == 6) {
                        ++rooms;
                        p.step = 0;
                    }
                    send(p, false);
                }
            }
            if (f % 2 == 1 && now - p.sent > std::chrono::milliseconds(200))
                send(p, true);
        }
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%llu rooms matched in %.2f s: %.0f rooms/s (%d pairs over %s, %llu resent, "
                "%llu errors)\n",
                static_cast<unsigned long long>(rooms), elapsed, rooms / elapsed, pairs,
                overTcp ? "TCP" : "UDP", static_cast<unsigned long long>(resent),
                static_cast<unsigned long long>(errors));
    for (Pair& p : all) {
        close(p.host.fd);
        close(p.guest.fd);
    }
    for (int fd : heldFds)
        close(fd);
    return rooms > 0 ? 0 : 1;
}
