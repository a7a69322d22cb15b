// ferrovox-meet: the meeting service. Hands out room codes, tells each side
// of a duel the other's addresses, and runs a STUN/TURN relay (coturn's
// turnserver, started and configured here as a child) for the paths no
// router lets through. See ferrovox-meet(6) and docs/network.md.
#include "MeetService.h"
#include "MeetStreams.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Stateless, so the short-lived object in readSecret and the one main hands to MeetService are
// equivalent.
class OsRandom : public MeetRandom {
  public:
    // Either the whole buffer is filled or the process ends with status 1. Callers therefore need
    // no error check and cannot go on with partly random bytes.
    void fill(std::uint8_t* out, std::size_t n) override {
        while (n > 0) {
            // A large request can come back short, so the loop moves out forward by what arrived:
            // with 24 bytes wanted and 10 received, 14 remain.
            const ssize_t got = getrandom(out, n, 0);
            if (got < 0) {
                // A signal handler interrupted the call before any byte was written, so the same
                // request is simply made again.
                if (errno == EINTR)
                    continue;
                std::perror("ferrovox-meet: getrandom");
                std::exit(1);
            }
            out += got;
            n -= static_cast<std::size_t>(got);
        }
    }
};

struct Options {
    std::string listenHost;
    int listenPort = 0;
    int instance = 0;
    int relayPort = 3478;
    int relayMinPort = 49152, relayMaxPort = 65535;
    std::string relayAddress;    // the address the relay relays from (default: the listen address)
    std::string externalAddress; // the relay's public address, when behind a NAT of its own
    std::string secretFile;
    std::string relayCert, relayKey; // TURN over TLS with the operator's certificate
    int relayTlsPort = 0;            // 0: 443 when a certificate is given, else none
    std::string turnserver = "turnserver";
    std::vector<std::string> allowPeers, denyPeers;
    std::uint32_t roomExpiry = 600;
    std::uint32_t roomMaxLife = 3600;
    std::uint32_t rooms = 8192;
    std::uint32_t roomsPerNetwork = 0;
    std::uint32_t relayLifetime = 900;
    std::uint32_t attempts = 20;
    std::uint32_t networkAttempts = 60;
    std::uint32_t relayPerNetwork = 64;
    bool noRelay = false;
    bool noTcp = false;
    MeetStreamLimits tcp;
};

const char* USAGE =
    "usage: ferrovox-meet --listen ADDRESS:PORT [options]\n"
    "  --listen ADDRESS:PORT   where games create rooms (rooms answer at PORT+1+INSTANCE);\n"
    "                          over TCP too, instance N at PORT+N\n"
    "  --instance N            this instance's number, 0-31 (default 0)\n"
    "  --relay-port PORT       the STUN/TURN relay's port (default 3478)\n"
    "  --relay-ports MIN-MAX   ports the relay allocates from (default 49152-65535)\n"
    "  --relay-address ADDRESS the address the relay relays from (default: the listen address)\n"
    "  --external-address ADDRESS  the relay's public address when it sits behind a NAT\n"
    "  --allow-peer ADDR[-ADDR]    let the relay reach this private range too (repeatable)\n"
    "  --deny-peer ADDR[-ADDR]     never let the relay reach this range (repeatable)\n"
    "  --relay-tls-port PORT   TURN over TLS at this port (default 443 with --relay-cert)\n"
    "  --relay-cert FILE       the relay's TLS certificate chain (PEM), with --relay-key\n"
    "  --relay-key FILE        the certificate's private key (PEM)\n"
    "  --secret-file FILE      the operator's secret, one line (default: a new random one\n"
    "                          at each start, so rooms do not survive a restart)\n"
    "  --relay-lifetime SECONDS  how long a relay login stays valid, renewed while its room\n"
    "                          lives (default 900)\n"
    "  --room-expiry SECONDS   how long a room lives unused (default 600)\n"
    "  --room-max-life SECONDS how long a room lives at most, however busy (default 3600)\n"
    "  --rooms N               rooms held at most, a power of two (default 8192)\n"
    "  --rooms-per-network N   rooms one network (IPv4 /24, IPv6 /64) holds at once\n"
    "                          (default: rooms / 64, at least 16)\n"
    "  --attempts-per-minute N rooms one address may create, and codes it may try, a minute\n"
    "                          (default 20)\n"
    "  --network-attempts-per-minute N  the same for one network together (default 60)\n"
    "  --relay-allocations-per-network N  relayed addresses one network holds at the\n"
    "                          relay at once (default 64)\n"
    "  --tcp-connections N     meeting connections over TCP held at once (default 2048)\n"
    "  --tcp-connections-per-network N  the same for one network (default 16)\n"
    "  --tcp-idle SECONDS      a TCP connection without a request this long is closed\n"
    "                          (default 30)\n"
    "  --no-tcp                the meeting over UDP only\n"
    "  --turnserver PROGRAM    the relay program (default turnserver)\n"
    "  --no-relay              run without a relay of its own (another instance's, same\n"
    "                          --relay-port and --secret-file)\n";

// Accepts text that is one decimal number from min to max as a whole. On failure out keeps its old
// value.
bool number(const char* text, long min, long max, long& out) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a leftover value would
    // make a good number fail.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // end == text means there were no digits at all, and a character left at end means trailing
    // text, so both "" and "80x" are refused.
    if (errno || end == text || *end || v < min || v > max)
        return false;
    out = v;
    return true;
}

// Splits at the last colon, because an IPv6 address has colons of its own: "[::1]:7000" gives host
// "::1" and port 7000. host is written before the port is checked, so it may be changed even when
// the result is false.
bool splitHostPort(const std::string& text, std::string& host, int& port) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return false;
    host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    long p = 0;
    if (host.empty() || !number(text.c_str() + colon + 1, 1, 65535, p))
        return false;
    port = static_cast<int>(p);
    return true;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--no-relay" || a == "--no-tcp") {
            (a == "--no-relay" ? o.noRelay : o.noTcp) = true;
            continue;
        }
        if (a == "--help") {
            std::fputs(USAGE, stdout);
            std::exit(0);
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "ferrovox-meet: %s needs a value\n", a.c_str());
            return false;
        }
        const char* v = argv[++i];
        long n = 0;
        bool ok = true;
        if (a == "--listen") {
            ok = splitHostPort(v, o.listenHost, o.listenPort);
        } else if (a == "--instance") {
            ok = number(v, 0, MEET_MAX_INSTANCES - 1, n);
            o.instance = static_cast<int>(n);
        } else if (a == "--relay-port") {
            ok = number(v, 1, 65535, n);
            o.relayPort = static_cast<int>(n);
        } else if (a == "--relay-ports") {
            long lo = 0, hi = 0;
            const std::string s = v;
            const std::size_t dash = s.find('-');
            ok = dash != std::string::npos && number(s.substr(0, dash).c_str(), 1024, 65535, lo) &&
                 number(s.substr(dash + 1).c_str(), 1024, 65535, hi) && lo < hi;
            o.relayMinPort = static_cast<int>(lo);
            o.relayMaxPort = static_cast<int>(hi);
        } else if (a == "--relay-tls-port") {
            ok = number(v, 1, 65535, n);
            o.relayTlsPort = static_cast<int>(n);
        } else if (a == "--relay-cert") {
            o.relayCert = v;
        } else if (a == "--relay-key") {
            o.relayKey = v;
        } else if (a == "--relay-address") {
            o.relayAddress = v;
        } else if (a == "--external-address") {
            o.externalAddress = v;
        } else if (a == "--allow-peer") {
            o.allowPeers.push_back(v);
        } else if (a == "--deny-peer") {
            o.denyPeers.push_back(v);
        } else if (a == "--secret-file") {
            o.secretFile = v;
        } else if (a == "--turnserver") {
            o.turnserver = v;
        } else if (a == "--relay-lifetime") {
            ok = number(v, 10, 86400, n);
            o.relayLifetime = static_cast<std::uint32_t>(n);
        } else if (a == "--room-expiry") {
            ok = number(v, 1, 3600, n);
            o.roomExpiry = static_cast<std::uint32_t>(n);
        } else if (a == "--room-max-life") {
            ok = number(v, 60, 86400, n);
            o.roomMaxLife = static_cast<std::uint32_t>(n);
        } else if (a == "--rooms-per-network") {
            ok = number(v, 1, 1 << 20, n);
            o.roomsPerNetwork = static_cast<std::uint32_t>(n);
        } else if (a == "--attempts-per-minute") {
            ok = number(v, 1, 100000000, n);
            o.attempts = static_cast<std::uint32_t>(n);
        } else if (a == "--relay-allocations-per-network") {
            ok = number(v, 1, 4096, n);
            o.relayPerNetwork = static_cast<std::uint32_t>(n);
        } else if (a == "--network-attempts-per-minute") {
            ok = number(v, 1, 100000000, n);
            o.networkAttempts = static_cast<std::uint32_t>(n);
        } else if (a == "--tcp-connections") {
            ok = number(v, 1, 1 << 20, n);
            o.tcp.connections = static_cast<std::uint32_t>(n);
        } else if (a == "--tcp-connections-per-network") {
            ok = number(v, 1, 1 << 20, n);
            o.tcp.perNetwork = static_cast<std::uint32_t>(n);
        } else if (a == "--tcp-idle") {
            ok = number(v, 1, 3600, n);
            o.tcp.idleMs = static_cast<std::uint32_t>(n) * 1000;
        } else if (a == "--rooms") {
            ok = number(v, 1, 1 << 20, n) && (n & (n - 1)) == 0;
            o.rooms = static_cast<std::uint32_t>(n);
        } else {
            std::fprintf(stderr, "ferrovox-meet: unknown option %s\n%s", a.c_str(), USAGE);
            return false;
        }
        if (!ok) {
            std::fprintf(stderr, "ferrovox-meet: bad value for %s: %s\n", a.c_str(), v);
            return false;
        }
    }
    if (o.listenPort == 0) {
        std::fputs(USAGE, stderr);
        return false;
    }
    if (o.relayCert.empty() != o.relayKey.empty()) {
        std::fputs("ferrovox-meet: --relay-cert and --relay-key go together\n", stderr);
        return false;
    }
    if (!o.relayCert.empty() && o.noRelay) {
        std::fputs("ferrovox-meet: --relay-cert is for the relay this instance starts; with "
                   "--no-relay, --relay-tls-port tells the games the other relay's TLS port\n",
                   stderr);
        return false;
    }
    if (o.relayCert.empty() && o.relayTlsPort != 0 && !o.noRelay) {
        std::fputs("ferrovox-meet: --relay-tls-port needs --relay-cert and --relay-key (or "
                   "--no-relay, to name another instance's)\n",
                   stderr);
        return false;
    }
    if (!o.relayCert.empty() && o.relayTlsPort == 0)
        o.relayTlsPort = 443;
    if (o.relayTlsPort == o.relayPort) {
        std::fputs("ferrovox-meet: the relay's TLS port must differ from --relay-port\n", stderr);
        return false;
    }
    if (meetRoomPort(o.listenPort, o.instance) == 0) {
        std::fputs("ferrovox-meet: the room port (listen port + 1 + instance) passes 65535\n",
                   stderr);
        return false;
    }
    if (!o.noTcp && !o.noRelay &&
        (meetStreamPort(o.listenPort, o.instance) == o.relayPort ||
         meetStreamPort(o.listenPort, o.instance) == o.relayTlsPort)) {
        std::fputs("ferrovox-meet: the meeting's TCP port (listen port + instance) is the "
                   "relay's; give the relay another port or use --no-tcp\n",
                   stderr);
        return false;
    }
    return true;
}

// Turns a numeric address into a socket address of either family. AI_NUMERICHOST rules out name
// lookups, so a host name fails at once instead of waiting for a name server. The first result is
// copied because the list is freed here, and length is the size bind needs for that family.
bool resolve(const std::string& host, int port, sockaddr_storage& out, socklen_t& length) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
        return false;
    std::memcpy(&out, found->ai_addr, found->ai_addrlen);
    length = found->ai_addrlen;
    freeaddrinfo(found);
    return true;
}

// A UDP socket at host:port. `shared`: several instances may hold the port
// (the kernel spreads senders over them).
int openSocket(const std::string& host, int port, bool shared) {
    sockaddr_storage address{};
    socklen_t length = 0;
    if (!resolve(host, port, address, length)) {
        std::fprintf(stderr, "ferrovox-meet: not a numeric address: %s\n", host.c_str());
        return -1;
    }
    // Non-blocking, because main reads each socket until recvfrom fails and would otherwise hang
    // on an empty queue. Close-on-exec keeps the relay child from inheriting the port.
    const int fd = socket(address.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // SO_REUSEPORT has to be set before bind to count. The room port goes without it, so a second
    // process with the same instance number on that address fails at bind instead of drawing off
    // part of the first one's datagrams.
    const int one = 1;
    if (shared)
        setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        // Printed before close, which could overwrite errno.
        std::fprintf(stderr, "ferrovox-meet: cannot listen at %s port %d: %s\n", host.c_str(), port,
                     std::strerror(errno));
        close(fd);
        return -1;
    }
    return fd;
}

// The meeting's TCP socket at host:port, listening. SO_REUSEADDR: the last
// run's closed connections (TIME_WAIT) do not keep a restart from it.
int openListener(const std::string& host, int port) {
    sockaddr_storage address{};
    socklen_t length = 0;
    if (!resolve(host, port, address, length))
        return -1;
    const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(fd, SOMAXCONN) != 0) {
        std::fprintf(stderr, "ferrovox-meet: cannot listen for TCP at %s port %d: %s\n",
                     host.c_str(), port, std::strerror(errno));
        close(fd);
        return -1;
    }
    return fd;
}

// Each TCP connection holds a descriptor: as many as the table may hold, and
// a few for the rest, or a table cut to what this user may open.
void fitConnections(MeetStreamLimits& limits) {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0)
        return;
    const rlim_t wanted = limits.connections + 64;
    if (files.rlim_cur < wanted) {
        files.rlim_cur =
            files.rlim_max == RLIM_INFINITY || files.rlim_max >= wanted ? wanted : files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
        getrlimit(RLIMIT_NOFILE, &files);
    }
    if (files.rlim_cur < wanted) {
        const rlim_t fit = files.rlim_cur > 128 ? files.rlim_cur - 64 : files.rlim_cur / 2;
        std::fprintf(stderr,
                     "ferrovox-meet: warning: this user may open %llu files: %llu TCP "
                     "connections held at most, not %u (raise LimitNOFILE or ulimit -n)\n",
                     static_cast<unsigned long long>(files.rlim_cur),
                     static_cast<unsigned long long>(fit), limits.connections);
        limits.connections = static_cast<std::uint32_t>(fit);
    }
}

// Exit statuses, each its own cause (ferrovox-meet(6) has the table).
enum Exit {
    EXIT_STOPPED = 0,
    EXIT_FAILED = 1, // a port of its own cannot be opened, or the relay stopped
    EXIT_USAGE = 2,
    EXIT_RELAY_PORT_TAKEN = 3,   // another program holds a relay port
    EXIT_RELAY_RUNNING = 4,      // a relay already answers at the relay port
    EXIT_RELAY_PORT_DENIED = 5,  // a relay port this user may not open (below 1024)
    EXIT_SECRET_MISSING = 10,    // the secret file does not exist
    EXIT_SECRET_UNREADABLE = 11, // it cannot be read by this user
    EXIT_SECRET_FOLDER = 12,     // it is a folder
    EXIT_SECRET_NOT_FILE = 13,   // a pipe, socket or device
    EXIT_SECRET_NUL = 14,        // it holds a zero byte
    EXIT_SECRET_TOO_LONG = 15,   // longer than 255 characters
    EXIT_SECRET_BAD = 16,        // not one line of 16 to 255 printable characters
    EXIT_CERTIFICATE = 17,       // the certificate or its key cannot be read
};

// Opens a file the operator named, which must be a regular file; never
// waits on a FIFO. 0 and the descriptor, or the exit status after its
// message. `secret`: what it holds is private (a warning if all may read it).
int openOperatorFile(const char* what, const std::string& path, int& fd, bool certificate,
                     bool secret) {
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT) {
            std::fprintf(stderr, "ferrovox-meet: %s %s does not exist\n", what, path.c_str());
            return certificate ? EXIT_CERTIFICATE : EXIT_SECRET_MISSING;
        }
        std::fprintf(stderr, "ferrovox-meet: %s %s cannot be read by this user: %s\n", what,
                     path.c_str(), std::strerror(e));
        return certificate ? EXIT_CERTIFICATE : EXIT_SECRET_UNREADABLE;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        std::fprintf(stderr, "ferrovox-meet: %s %s is %s, not a regular file\n", what, path.c_str(),
                     folder ? "a folder" : "a pipe, a socket or a device");
        close(fd);
        fd = -1;
        return certificate ? EXIT_CERTIFICATE : folder ? EXIT_SECRET_FOLDER : EXIT_SECRET_NOT_FILE;
    }
    if (secret && (st.st_mode & S_IROTH))
        std::fprintf(stderr,
                     "ferrovox-meet: warning: %s %s can be read by every user of this computer "
                     "(chmod o-r it)\n",
                     what, path.c_str());
    return 0;
}

// The operator's secret: one line of 16 to 255 printable characters without
// spaces (the relay's configuration holds it on one line), a line end
// allowed after it. Each fault its own message and exit status.
int readSecret(const Options& o, std::string& secret) {
    if (o.secretFile.empty()) {
        std::uint8_t bytes[24];
        OsRandom().fill(bytes, sizeof bytes);
        char hex[3];
        for (std::uint8_t b : bytes) {
            std::snprintf(hex, sizeof hex, "%02x", b);
            secret += hex;
        }
        return 0;
    }
    const char* path = o.secretFile.c_str();
    int fd = -1;
    if (const int status = openOperatorFile("the secret file", o.secretFile, fd, false, true))
        return status;
    char buf[1024];
    std::size_t size = 0;
    for (;;) {
        const ssize_t n = read(fd, buf + size, sizeof buf - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            std::fprintf(stderr, "ferrovox-meet: the secret file %s cannot be read: %s\n", path,
                         std::strerror(errno));
            close(fd);
            return EXIT_SECRET_UNREADABLE;
        }
        size += static_cast<std::size_t>(n);
        if (n == 0 || size == sizeof buf)
            break;
    }
    close(fd);
    if (std::memchr(buf, '\0', size)) {
        std::fprintf(stderr, "ferrovox-meet: the secret file %s holds a zero byte\n", path);
        return EXIT_SECRET_NUL;
    }
    std::size_t length = size;
    if (length > 0 && buf[length - 1] == '\n')
        --length;
    if (length > 0 && buf[length - 1] == '\r')
        --length;
    if (length > 255) {
        std::fprintf(stderr,
                     "ferrovox-meet: the secret in %s is longer than 255 characters, the most "
                     "it may have\n",
                     path);
        return EXIT_SECRET_TOO_LONG;
    }
    secret.assign(buf, length);
    bool printable = length >= 16;
    for (char c : secret)
        printable = printable && c > 0x20 && c < 0x7f;
    if (!printable) {
        std::fprintf(stderr,
                     "ferrovox-meet: the secret in %s must be one line of 16 to 255 printable "
                     "characters without spaces\n",
                     path);
        secret.clear();
        return EXIT_SECRET_BAD;
    }
    return 0;
}

// Whether the file holds a PEM block of this kind ("CERTIFICATE", or any
// "PRIVATE KEY"): the relay takes a file without one and then serves no TLS
// at all, with nothing but its own log to say so. Reads at most 1 MB.
bool holdsPem(int fd, const char* kind) {
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || text.size() > (1u << 20))
            break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    const std::size_t begin = text.find("-----BEGIN ");
    return begin != std::string::npos &&
           text.find(std::string(kind) + "-----", begin) != std::string::npos;
}

int checkCertificates(const Options& o) {
    if (o.relayCert.empty())
        return 0;
    const struct {
        const char* what;
        const std::string& path;
        bool secret;
        const char* kind;
    } files[] = {{"the relay's certificate", o.relayCert, false, "CERTIFICATE"},
                 {"the relay's key", o.relayKey, true, "PRIVATE KEY"}};
    for (const auto& f : files) {
        int fd = -1;
        if (const int status = openOperatorFile(f.what, f.path, fd, true, f.secret))
            return status;
        const bool pem = holdsPem(fd, f.kind);
        close(fd);
        if (!pem) {
            std::fprintf(stderr, "ferrovox-meet: %s %s holds no PEM %s\n", f.what, f.path.c_str(),
                         f.kind);
            return EXIT_CERTIFICATE;
        }
    }
    return 0;
}

// A STUN binding request to the port: whether a STUN server answers there
// within a third of a second.
bool stunAnswers(const sockaddr_storage& at, socklen_t length) {
    const int fd = socket(at.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    std::uint8_t request[20] = {0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42};
    OsRandom().fill(request + 8, 12);
    bool answered = false;
    for (int attempt = 0; attempt < 3 && !answered; ++attempt) {
        sendto(fd, request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&at), length);
        pollfd p{fd, POLLIN, 0};
        while (!answered && poll(&p, 1, 110) > 0) {
            std::uint8_t reply[512];
            const ssize_t n = recv(fd, reply, sizeof reply, 0);
            answered = n >= 20 && reply[0] == 0x01 && reply[1] == 0x01 &&
                       std::memcmp(reply + 8, request + 8, 12) == 0;
        }
    }
    close(fd);
    return answered;
}

// Before the relay starts: its ports must be free. coturn opens them with
// SO_REUSEPORT, so a second relay on a port already served would start
// beside the first (the kernel then spreads the games between two relays
// with different secrets); a probe without it finds the port taken instead.
int checkRelayPort(const std::string& host, int port, int type, const char* what) {
    sockaddr_storage address{};
    socklen_t length = 0;
    if (!resolve(host, port, address, length))
        return 0; // openSocket has said why already
    const int fd = socket(address.ss_family, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    // A TCP port that only the last run's closed connections still hold
    // (TIME_WAIT) is free for the relay, which binds it with SO_REUSEADDR;
    // a listener on it is not. (For UDP the option would share a port.)
    const int one = 1;
    if (type == SOCK_STREAM)
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const int status = bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 ? 0 : errno;
    close(fd);
    if (status == 0)
        return 0;
    if (status == EACCES) {
        std::fprintf(stderr,
                     "ferrovox-meet: this user may not open the relay's %s port %d (ports below "
                     "1024 need the capability CAP_NET_BIND_SERVICE; the systemd unit grants "
                     "it)\n",
                     what, port);
        return EXIT_RELAY_PORT_DENIED;
    }
    if (status != EADDRINUSE) {
        std::fprintf(stderr, "ferrovox-meet: cannot open the relay's %s port %d: %s\n", what, port,
                     std::strerror(status));
        return EXIT_FAILED;
    }
    // Which program holds it: a relay answers STUN at its UDP port.
    if (type == SOCK_DGRAM) {
        sockaddr_storage probe = address;
        if (probe.ss_family == AF_INET) {
            auto& in = reinterpret_cast<sockaddr_in&>(probe);
            if (in.sin_addr.s_addr == htonl(INADDR_ANY))
                in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        } else {
            auto& in6 = reinterpret_cast<sockaddr_in6&>(probe);
            if (IN6_IS_ADDR_UNSPECIFIED(&in6.sin6_addr))
                in6.sin6_addr = in6addr_loopback;
        }
        if (stunAnswers(probe, length)) {
            std::fprintf(stderr,
                         "ferrovox-meet: a STUN/TURN relay already serves port %d (another "
                         "ferrovox-meet's?): start this instance with --no-relay and that "
                         "relay's --relay-port and --secret-file, or give it another "
                         "--relay-port\n",
                         port);
            return EXIT_RELAY_RUNNING;
        }
    }
    std::fprintf(stderr,
                 "ferrovox-meet: the relay's %s port %d is already in use by another program\n",
                 what, port);
    return EXIT_RELAY_PORT_TAKEN;
}

// The relay's configuration: STUN and TURN over UDP, TURN over TCP at the
// same port and over TLS where a certificate is given (for networks that let
// no UDP out), relaying to the peers over UDP; logins by the shared secret,
// quotas fitting one duel per allocation, and no relaying into private,
// loopback or link-local ranges unless asked for. It is handed to the relay
// in memory and never written to disk: it holds the secret.
std::string relayConfig(const Options& o, const std::string& secret) {
    std::string c;
    auto line = [&c](const std::string& s) { c += s + "\n"; };
    line("listening-port=" + std::to_string(o.relayPort));
    if (o.listenHost != "0.0.0.0" && o.listenHost != "::")
        line("listening-ip=" + o.listenHost);
    const std::string relay = o.relayAddress.empty() ? o.listenHost : o.relayAddress;
    if (relay != "0.0.0.0" && relay != "::")
        line("relay-ip=" + relay);
    if (!o.externalAddress.empty())
        line("external-ip=" + o.externalAddress);
    line("min-port=" + std::to_string(o.relayMinPort));
    line("max-port=" + std::to_string(o.relayMaxPort));
    line("realm=ferrovox");
    line("use-auth-secret");
    line("static-auth-secret=" + secret);
    line("fingerprint");
    if (o.relayCert.empty()) {
        line("no-tls");
    } else {
        line("tls-listening-port=" + std::to_string(o.relayTlsPort));
        line("cert=" + o.relayCert);
        line("pkey=" + o.relayKey);
        line("no-tlsv1");
        line("no-tlsv1_1");
    }
    line("no-dtls");
    line("no-tcp-relay");
    line("no-cli");
    line("no-rfc5780");
    line("no-stun-backward-compatibility");
    line("no-multicast-peers");
    // A duel is two players and a few packets a second: a small allocation
    // lifetime, a quota of allocations per network, a bandwidth cap far above
    // a duel's 2 KB/s and far below what would make the relay worth abusing.
    line("max-allocate-lifetime=600");
    line("channel-lifetime=600");
    line("permission-lifetime=300");
    // Logins of one network share a tag, which the relay counts by.
    line("user-quota=" + std::to_string(o.relayPerNetwork));
    line("total-quota=4096");
    line("max-bps=64000");
    // A peer the relay may not reach is refused when a game asks for its
    // permission (403), before anything is sent to it: coturn closes an
    // allocation whose send fails (a peer it has no route to), so what can
    // never be a player on the internet is denied here, not tried.
    for (const char* range :
         {"0.0.0.0-0.255.255.255", "10.0.0.0-10.255.255.255", "100.64.0.0-100.127.255.255",
          "127.0.0.0-127.255.255.255", "169.254.0.0-169.254.255.255", "172.16.0.0-172.31.255.255",
          "192.0.0.0-192.0.0.255", "192.168.0.0-192.168.255.255", "198.18.0.0-198.19.255.255",
          "240.0.0.0-255.255.255.255", "::1", "::ffff:0.0.0.0-::ffff:255.255.255.255",
          "fc00::-fdff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
          "fe80::-febf:ffff:ffff:ffff:ffff:ffff:ffff:ffff"})
        line(std::string("denied-peer-ip=") + range);
    for (const std::string& range : o.denyPeers)
        line("denied-peer-ip=" + range);
    for (const std::string& range : o.allowPeers)
        line("allowed-peer-ip=" + range);
    line("userdb=:memory:"); // logins come from the secret: nothing to keep
    line("pidfile=/dev/null");
    line("log-file=stdout");
    line("simple-log");
    line("no-software-attribute");
    return c;
}

// onSignal only sets these flags, and main acts on them. stopSignal holds the signal's number, so
// it serves both as the loop's end condition and as the reason printed at the end.
volatile sig_atomic_t stopSignal = 0;
volatile sig_atomic_t childChanged = 0;
// A signal that lands between main's look at the flags and its poll would otherwise go unnoticed
// until the next datagram. The byte written here makes that poll return at once.
int wakePipe[2] = {-1, -1};

// Runs at any point of the program, so it is limited to setting a flag and calling write, which
// are allowed in a handler.
void onSignal(int sig) {
    // write may change errno while the interrupted code is about to read it, for example after a
    // failed poll.
    const int saved = errno;
    if (sig == SIGCHLD)
        childChanged = 1;
    else
        stopSignal = sig;
    const char b = 1;
    // A full pipe makes this fail without blocking, and nothing is lost: the pipe is then readable
    // already, which is all poll needs.
    [[maybe_unused]] ssize_t n = write(wakePipe[1], &b, 1);
    errno = saved;
}

// Starts the relay reading its configuration from `configFd` (a file in
// memory) as /proc/self/fd/N.
pid_t startRelay(const Options& o, int configFd) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    fcntl(configFd, F_SETFD, 0); // the relay keeps it across exec
    const std::string config = "/proc/self/fd/" + std::to_string(configFd);
    // The relay goes when the service goes, however the service ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(1);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execlp(o.turnserver.c_str(), o.turnserver.c_str(), "-c", config.c_str(),
           static_cast<char*>(nullptr));
    std::fprintf(stderr, "ferrovox-meet: cannot start %s: %s\n", o.turnserver.c_str(),
                 std::strerror(errno));
    _exit(127);
}

// Words a waitpid status to follow the relay's name in main's message, such as "exited with status
// 127".
std::string describeStatus(int status) {
    if (WIFEXITED(status))
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("was killed by signal ") + strsignal(WTERMSIG(status));
    return "stopped";
}

// Asks with SIGTERM, looks up to 50 times at 0.1 s intervals (about 5 s), then kills. The guard
// matters: pid is -1 when no relay runs, and kill(-1, ...) would signal every process this user
// may signal.
void stopRelay(pid_t pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        int status = 0;
        // A match also reaps the child, so no zombie is left and the pid must not be used again.
        if (waitpid(pid, &status, WNOHANG) == pid)
            return;
        usleep(100000);
    }
    kill(pid, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this wait without a time limit comes to an end.
    waitpid(pid, nullptr, 0);
}

std::uint64_t clockMs() {
    timespec steady{};
    clock_gettime(CLOCK_MONOTONIC, &steady);
    return static_cast<std::uint64_t>(steady.tv_sec) * 1000 +
           static_cast<std::uint64_t>(steady.tv_nsec) / 1000000;
}

MeetTime clockNow() {
    timespec steady{}, wall{};
    clock_gettime(CLOCK_MONOTONIC, &steady);
    clock_gettime(CLOCK_REALTIME, &wall);
    return MeetTime{static_cast<std::uint64_t>(steady.tv_sec),
                    static_cast<std::uint64_t>(wall.tv_sec)};
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o))
        return EXIT_USAGE;
    std::string secret;
    if (const int status = readSecret(o, secret))
        return status;
    if (const int status = checkCertificates(o))
        return status;
    const int roomPort = meetRoomPort(o.listenPort, o.instance);
    const int sockets[2] = {openSocket(o.listenHost, o.listenPort, true),
                            openSocket(o.listenHost, roomPort, false)};
    if (sockets[0] < 0 || sockets[1] < 0)
        return EXIT_FAILED;
    const int streamPort = o.noTcp ? 0 : meetStreamPort(o.listenPort, o.instance);
    const int listener = o.noTcp ? -1 : openListener(o.listenHost, streamPort);
    if (!o.noTcp && listener < 0)
        return EXIT_FAILED;
    if (!o.noTcp)
        fitConnections(o.tcp);
    if (!o.noRelay) {
        int status = checkRelayPort(o.listenHost, o.relayPort, SOCK_DGRAM, "UDP");
        if (!status)
            status = checkRelayPort(o.listenHost, o.relayPort, SOCK_STREAM, "TCP");
        if (!status && o.relayTlsPort)
            status = checkRelayPort(o.listenHost, o.relayTlsPort, SOCK_STREAM, "TLS");
        if (status)
            return status;
    }

    if (pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return EXIT_FAILED;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGCHLD})
        sigaction(sig, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    pid_t relay = -1;
    if (!o.noRelay) {
        const int configFd = memfd_create("ferrovox-meet-relay", MFD_CLOEXEC);
        const std::string text = relayConfig(o, secret);
        if (configFd < 0 ||
            write(configFd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            std::fprintf(stderr, "ferrovox-meet: cannot hand the relay its configuration: %s\n",
                         std::strerror(errno));
            return EXIT_FAILED;
        }
        relay = startRelay(o, configFd);
        close(configFd);
        if (relay < 0)
            return EXIT_FAILED;
    }

    MeetConfig config;
    config.instance = o.instance;
    config.capacity = o.rooms;
    config.roomLifetime = o.roomExpiry;
    config.roomMaxLife = o.roomMaxLife;
    config.roomsPerPrefix = o.roomsPerNetwork;
    config.roomPort = static_cast<std::uint16_t>(roomPort);
    config.relayPort = static_cast<std::uint16_t>(o.relayPort);
    config.relayTcpPort = static_cast<std::uint16_t>(o.relayPort);
    config.relayTlsPort = static_cast<std::uint16_t>(o.relayTlsPort);
    config.relaySecret = secret;
    config.relayLifetime = o.relayLifetime;
    config.joinsPerWindow = o.attempts;
    config.createsPerWindow = o.attempts;
    config.prefixJoinsPerWindow = o.networkAttempts;
    config.prefixCreatesPerWindow = o.networkAttempts;
    OsRandom random;
    MeetService service(config, random, clockNow());

    // One epoll set: the two UDP sockets, the wake-up pipe, the TCP listener
    // and the TCP connections (tagged from STREAM_TAGS on).
    enum : std::uint64_t { TAG_CREATE, TAG_ROOMS, TAG_WAKE, TAG_LISTENER, STREAM_TAGS };
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    if (epoll < 0)
        return EXIT_FAILED;
    for (const auto& [fd, tag] :
         {std::pair{sockets[0], TAG_CREATE}, std::pair{sockets[1], TAG_ROOMS},
          std::pair{wakePipe[0], TAG_WAKE}, std::pair{listener, TAG_LISTENER}}) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u64 = tag;
        if (fd >= 0 && epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &e) != 0)
            return EXIT_FAILED;
    }
    MeetStreamServer streams(service, o.tcp, epoll, STREAM_TAGS);
    if (listener >= 0)
        streams.listenOn(listener);

    std::printf("ferrovox-meet: instance %d: rooms created at %s port %d, held at port %d; "
                "relay %s at port %d; %s\n",
                o.instance, o.listenHost.c_str(), o.listenPort, roomPort,
                o.noRelay ? "elsewhere" : "started", o.relayPort,
                o.noTcp ? "no meeting over TCP"
                        : ("over TCP at port " + std::to_string(streamPort)).c_str());
    std::fflush(stdout);

    int exitCode = 0;
    std::uint64_t nextExpiry = 0;
    std::uint8_t in[MEET_MAX_PACKET + 1];
    std::uint8_t out[MEET_MAX_PACKET];
    while (!stopSignal) {
        if (childChanged) {
            childChanged = 0;
            int status = 0;
            if (relay > 0 && waitpid(relay, &status, WNOHANG) == relay) {
                std::fprintf(stderr, "ferrovox-meet: the relay (%s) %s; stopping\n",
                             o.turnserver.c_str(), describeStatus(status).c_str());
                relay = -1;
                exitCode = EXIT_FAILED;
                break;
            }
        }
        // With TCP connections open, their idle limits are looked at a few
        // times a second.
        epoll_event events[64];
        const int ready = epoll_wait(epoll, events, 64, streams.open() > 0 ? 250 : -1);
        if (ready < 0 && errno != EINTR)
            break;
        const MeetTime now = clockNow();
        const std::uint64_t nowMs = clockMs();
        for (int i = 0; i < ready; ++i) {
            const std::uint64_t tag = events[i].data.u64;
            if (tag == TAG_WAKE) {
                char drain[64];
                while (read(wakePipe[0], drain, sizeof drain) > 0) {
                }
            } else if (tag == TAG_LISTENER) {
                streams.accept(nowMs);
            } else if (tag >= STREAM_TAGS) {
                streams.ready(tag, events[i].events, now, nowMs);
            } else {
                const int socket = sockets[tag == TAG_CREATE ? 0 : 1];
                // A bounded batch per socket and wake-up, so neither starves the other.
                for (int k = 0; k < 256; ++k) {
                    sockaddr_storage from{};
                    socklen_t fromLength = sizeof from;
                    const ssize_t n = recvfrom(socket, in, sizeof in, 0,
                                               reinterpret_cast<sockaddr*>(&from), &fromLength);
                    if (n < 0)
                        break;
                    const std::size_t size = static_cast<std::size_t>(n);
                    if (size > MEET_MAX_PACKET)
                        continue; // larger than any request: junk
                    const std::size_t answer =
                        service.handle(in, size, meetAddressOf(from), now, out);
                    if (answer > 0)
                        sendto(socket, out, answer, 0, reinterpret_cast<sockaddr*>(&from),
                               fromLength);
                }
            }
        }
        if (nowMs >= nextExpiry) {
            streams.expire(nowMs);
            nextExpiry = nowMs + 250;
        }
    }
    if (stopSignal)
        std::printf("ferrovox-meet: stopping (%s)\n", strsignal(stopSignal));
    const MeetCounts& c = service.counts();
    std::printf(
        "ferrovox-meet: %llu rooms created, %llu joined, %llu rooms taken back from "
        "an earlier run, %llu made way for newcomers, %llu refused, %llu ignored, %llu relay "
        "logins renewed\n",
        static_cast<unsigned long long>(c.created), static_cast<unsigned long long>(c.joined),
        static_cast<unsigned long long>(c.recovered), static_cast<unsigned long long>(c.evicted),
        static_cast<unsigned long long>(c.refused), static_cast<unsigned long long>(c.ignored),
        static_cast<unsigned long long>(c.renewed));
    if (!o.noTcp) {
        const MeetStreamCounts& t = streams.counts();
        std::printf("ferrovox-meet: over TCP: %llu connections, %llu refused (all taken), %llu "
                    "refused (their network's share), %llu closed idle, %llu closed unreadable\n",
                    static_cast<unsigned long long>(t.accepted),
                    static_cast<unsigned long long>(t.refusedFull),
                    static_cast<unsigned long long>(t.refusedNetwork),
                    static_cast<unsigned long long>(t.closedIdle),
                    static_cast<unsigned long long>(t.closedBroken));
    }
    std::fflush(stdout);
    stopRelay(relay);
    return exitCode;
}
