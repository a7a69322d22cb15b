// End-to-end load on a running ferrovox-meet over loopback: PAIRS host/guest
// pairs, each from its own loopback addresses, go through whole room lives
// (create, join, both publish a 600-byte description, the host learns the
// guest, the host leaves) as fast as the answers come, for SECONDS seconds.
// Prints the rooms matched per second. Loopback only, bounded in time.
//   meet_load PORT [PAIRS] [SECONDS]
// (the service started with --attempts-per-minute and
// --network-attempts-per-minute large enough, and --rooms-per-network as
// large as --rooms, since each pair's addresses make many rooms a minute and
// all of them are in a few /24s).
#include "meet/MeetProtocol.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int openAt(std::uint32_t address) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::perror("meet_load: bind");
        std::exit(1);
    }
    return fd;
}

struct Pair {
    int host = -1, guest = -1;
    int step = 0;
    std::uint64_t nonce = 0;
    Clock::time_point sent;
    char code[MEET_CODE_LENGTH + 1] = {};
    std::uint8_t hostToken[MEET_TOKEN_SIZE] = {};
    std::uint8_t guestToken[MEET_TOKEN_SIZE] = {};
    int roomPort = 0;
};

int createPort = 0;
std::uint64_t nextNonce = 1;
std::uint64_t resent = 0;

void send(Pair& p, bool again) {
    MeetMessage m;
    if (!again)
        p.nonce = nextNonce++;
    m.nonce = p.nonce;
    int fd = p.host;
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
        fd = p.guest;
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
        fd = p.step == 3 ? p.guest : p.host;
        break;
    default:
        m.type = MEET_LEAVE;
        std::memcpy(m.code, p.code, sizeof m.code);
        std::memcpy(m.token, p.hostToken, MEET_TOKEN_SIZE);
        break;
    }
    std::uint8_t out[MEET_MAX_PACKET];
    const std::size_t n = encodeMeet(m, out);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(0x7F000001);
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    sendto(fd, out, n, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    p.sent = Clock::now();
    resent += again;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: meet_load PORT [PAIRS] [SECONDS]\n", stderr);
        return 2;
    }
    createPort = std::atoi(argv[1]);
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 64;
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 5;
    if (pairs < 1 || pairs > 4000 || seconds < 1 || seconds > 60)
        return 2;
    std::vector<Pair> all(static_cast<std::size_t>(pairs));
    std::vector<pollfd> fds;
    for (int i = 0; i < pairs; ++i) {
        all[i].host = openAt(0x7F0A0000u + static_cast<std::uint32_t>(i) + 1);
        all[i].guest = openAt(0x7F140000u + static_cast<std::uint32_t>(i) + 1);
        fds.push_back({all[i].host, POLLIN, 0});
        fds.push_back({all[i].guest, POLLIN, 0});
        send(all[i], false);
    }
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
                ssize_t n;
                while ((n = recv(fds[f].fd, in, sizeof in, 0)) > 0) {
                    MeetMessage a;
                    if (decodeMeet(in, static_cast<std::size_t>(n), a) != MeetFault::None ||
                        a.nonce != p.nonce)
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
    std::printf("%llu rooms matched in %.2f s: %.0f rooms/s (%d pairs, %llu resent, %llu "
                "errors)\n",
                static_cast<unsigned long long>(rooms), elapsed, rooms / elapsed, pairs,
                static_cast<unsigned long long>(resent), static_cast<unsigned long long>(errors));
    for (Pair& p : all) {
        close(p.host);
        close(p.guest);
    }
    return rooms > 0 ? 0 : 1;
}
