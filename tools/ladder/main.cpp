// ferrovox-ladder: the ladder service. Players go online with their key,
// queue for a quick match and are paired by rating; the pair meets through
// the meeting service (ferrovox-meet) on an arena drawn by the ladder; each
// game then sends its signed recording, which the ladder plays back with the
// game's own runner before any rating moves. Live matches may be watched,
// their confirmed updates relayed a couple of seconds behind. The web pages
// (LadderWeb) only read. See ferrovox-ladder(6) and docs/network.md.
#include "LadderStore.h"
#include "LadderWeb.h"
#include "Verifier.h"

#include "arena/Arena.h"
#include "config/Constants.h"
#include "config/TuningCodec.h"
#include "core/AtomicFile.h"
#include "core/Files.h"
#include "core/GamePaths.h"
#include "core/Random.h"
#include "ladder/Glicko2.h"
#include "ladder/LadderProtocol.h"
#include "ladder/QuickMatch.h"
#include "ladder/Verdict.h"
#include "replay/LiveReplay.h"
#include "replay/Replay.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sodium.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// Set by onSignal and read at the head of each turn of Ladder::run, whose poll waits 50 ms at
// most, so a signal is noticed soon whichever thread received it.
std::atomic<bool> stopping{false};

// The most updates a match's stream or feed holds (far beyond any tuning's
// match and run-out).
constexpr std::size_t MAX_MATCH_UPDATES = 1u << 20;
// Requests about its own match one connection may send a minute (a game sends
// about one a second, two while it also feeds spectators).
constexpr int MATCH_REQUESTS_PER_MINUTE = 600;

// Only the flag is set, since a handler may interrupt any code; the shutdown itself runs in
// Ladder::run after its loop.
void onSignal(int) {
    stopping = true;
}

// For deadlines, rate windows and feed delays, as this clock does not go back when the system time
// is set. unixNow gives calendar time, which is what the store keeps.
std::uint64_t steadyMs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}
std::int64_t unixNow() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

// parse writes over these defaults, and main fills the empty sim and arenas afterwards. Ladder
// keeps a reference to the object, so it has to outlive the Ladder.
struct Options {
    std::string listenHost = "0.0.0.0";
    int listenPort = DEFAULT_LADDER_PORT;
    std::string httpHost;
    int httpPort = 0;
    std::string database = "ladder.sqlite";
    std::string recordings = "recordings";
    std::string arenas; // default: the game's maps/
    std::string sim;    // default: ferrovox-sim beside this program
    std::string meet;   // HOST:PORT of the meeting service the pairs meet at
    std::string tuning; // the rated tuning (default: the game's defaults)
    int workers = 2;
    int verifySeconds = 20;
    int reportWait = 60;      // seconds the other side has to report after the first
    int matchLifetime = 1800; // seconds a paired match may go unreported
    int keepDays = 365;       // recordings of decided matches kept this long
    int feedDelayMs = 2000;
    int watchersPerMatch = 32;
    // A game's own traffic about the match it plays is not counted here (see
    // Ladder::ownMatchTraffic); a household behind one address may still hold
    // several games and spectators.
    int requestsPerMinute = 1200;
    int ipv4NetworkBits = 24; // the prefix by which IPv4 addresses count as one network
    // Counted per network as networkOf names it, not per single address: at 24 bits the 256
    // addresses of a /24 share these 16.
    int connectionsPerAddress = 16;
    int maxConnections = 4096;
    bool clips = true;
    double widenPerSecond = 25.0;
    std::string backupTo;
    bool listHeld = false;
};

const char* USAGE =
    "usage: ferrovox-ladder [options]\n"
    "  --listen ADDRESS:PORT   where games connect (default 0.0.0.0:27600)\n"
    "  --http ADDRESS:PORT     serve the leaderboard's pages and JSON there (read-only)\n"
    "  --database WHERE        a SQLite file (default ladder.sqlite) or postgresql://...\n"
    "  --recordings DIR        where recordings and clips are kept (default recordings)\n"
    "  --keep-days N           days the recordings of decided matches are kept (default 365;\n"
    "                          held ones stay until the operator removes them)\n"
    "  --meet HOST:PORT        the meeting service the pairs meet at (required)\n"
    "  --arenas DIR            the arenas drawn for matches (default: the game's maps/)\n"
    "  --sim PROGRAM           the runner that plays recordings back (default: ferrovox-sim\n"
    "                          beside this program)\n"
    "  --tuning FILE           the tuning rated matches are played with (default: the game's)\n"
    "  --workers N             playbacks at once (default 2)\n"
    "  --verify-seconds N      a playback's time bound (default 20)\n"
    "  --report-wait N         seconds the other side has to send its recording (default 60)\n"
    "  --match-lifetime N      seconds a paired match may go unreported (default 1800)\n"
    "  --feed-delay MS         how far behind spectators watch (default 2000)\n"
    "  --watchers-per-match N  spectators of one match at most (default 32)\n"
    "  --requests-per-minute N requests from one network (IPv4 /24, IPv6 /64) (default 1200;\n"
    "                          a game's reports of the match it plays are not counted)\n"
    "  --ipv4-network-bits N   the IPv4 prefix counted as one network (default 24; 32 counts\n"
    "                          each address alone)\n"
    "  --connections-per-address N  open connections from one network (default 16)\n"
    "  --widen N               rating points the quick match window widens a second (default 25)\n"
    "  --no-clips              draw no GIF clips of the matches\n"
    "  --backup FILE           copy the SQLite database to FILE while in use, then exit\n"
    "  --held                  list the matches held for the operator (the latest 100) with\n"
    "                          their reasons and recordings, then exit\n";

// Takes text only when nothing follows the number and it lies in min to max: "12x", an empty text
// and a value too large for long are refused and leave out as it was.
bool number(const char* text, long min, long max, long& out) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old error would otherwise refuse
    // a good number.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno || end == text || *end || v < min || v > max)
        return false;
    out = v;
    return true;
}

// Splits at the last colon, so the colons of an IPv6 host stay with it: "[::1]:27600" gives host
// "::1" and port 27600. A text without a colon, with an empty host or with a port outside 1 to
// 65535 is refused.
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

// Options without a value are dealt with first; any other takes the next argument, whatever it
// looks like. False makes main exit with status 2, so fields half set by a bad command line are
// not used.
bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::fputs(USAGE, stdout);
            std::exit(0);
        }
        if (a == "--no-clips") {
            o.clips = false;
            continue;
        }
        if (a == "--held") {
            o.listHeld = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "ferrovox-ladder: %s needs a value\n", a.c_str());
            return false;
        }
        const char* v = argv[++i];
        long n = 0;
        bool ok = true;
        auto count = [&](int& field, long min, long max) {
            ok = number(v, min, max, n);
            field = static_cast<int>(n);
        };
        if (a == "--listen")
            ok = splitHostPort(v, o.listenHost, o.listenPort);
        else if (a == "--http")
            ok = splitHostPort(v, o.httpHost, o.httpPort);
        else if (a == "--database")
            o.database = v;
        else if (a == "--recordings")
            o.recordings = v;
        else if (a == "--keep-days")
            count(o.keepDays, 1, 100000);
        else if (a == "--meet")
            o.meet = v;
        else if (a == "--arenas")
            o.arenas = v;
        else if (a == "--sim")
            o.sim = v;
        else if (a == "--tuning")
            o.tuning = v;
        else if (a == "--workers")
            count(o.workers, 1, 256);
        else if (a == "--verify-seconds")
            count(o.verifySeconds, 1, 3600);
        else if (a == "--report-wait")
            count(o.reportWait, 1, 86400);
        else if (a == "--match-lifetime")
            count(o.matchLifetime, 10, 7 * 86400);
        else if (a == "--feed-delay")
            count(o.feedDelayMs, 0, 60000);
        else if (a == "--watchers-per-match")
            count(o.watchersPerMatch, 0, 10000);
        else if (a == "--requests-per-minute")
            count(o.requestsPerMinute, 1, 100000000);
        else if (a == "--ipv4-network-bits")
            count(o.ipv4NetworkBits, 8, 32);
        else if (a == "--connections-per-address")
            count(o.connectionsPerAddress, 1, 100000);
        else if (a == "--widen") {
            ok = number(v, 0, 100000, n);
            o.widenPerSecond = static_cast<double>(n);
        } else if (a == "--backup")
            o.backupTo = v;
        else {
            std::fprintf(stderr, "ferrovox-ladder: unknown option %s\n%s", a.c_str(), USAGE);
            return false;
        }
        if (!ok) {
            std::fprintf(stderr, "ferrovox-ladder: bad value for %s: %s\n", a.c_str(), v);
            return false;
        }
    }
    return true;
}

std::string executableFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink writes no final zero byte, hence the one byte held back above. Without a path the
    // current folder stands in.
    if (n <= 0)
        return ".";
    path[n] = '\0';
    return parentFolder(path);
}

// A random match id of 12 characters from the room code alphabet.
std::string newMatchId() {
    static const char ALPHABET[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    std::string id(12, '2');
    for (char& c : id)
        c = ALPHABET[randombytes_uniform(32)];
    return id;
}

// The network a connection comes from: IPv4 /ipv4Bits (24 unless the
// operator says otherwise), IPv6 /64.
std::string networkOf(const sockaddr_storage& a, int ipv4Bits) {
    char text[64];
    if (a.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
        // For 24 bits the shift gives 0x000000FF and the inversion 0xFFFFFF00, which sets the last
        // of the four numbers to 0. 32 is handled apart because shifting a 32-bit value by 32 is
        // undefined.
        const std::uint32_t mask = ipv4Bits >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> ipv4Bits);
        const std::uint32_t net = ntohl(v4->sin_addr.s_addr) & mask;
        std::snprintf(text, sizeof text, "%u.%u.%u.%u/%d", net >> 24, (net >> 16) & 255,
                      (net >> 8) & 255, net & 255, ipv4Bits);
        return text;
    }
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
    std::string out = "v6:";
    // The first 8 of the 16 bytes are the /64, written as 16 hex digits, so all addresses of that
    // prefix share one key.
    for (int i = 0; i < 8; ++i) {
        std::snprintf(text, sizeof text, "%02x", v6->sin6_addr.s6_addr[i]);
        out += text;
    }
    return out;
}

// Requests counted in windows of a minute.
struct MinuteCount {
    int requests = 0;
    std::uint64_t windowStart = 0;
    // A fixed window: the first request 60000 ms or more after its start opens a new one. With
    // perMinute 600 the 600th request passes and the 601st does not; refused requests are counted
    // as well.
    bool take(std::uint64_t nowMs, int perMinute) {
        if (nowMs - windowStart >= 60000) {
            windowStart = nowMs;
            requests = 0;
        }
        return ++requests <= perMinute;
    }
};

// Requests and connections per network, in a table of bounded size.
class NetworkLimits {
  public:
    NetworkLimits(int perMinute, int connections)
        : perMinute_(perMinute), connections_(connections) {}
    // Takes a place that disconnect gives back. A refusal takes none, so disconnect must follow
    // only a true answer, or another connection's place would be freed.
    bool connect(const std::string& net) {
        Entry& e = entry(net);
        if (e.open >= connections_)
            return false;
        ++e.open;
        return true;
    }
    void disconnect(const std::string& net) {
        auto it = table_.find(net);
        if (it != table_.end() && it->second.open > 0)
            --it->second.open;
    }
    bool request(const std::string& net, std::uint64_t nowMs) {
        return entry(net).requests.take(nowMs, perMinute_);
    }
    // An entry goes only when no connection is open and its minute has passed; dropped sooner, the
    // network would start with a fresh count.
    void forgetIdle(std::uint64_t nowMs) {
        for (auto it = table_.begin(); it != table_.end();)
            it = it->second.open == 0 && nowMs - it->second.requests.windowStart >= 60000
                     ? table_.erase(it)
                     : std::next(it);
    }

  private:
    struct Entry {
        int open = 0;
        MinuteCount requests;
    };
    Entry& entry(const std::string& net) { return table_[net]; }
    int perMinute_, connections_;
    std::unordered_map<std::string, Entry> table_;
};

// One connection and what the ladder knows of its player or spectator. It lives in conns_, where
// matches and feeds refer to it by id, and belongs to the thread in Ladder::run.
struct Conn {
    std::uint64_t id = 0;
    int fd = -1;
    std::string network;
    LadderFramer in;
    std::vector<std::uint8_t> out;
    std::uint8_t challenge[LADDER_CHALLENGE_SIZE];
    // The number the next request must carry, from 1 up; a repeated or skipped number ends the
    // connection.
    std::uint32_t nextSequence = 1;
    bool keyed = false;
    std::uint8_t key[LADDER_PUBLIC_KEY_SIZE] = {};
    std::string keyHex;
    std::string name; // once HELLO bound it
    Glicko2Rating rating;
    // Set by pairWaiting and cleared by decide. It may name a match that is not in matches_, so
    // readers look it up there first.
    std::string matchId;  // the rated match it plays
    std::string watching; // the feed it watches
    // How many of the feed's updates were sent, which is also the index of the next one.
    std::int64_t watchSent = 0;
    bool watchStarted = false, watchEnded = false;
    bool closing = false;
    MinuteCount matchTraffic; // its own match's streams, bounded here, not per network
};

// A live match's confirmed updates, sent by its host, for spectators.
struct Feed {
    std::string code;
    std::string matchId; // of a rated match, or ""
    // The connection that may add to the feed and end it; when it goes away, pumpFeeds ends the
    // feed for the spectators.
    std::uint64_t hostConn = 0;
    std::uint64_t startMs = 0;
    // Empty while watch has made the feed ahead of the host's start; the lists of live matches
    // then leave it out.
    std::vector<std::uint8_t> start; // the match's start (FEED_START's blob)
    std::string names[2], arena;
    std::int32_t ratings[2] = {0, 0};
    std::vector<std::uint16_t> controls;
    // With (30, 1000) and (60, 2000) and a delay of 2000 ms, spectators may have 30 updates at
    // 3500 ms and 60 from 4000 ms on.
    std::vector<std::pair<std::size_t, std::uint64_t>> arrivals; // (updates known, when)
    // Empty while the match runs, so an end must hold at least one byte: feedEnd and pumpFeeds put
    // in a single 0 where they have none.
    std::vector<std::uint8_t> over;
    std::uint64_t overMs = 0;
    std::vector<std::uint64_t> watchers;
};

// In each pair of fields index 0 is green, the host, and 1 is red. A match stays in matches_ from
// its pairing until decideDue has a verdict.
struct LiveMatch {
    std::string id;
    std::string names[2];
    std::string keys[2];
    // The room and the feed are tied to these connections. Recordings and controls go by key and
    // name instead, so a player who connects again can still report.
    std::uint64_t conns[2] = {0, 0};
    Glicko2Rating before[2];
    std::string arena;
    Arena cells;
    std::uint64_t createdMs = 0;
    std::string roomCode;
    RecordingReport reports[2];
    std::vector<std::uint8_t> sent[2]; // each tank's controls as its own side streamed them
    // True while the side's recording is with the workers; decideDue leaves the match alone
    // meanwhile.
    bool verifying[2] = {false, false};
    std::string recordings[2]; // hashes
    std::uint64_t firstReportMs = 0;
};

// Carries jobs from the network thread to the workers and results back. One mutex guards both
// queues and done_.
class WorkQueue {
  public:
    void push(VerifyJob job) {
        {
            std::lock_guard<std::mutex> lock(m_);
            jobs_.push_back(std::move(job));
        }
        cv_.notify_one();
    }
    // Blocks until there is a job or the queue is closed. False comes only when it is closed and
    // empty, so jobs pushed before close() are still done.
    bool pop(VerifyJob& job) {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return !jobs_.empty() || done_; });
        if (jobs_.empty())
            return false;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        return true;
    }
    void finish(VerifyResult r) {
        std::lock_guard<std::mutex> lock(m_);
        results_.push_back(std::move(r));
    }
    // Takes all results so far in one go and empties the queue, so each is handed out once and the
    // lock is held briefly.
    std::vector<VerifyResult> results() {
        std::lock_guard<std::mutex> lock(m_);
        std::vector<VerifyResult> out(std::make_move_iterator(results_.begin()),
                                      std::make_move_iterator(results_.end()));
        results_.clear();
        return out;
    }
    void close() {
        {
            std::lock_guard<std::mutex> lock(m_);
            done_ = true;
        }
        cv_.notify_all();
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<VerifyJob> jobs_;
    std::deque<VerifyResult> results_;
    bool done_ = false;
};

// The service's state and its event loop. Connections, matches and feeds are touched by the thread
// in run alone and need no lock; the workers reach only work_ and the writing end of wake_.
class Ladder {
  public:
    Ladder(const Options& o, LadderStore& store, LiveBoard& board)
        : o_(o), store_(store), board_(board),
          limits_(o.requestsPerMinute, o.connectionsPerAddress),
          queue_(QuickMatchSettings{100.0, o.widenPerSecond, 30000, 4096}) {}

    bool start(std::string* why);
    int run();

  private:
    void accept();
    void readFrom(Conn& c);
    void flush(Conn& c);
    void send(Conn& c, const LadderMessage& m);
    void sendTo(std::uint64_t id, const LadderMessage& m);
    void error(Conn& c, std::uint8_t reason, const std::string& text);
    void handle(Conn& c, const std::vector<std::uint8_t>& body);
    void closeConn(Conn& c);
    void hello(Conn& c, const LadderMessage& m);
    void queueUp(Conn& c);
    void room(Conn& c, const LadderMessage& m);
    void recording(Conn& c, const LadderMessage& m);
    void controls(Conn& c, const LadderMessage& m);
    int sideOf(const Conn& c, const LiveMatch& match) const;
    bool ownMatchTraffic(const Conn& c, const LadderMessage& m) const;
    bool admitted(Conn& c, const LadderMessage& m);
    void feedStart(Conn& c, const LadderMessage& m);
    void feedUpdates(Conn& c, const LadderMessage& m);
    bool appendFeed(Conn& c, Feed& f, const LadderMessage& m);
    void feedEnd(Conn& c, const LadderMessage& m);
    void watch(Conn& c, const LadderMessage& m);
    void pairWaiting(std::uint64_t now);
    void takeResults();
    void decideDue(std::uint64_t now);
    void decide(LiveMatch& m, const MatchVerdict& v);
    void pumpFeeds(std::uint64_t now);
    void publishBoard(std::uint64_t now);
    void expire(std::uint64_t now);
    // Null for an id that is gone or closing, so callers holding an old id send nothing to a
    // connection about to be removed.
    Conn* conn(std::uint64_t id) {
        auto it = conns_.find(id);
        return it == conns_.end() || it->second.closing ? nullptr : &it->second;
    }

    const Options& o_;
    LadderStore& store_;
    LiveBoard& board_;
    NetworkLimits limits_;
    QuickMatchQueue queue_;
    int listen_ = -1;
    // Workers write a byte to wake_[1] after each result, which ends the poll in run before its 50
    // ms are over.
    int wake_[2] = {-1, -1};
    // Ids are not used twice, so an old one does not reach a newer connection. They start at 1
    // because 0 stands for no connection in Feed and LiveMatch.
    std::uint64_t nextConn_ = 1;
    std::map<std::uint64_t, Conn> conns_;
    std::map<std::string, LiveMatch> matches_;
    std::map<std::string, Feed> feeds_;
    std::vector<std::pair<std::string, Arena>> arenas_;
    Constants tuning_;
    std::vector<std::uint8_t> tuningBytes_; // as PAIRED carries it
    WorkQueue work_;
    std::vector<std::thread> workers_;
    std::uint64_t lastBoard_ = 0, lastExpiry_ = 0;
    std::uint64_t verified_ = 0;
    std::uint64_t requests_ = 0, ownMatchRequests_ = 0, refused_ = 0;
};

// Loads all that pairing and verifying need, then opens the socket and starts the workers last, so
// a false return leaves no thread behind; a std::thread destroyed while joinable ends the program.
bool Ladder::start(std::string* why) {
    // The arenas drawn for matches: every arena of the folder with both
    // start cells, loaded as the runner loads them.
    for (const std::string& name : listFolder(o_.arenas.c_str(), ".txt")) {
        Arena a;
        resetGameRandom();
        if (a.loadArenaFile(joinPath(o_.arenas, name).c_str()) && a.hasStartCells())
            arenas_.emplace_back(name, a);
    }
    std::sort(arenas_.begin(), arenas_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // pairWaiting picks an index below the number of arenas, so there must be one at least.
    if (arenas_.empty()) {
        *why = "no arena to draw in " + o_.arenas;
        return false;
    }
    // Defaults first, the file's values over them, validation before the encoding: the bytes sent
    // to players and the tuning the verifier compares with then come from the same values.
    resetConstants(tuning_, nullptr);
    if (!o_.tuning.empty()) {
        std::FILE* in = openRegularFile(o_.tuning.c_str(), FileMode::Read);
        const bool ok = in && readConstants(in, tuning_, nullptr);
        if (in)
            std::fclose(in);
        if (!ok) {
            *why = "cannot read the tuning file " + o_.tuning;
            return false;
        }
    }
    validateConstants(tuning_);
    tuningBytes_.resize(tuningByteCount(TuningSet::Match));
    encodeTuning(tuning_, TuningSet::Match, tuningBytes_.data());
    if (mkdir(o_.recordings.c_str(), 0750) != 0 && errno != EEXIST) {
        *why = "cannot make the recordings folder " + o_.recordings + ": " + std::strerror(errno);
        return false;
    }
    addrinfo hints{}, *found = nullptr;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    const std::string port = std::to_string(o_.listenPort);
    if (getaddrinfo(o_.listenHost.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
        *why = "cannot read the address " + o_.listenHost;
        return false;
    }
    listen_ = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // Lets a restarted service bind its port while old connections on it still linger.
    const int one = 1;
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (listen_ < 0 || bind(listen_, found->ai_addr, found->ai_addrlen) != 0 ||
        ::listen(listen_, 256) != 0) {
        *why = "cannot listen at " + o_.listenHost + ":" + port + ": " + std::strerror(errno);
        freeaddrinfo(found);
        return false;
    }
    freeaddrinfo(found);
    // Neither end blocks: a worker is not held up by a full pipe, and the draining loop in run
    // stops once the pipe is empty.
    if (pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) {
        *why = "cannot make a pipe";
        return false;
    }
    for (int i = 0; i < o_.workers; ++i)
        workers_.emplace_back([this] {
            VerifyJob job;
            while (work_.pop(job)) {
                // The result goes in before the byte is written, so the woken loop finds it. A
                // write that fails on a full pipe loses nothing, as bytes wait there already.
                work_.finish(verifyRecording(job));
                const char b = 1;
                (void)!write(wake_[1], &b, 1);
            }
        });
    return true;
}

// One turn waits for sockets, accepts, reads and writes, then does what depends on time, and last
// removes closed connections. takeResults comes before decideDue, so a match whose last recording
// was just verified can be settled in the same turn. It returns only after a signal, with the
// workers joined.
int Ladder::run() {
    std::printf("ferrovox-ladder: listening at %s:%d (%s, %zu arenas, %d workers)\n",
                o_.listenHost.c_str(), o_.listenPort, store_.db().engine(), arenas_.size(),
                o_.workers);
    std::fflush(stdout);
    std::vector<pollfd> fds;
    std::vector<std::uint64_t> ids;
    while (!stopping) {
        fds.clear();
        ids.clear();
        fds.push_back({listen_, POLLIN, 0});
        fds.push_back({wake_[0], POLLIN, 0});
        for (auto& [id, c] : conns_) {
            // Asking for POLLOUT with nothing to send would make poll return at once nearly every
            // time.
            fds.push_back({c.fd, static_cast<short>(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0});
            ids.push_back(id);
        }
        // The bound keeps pairing, deadlines and feeds going when no socket stirs. After an
        // interrupted wait revents are still 0, so no socket is touched.
        poll(fds.data(), fds.size(), 50);
        if (fds[0].revents & POLLIN)
            accept();
        if (fds[1].revents & POLLIN) {
            char drain[256];
            while (read(wake_[0], drain, sizeof drain) > 0) {
            }
        }
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // Looked up anew, since serving an earlier connection may have closed this one. The
            // first two entries of fds are the listener and the pipe, so ids[i] goes with fds[i +
            // 2].
            Conn* c = conn(ids[i]);
            if (!c)
                continue;
            if (fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR))
                readFrom(*c);
            if (!c->closing && (fds[i + 2].revents & POLLOUT))
                flush(*c);
        }
        const std::uint64_t now = steadyMs();
        takeResults();
        pairWaiting(now);
        decideDue(now);
        pumpFeeds(now);
        publishBoard(now);
        expire(now);
        // The one place where a Conn is erased, after all the steps above, so references to
        // connections stay valid through the turn.
        for (auto it = conns_.begin(); it != conns_.end();) {
            if (it->second.closing) {
                close(it->second.fd);
                limits_.disconnect(it->second.network);
                it = conns_.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::printf("ferrovox-ladder: stopping (%llu requests, %llu of them games' own about their "
                "matches; %llu refused by a limit)\n",
                static_cast<unsigned long long>(requests_),
                static_cast<unsigned long long>(ownMatchRequests_),
                static_cast<unsigned long long>(refused_));
    // The workers finish the queued jobs first, so stopping may take as long as those playbacks
    // do.
    work_.close();
    for (std::thread& t : workers_)
        t.join();
    // Reports that came in while stopping are decided, none is lost.
    takeResults();
    return 0;
}

// Takes connections until none waits, greeting each with a random challenge that its signatures
// are checked against.
void Ladder::accept() {
    for (;;) {
        sockaddr_storage from{};
        socklen_t size = sizeof from;
        const int fd = accept4(listen_, reinterpret_cast<sockaddr*>(&from), &size,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        const std::string network = networkOf(from, o_.ipv4NetworkBits);
        // The total is tested first: connect counts the network's place as soon as it says yes,
        // and a connection turned away must not keep one.
        if (conns_.size() >= static_cast<std::size_t>(o_.maxConnections) ||
            !limits_.connect(network)) {
            close(fd);
            continue;
        }
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Conn& c = conns_[nextConn_];
        c.id = nextConn_++;
        c.fd = fd;
        c.network = network;
        randombytes_buf(c.challenge, sizeof c.challenge);
        LadderMessage welcome;
        welcome.type = LADDER_WELCOME;
        std::memcpy(welcome.challenge, c.challenge, sizeof c.challenge);
        send(c, welcome);
    }
}

void Ladder::readFrom(Conn& c) {
    std::uint8_t buffer[16384];
    for (;;) {
        const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            c.in.add(buffer, static_cast<std::size_t>(n));
            // The rest stays in the socket, and poll reports it again in the next turn, after the
            // frames held here were handled.
            if (c.in.buffered() > LADDER_MAX_FRAME + 4) // a frame at most, not a flood
                break;
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            closeConn(c);
            return;
        }
        break;
    }
    std::vector<std::uint8_t> body;
    // A handler may close the connection, and the frames after that are not handled.
    while (!c.closing && c.in.next(body))
        handle(c, body);
    if (c.in.broken())
        closeConn(c);
}

// Sends as much as the socket takes. On EAGAIN the rest stays in out, and run calls again when the
// socket is writable; errors other than EAGAIN and EINTR close the connection. MSG_NOSIGNAL turns
// a broken pipe into such an error instead of a signal.
void Ladder::flush(Conn& c) {
    while (!c.out.empty()) {
        const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n > 0) {
            c.out.erase(c.out.begin(), c.out.begin() + n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        closeConn(c);
        return;
    }
}

// Queues the frame and tries to send it at once. Nothing happens for a closing connection or a
// message that encodes to nothing. It may close c itself, on an error or when too much is waiting.
void Ladder::send(Conn& c, const LadderMessage& m) {
    const std::vector<std::uint8_t> frame = encodeLadder(m);
    if (frame.empty() || c.closing)
        return;
    // A reader that never reads is dropped rather than held in memory.
    if (c.out.size() > (4u << 20)) {
        closeConn(c);
        return;
    }
    c.out.insert(c.out.end(), frame.begin(), frame.end());
    flush(c);
}

void Ladder::sendTo(std::uint64_t id, const LadderMessage& m) {
    if (Conn* c = conn(id))
        send(*c, m);
}

// Tells the reason but leaves the connection open. Callers that also end it call closeConn
// afterwards, as send passes over a closing connection.
void Ladder::error(Conn& c, std::uint8_t reason, const std::string& text) {
    LadderMessage e;
    e.type = LADDER_ERROR;
    e.flag = reason;
    e.text = text.substr(0, LADDER_MAX_TEXT);
    send(c, e);
}

// Marks the connection and takes it out of the queue and its feed's watchers; run closes the
// socket later. A second call does nothing. Its match stays, so the player may still come back and
// report.
void Ladder::closeConn(Conn& c) {
    if (c.closing)
        return;
    c.closing = true;
    queue_.remove(c.id);
    if (!c.watching.empty()) {
        auto f = feeds_.find(c.watching);
        if (f != feeds_.end())
            f->second.watchers.erase(
                std::remove(f->second.watchers.begin(), f->second.watchers.end(), c.id),
                f->second.watchers.end());
    }
}

// Checks a request in order: readable, within the limits, numbered and signed as expected. Each
// failure is answered and ends the connection. The limit comes before the signature, the costlier
// check, so requests over it are turned away with little work.
void Ladder::handle(Conn& c, const std::vector<std::uint8_t>& body) {
    LadderMessage m;
    const LadderFault fault = decodeLadder(body.data(), body.size(), m);
    if (fault != LadderFault::None || !ladderIsRequest(m.type)) {
        error(c, fault == LadderFault::Version ? LADDER_ERR_VERSION : LADDER_ERR_MALFORMED,
              fault == LadderFault::Version
                  ? "this ladder speaks protocol version 1"
                  : std::string("unreadable request: ") + ladderFaultName(fault));
        closeConn(c);
        return;
    }
    if (!admitted(c, m)) {
        error(c, LADDER_ERR_RATE_LIMITED, "too many requests from your network: try again later");
        closeConn(c);
        return;
    }
    // The number must be exactly the next one, and the key the one of the first request. The
    // signature is checked against this connection's own challenge.
    if (m.sequence != c.nextSequence || (c.keyed && std::memcmp(m.publicKey, c.key, 32) != 0) ||
        !ladderSignatureValid(body.data(), m, c.challenge)) {
        error(c, LADDER_ERR_SIGNATURE, "the request is not signed as it should be");
        closeConn(c);
        return;
    }
    ++c.nextSequence;
    if (!c.keyed) {
        c.keyed = true;
        std::memcpy(c.key, m.publicKey, 32);
        c.keyHex = hexText(c.key, 32);
    }
    switch (m.type) {
    case LADDER_HELLO:
        return hello(c, m);
    case LADDER_QUEUE:
        return queueUp(c);
    case LADDER_CANCEL:
        queue_.remove(c.id);
        return;
    case LADDER_ROOM:
        return room(c, m);
    case LADDER_RECORDING:
        return recording(c, m);
    case LADDER_TOP: {
        LadderMessage t;
        t.type = LADDER_TOP_LIST;
        for (const PlayerRow& p : store_.top(10))
            t.top.push_back(LadderListEntry{p.name, ladderTenths(p.rating.rating),
                                            ladderTenths(p.rating.deviation),
                                            static_cast<std::uint32_t>(p.matches)});
        return send(c, t);
    }
    case LADDER_LIVE: {
        LadderMessage l;
        l.type = LADDER_LIVE_LIST;
        const std::uint64_t now = steadyMs();
        // Feeds that are over or still wait for their start are passed over; the list stops at
        // LADDER_MAX_LIST entries.
        for (const auto& [code, f] : feeds_) {
            if (l.live.size() >= LADDER_MAX_LIST)
                break;
            if (!f.over.empty() || f.start.empty())
                continue;
            l.live.push_back(LadderLiveEntry{code, f.names[0], f.names[1], f.ratings[0],
                                             f.ratings[1], f.arena,
                                             static_cast<std::uint32_t>((now - f.startMs) / 1000)});
        }
        return send(c, l);
    }
    case LADDER_CONTROLS:
        return controls(c, m);
    case LADDER_FEED_START:
        return feedStart(c, m);
    case LADDER_FEED:
        return feedUpdates(c, m);
    case LADDER_FEED_END:
        return feedEnd(c, m);
    case LADDER_WATCH:
        return watch(c, m);
    default:
        return;
    }
}

// Ties the connection to a name by way of the key that signed the request. It may be repeated with
// the same name, which brings the rating up to date; another name on the same connection is
// refused.
void Ladder::hello(Conn& c, const LadderMessage& m) {
    std::string why;
    if (!ladderNameValid(m.name, &why))
        return error(c, LADDER_ERR_NAME, "\"" + m.name + "\" cannot be used: " + why);
    if (!c.name.empty() && c.name != m.name)
        return error(c, LADDER_ERR_NAME, "this connection already plays as " + c.name);
    PlayerRow row;
    switch (store_.bindName(m.name, c.keyHex, unixNow(), row)) {
    case LadderStore::Bind::Taken:
        return error(c, LADDER_ERR_NAME_TAKEN,
                     "the name " + m.name +
                         " belongs to another player's key: choose another name, or play from "
                         "the computer that holds its key file");
    case LadderStore::Bind::Failed:
        std::fprintf(stderr, "ferrovox-ladder: cannot store a player: %s\n",
                     store_.error().c_str());
        return error(c, LADDER_ERR_FULL, "the ladder cannot store players just now");
    default:
        break;
    }
    c.name = row.name;
    c.rating = row.rating;
    LadderMessage a;
    a.type = LADDER_ACCOUNT;
    a.name = row.name;
    a.flag = ratingProvisional(row.matches) ? 1 : 0;
    a.rating = ladderTenths(row.rating.rating);
    a.deviation = ladderTenths(row.rating.deviation);
    // Sent in millionths and rounded: a volatility of 0.06 goes out as 60000.
    a.volatility = static_cast<std::uint32_t>(row.rating.volatility * 1e6 + 0.5);
    a.matches = static_cast<std::uint32_t>(row.matches);
    send(c, a);
}

// Needs a name and no live match. Asking again while waiting does not add the player a second time
// and is answered as before.
void Ladder::queueUp(Conn& c) {
    if (c.name.empty())
        return error(c, LADDER_ERR_NO_NAME, "say your name first");
    // The id alone does not block: it counts only while the match is still in matches_.
    if (!c.matchId.empty() && matches_.count(c.matchId))
        return error(c, LADDER_ERR_FULL, "finish your match first");
    // One name waits once, whatever its connections.
    for (auto& [id, other] : conns_)
        if (id != c.id && other.name == c.name && queue_.waiting(id))
            return error(c, LADDER_ERR_FULL, c.name + " already waits for a match");
    if (!queue_.waiting(c.id) && !queue_.add(c.id, c.rating.rating, steadyMs()))
        return error(c, LADDER_ERR_FULL, "the ladder has as many players waiting as it holds");
    LadderMessage q;
    q.type = LADDER_QUEUED;
    send(c, q);
}

void Ladder::pairWaiting(std::uint64_t now) {
    for (const QuickMatchPair& p : queue_.pair(now)) {
        Conn* a = conn(p.a);
        Conn* b = conn(p.b);
        if (!a || !b)
            continue;
        // Who hosts (green) and the arena: drawn, so neither side chooses.
        Conn* side[2] = {a, b};
        if (randombytes_uniform(2) == 1)
            std::swap(side[0], side[1]);
        const auto& arena =
            arenas_[randombytes_uniform(static_cast<std::uint32_t>(arenas_.size()))];
        LiveMatch m;
        m.id = newMatchId();
        m.arena = arena.first;
        m.cells = arena.second;
        m.createdMs = now;
        for (int s = 0; s < 2; ++s) {
            m.names[s] = side[s]->name;
            m.keys[s] = side[s]->keyHex;
            m.conns[s] = side[s]->id;
            m.before[s] = side[s]->rating;
            side[s]->matchId = m.id;
        }
        MatchRow row;
        row.id = m.id;
        row.green = m.names[0];
        row.red = m.names[1];
        row.arena = m.arena;
        row.created = unixNow();
        // Stored before anyone is told, so no game starts a match the store does not know.
        if (!store_.addMatch(row)) {
            std::fprintf(stderr, "ferrovox-ladder: cannot store a match: %s\n",
                         store_.error().c_str());
            continue;
        }
        for (int s = 0; s < 2; ++s) {
            LadderMessage pm;
            pm.type = LADDER_PAIRED;
            pm.matchId = m.id;
            pm.side = static_cast<std::uint8_t>(s);
            pm.arena = m.arena;
            pm.address = o_.meet;
            pm.name = m.names[1 - s];
            pm.rating = ladderTenths(m.before[1 - s].rating);
            pm.deviation = ladderTenths(m.before[1 - s].deviation);
            pm.blob = tuningBytes_;
            send(*side[s], pm);
        }
        std::printf("ferrovox-ladder: match %s: %s (%.1f) hosts %s (%.1f) on %s\n", m.id.c_str(),
                    m.names[0].c_str(), m.before[0].rating, m.names[1].c_str(), m.before[1].rating,
                    m.arena.c_str());
        std::fflush(stdout);
        matches_.emplace(m.id, std::move(m));
    }
}

// Only the connection that hosts may name the room. The code goes on to the other player, and
// watch accepts it from then on as the match's feed code.
void Ladder::room(Conn& c, const LadderMessage& m) {
    auto it = matches_.find(m.matchId);
    if (it == matches_.end() || it->second.conns[0] != c.id)
        return error(c, LADDER_ERR_UNKNOWN_MATCH, "no such match of yours");
    it->second.roomCode = m.code;
    LadderMessage r;
    r.type = LADDER_ROOM_CODE;
    r.matchId = m.matchId;
    r.code = m.code;
    sendTo(it->second.conns[1], r);
}

// Accepts one recording a side, keeps the file and hands a copy of all the verifier needs to the
// workers, so they do not touch the match. The answer says received, not verified.
void Ladder::recording(Conn& c, const LadderMessage& m) {
    auto it = matches_.find(m.matchId);
    if (it == matches_.end())
        return error(c, LADDER_ERR_UNKNOWN_MATCH, "no such match waits for a recording");
    LiveMatch& match = it->second;
    const int side = sideOf(c, match);
    if (side < 0 || match.reports[side].received || match.verifying[side])
        return error(c, LADDER_ERR_UNKNOWN_MATCH,
                     "no recording of yours is awaited for this match");
    if (m.flag >= LADDER_ENDING_COUNT || m.flag == LADDER_ENDED_NO_PATH || m.blob.empty()) {
        // The two games never met: nothing to prove.
        match.reports[side].received = false;
        // Answered, but no job is queued and firstReportMs is not touched, so the other side's
        // waiting time does not start here.
        LadderMessage r;
        r.type = LADDER_RECEIVED;
        r.matchId = m.matchId;
        return send(c, r);
    }
    // Kept as a file named by its hash.
    const std::string hash = sha256Hex(m.blob.data(), m.blob.size());
    const std::string path = joinPath(o_.recordings, hash + ".fvr");
    std::string bytes(m.blob.begin(), m.blob.end());
    // The same bytes give the same name, so a recording sent by both sides is kept once and not
    // written again.
    if (access(path.c_str(), F_OK) != 0 && !writeFileAtomically(path, bytes)) {
        std::fprintf(stderr, "ferrovox-ladder: cannot keep %s\n", path.c_str());
        return error(c, LADDER_ERR_FULL, "the ladder cannot keep recordings just now");
    }
    match.recordings[side] = hash;
    match.verifying[side] = true;
    if (match.firstReportMs == 0)
        match.firstReportMs = steadyMs();
    VerifyJob job;
    job.matchId = match.id;
    job.side = side;
    job.path = path;
    job.names[0] = match.names[0];
    job.names[1] = match.names[1];
    job.arena = match.cells;
    job.tuning = tuning_;
    job.ending = m.flag;
    job.sim = o_.sim;
    job.seconds = o_.verifySeconds;
    if (o_.clips)
        job.clip = joinPath(o_.recordings, hash + ".gif");
    work_.push(std::move(job));
    LadderMessage r;
    r.type = LADDER_RECEIVED;
    r.matchId = m.matchId;
    send(c, r);
}

// Files each finished verification under its side, which lets decideDue look at the match again. A
// result whose match is gone is dropped.
void Ladder::takeResults() {
    for (VerifyResult& r : work_.results()) {
        ++verified_;
        auto it = matches_.find(r.matchId);
        if (it == matches_.end())
            continue;
        it->second.verifying[r.side] = false;
        it->second.reports[r.side] = std::move(r.report);
        std::printf("ferrovox-ladder: match %s: %s's recording %s%s%s (%.3f s)\n",
                    r.matchId.c_str(), it->second.names[r.side].c_str(),
                    it->second.reports[r.side].verified ? "verified" : "refused: ",
                    it->second.reports[r.side].verified ? "" : "",
                    it->second.reports[r.side].why.c_str(), r.cpuSeconds);
        std::fflush(stdout);
    }
}

// A recording still with the workers holds a match back even past its deadline; otherwise
// decideMatch gives the verdict, told whether the time for waiting is over.
void Ladder::decideDue(std::uint64_t now) {
    std::vector<std::string> done;
    for (auto& [id, m] : matches_) {
        if (m.verifying[0] || m.verifying[1])
            continue;
        // With the defaults, 60 s after the first recording was accepted or 1800 s after the
        // pairing, whichever comes first.
        const bool deadline = (m.firstReportMs != 0 &&
                               now - m.firstReportMs >= std::uint64_t(o_.reportWait) * 1000) ||
                              now - m.createdMs >= std::uint64_t(o_.matchLifetime) * 1000;
        const MatchVerdict v = decideMatch(m.reports, m.sent, deadline);
        if (v.kind == MatchVerdict::Kind::Pending)
            continue;
        decide(m, v);
        done.push_back(id);
    }
    // Erased after the loop, as erasing an entry inside it would break the iteration over the map.
    for (const std::string& id : done)
        matches_.erase(id);
}

// Writes the verdict to the store, moves the ratings if the match is rated, and tells the players
// that are connected. The caller removes the match.
void Ladder::decide(LiveMatch& m, const MatchVerdict& v) {
    MatchRow row;
    store_.match(m.id, row);
    row.decided = unixNow();
    row.reason = v.reason;
    row.greenRecording = m.recordings[0];
    row.redRecording = m.recordings[1];
    // Of two verified recordings the one with more updates is kept, green's when equal: with 900
    // and 1000 updates red's is chosen. With only one verified it is that one; with none, green's
    // entry.
    const int kept = m.reports[0].verified && m.reports[0].updates >= m.reports[1].updates ? 0
                     : m.reports[1].verified                                               ? 1
                                                                                           : 0;
    row.recording = m.recordings[kept];
    row.updates = m.reports[kept].updates;
    PlayerRow players[2];
    // Read now rather than taken from the pairing, as the stored ratings may have moved since.
    bool havePlayers =
        store_.player(m.names[0], players[0]) && store_.player(m.names[1], players[1]);
    std::uint8_t outcome = LADDER_RATED_NOTHING;
    // If either player cannot be read, a match to be rated falls through to "nothing" and no
    // rating moves.
    if (v.kind == MatchVerdict::Kind::Rated && havePlayers) {
        row.state = "rated";
        row.winner = v.winner;
        // Both old ratings are copied first: the loop overwrites players[0], and the second player
        // must be rated against the first one's old rating.
        const Glicko2Rating before[2] = {players[0].rating, players[1].rating};
        for (int s = 0; s < 2; ++s) {
            // 1 for a win, 0 for a loss, 0.5 each when winner is negative, a draw.
            const double score = v.winner < 0 ? 0.5 : (v.winner == s ? 1.0 : 0.0);
            const Glicko2Game game{before[1 - s], score};
            players[s].rating = glicko2Update(before[s], &game, 1);
            ++players[s].matches;
            if (v.winner < 0)
                ++players[s].draws;
            else if (v.winner == s)
                ++players[s].wins;
            else
                ++players[s].losses;
        }
        row.greenBefore = before[0].rating;
        row.redBefore = before[1].rating;
        row.greenAfter = players[0].rating.rating;
        row.redAfter = players[1].rating.rating;
        outcome = LADDER_RATED_CHANGE;
    } else if (v.kind == MatchVerdict::Kind::Held) {
        row.state = "held";
        outcome = LADDER_RATED_HELD;
    } else {
        row.state = "nothing";
    }
    const bool rated = outcome == LADDER_RATED_CHANGE;
    // Players are passed only for a rated match; otherwise no player row goes to the store.
    if (!store_.decide(row, rated ? &players[0] : nullptr, rated ? &players[1] : nullptr))
        std::fprintf(stderr, "ferrovox-ladder: cannot store the verdict of %s: %s\n", m.id.c_str(),
                     store_.error().c_str());
    std::printf("ferrovox-ladder: match %s: %s (%s)\n", m.id.c_str(), row.state.c_str(),
                v.reason.c_str());
    std::fflush(stdout);
    for (int s = 0; s < 2; ++s) {
        LadderMessage r;
        r.type = LADDER_RATED;
        r.matchId = m.id;
        r.flag = outcome;
        r.text = v.reason.substr(0, LADDER_MAX_TEXT);
        r.rating = ladderTenths(havePlayers && rated ? (s == 0 ? row.greenBefore : row.redBefore)
                                                     : m.before[s].rating);
        r.deviation = ladderTenths(m.before[s].deviation);
        const Glicko2Rating& after = rated ? players[s].rating : m.before[s];
        r.newRating = ladderTenths(after.rating);
        r.newDeviation = ladderTenths(after.deviation);
        // The new rating goes to every open connection of the player, so that the next queueing
        // uses it; the message goes only where the connection is still tied to this match.
        for (auto& [id, c] : conns_)
            if (!c.closing && c.name == m.names[s] && c.keyHex == m.keys[s]) {
                if (rated)
                    c.rating = players[s].rating;
                if (c.matchId == m.id) {
                    c.matchId.clear();
                    send(c, r);
                }
            }
    }
}

// Goes by key and name, not by connection, so a player who came back after a break is recognised
// again once HELLO is done. -1 means neither side.
int Ladder::sideOf(const Conn& c, const LiveMatch& match) const {
    for (int s = 0; s < 2; ++s)
        if (match.keys[s] == c.keyHex && match.names[s] == c.name)
            return s;
    return -1;
}

// A game's requests about the match it plays itself: its room, its stream of
// controls, its recording, its match's feed. Its network's limit does not
// count them (a report refused would be a match lost); each connection's own
// bound does, far above the request a second a game sends.
bool Ladder::ownMatchTraffic(const Conn& c, const LadderMessage& m) const {
    if (!c.keyed)
        return false;
    switch (m.type) {
    case LADDER_ROOM:
    case LADDER_CONTROLS:
    case LADDER_RECORDING: {
        auto it = matches_.find(m.matchId);
        return it != matches_.end() && sideOf(c, it->second) >= 0;
    }
    case LADDER_FEED_START: {
        auto it = matches_.find(c.matchId);
        return it != matches_.end() && it->second.conns[0] == c.id;
    }
    case LADDER_FEED:
    case LADDER_FEED_END: {
        auto it = feeds_.find(m.code);
        return it != feeds_.end() && it->second.hostConn == c.id;
    }
    default:
        return false;
    }
}

bool Ladder::admitted(Conn& c, const LadderMessage& m) {
    const std::uint64_t now = steadyMs();
    ++requests_;
    bool ok;
    // A request is counted in one place at most: against the network, or against the connection's
    // own allowance for its match.
    if (!ownMatchTraffic(c, m)) {
        ok = limits_.request(c.network, now);
    } else {
        ++ownMatchRequests_;
        // One recording per side and match, refused again by recording() itself.
        ok = m.type == LADDER_RECORDING || c.matchTraffic.take(now, MATCH_REQUESTS_PER_MINUTE);
    }
    refused_ += ok ? 0 : 1;
    return ok;
}

// Adds to the record of what the side's own tank did, update by update. decideMatch later gets
// both sides' streams beside their reports.
void Ladder::controls(Conn& c, const LadderMessage& m) {
    auto it = matches_.find(m.matchId);
    const int side = it == matches_.end() ? -1 : sideOf(c, it->second);
    if (side < 0)
        return error(c, LADDER_ERR_UNKNOWN_MATCH, "no such match of yours");
    LiveMatch& match = it->second;
    // Only what the sender's own tank did counts as proof; its view of the
    // other tank is what the other side's own stream is checked against.
    std::vector<std::uint8_t>& sent = match.sent[side];
    // A gap is refused, as the position in sent is the update's number. Equal is the plain case,
    // smaller means a repeat.
    if (m.first > static_cast<std::int64_t>(sent.size()))
        return error(c, LADDER_ERR_MALFORMED, "the controls skipped updates");
    // With 100 updates known, first = 90 and 20 controls, skip is 10: entries 0 to 9 are repeats,
    // and 10 to 19 bring the total to 110.
    const std::size_t skip = sent.size() - static_cast<std::size_t>(m.first);
    for (std::size_t i = skip; i < m.controls.size() && sent.size() < MAX_MATCH_UPDATES; ++i)
        sent.push_back(tankControlsOf(m.controls[i], side));
    // The host's stream is also its match's feed to spectators.
    if (side == 0 && !match.roomCode.empty()) {
        auto f = feeds_.find(match.roomCode);
        if (f != feeds_.end() && f->second.hostConn == c.id && f->second.over.empty() &&
            !f->second.start.empty()) {
            LadderMessage feed = m;
            feed.code = match.roomCode;
            appendFeed(c, f->second, feed);
        }
    }
}

// Opens or replaces the feed for a code. The start is parsed first, so spectators are sent only
// one that can be read, and its names and arena fill the lists.
void Ladder::feedStart(Conn& c, const LadderMessage& m) {
    if (m.code.empty() || m.blob.size() < 4)
        return error(c, LADDER_ERR_MALFORMED, "a feed needs its code and the match's start");
    // A code in use may be taken again by its own host, or by anyone once that host's connection
    // is gone.
    auto existing = feeds_.find(m.code);
    if (existing != feeds_.end() && existing->second.hostConn != c.id &&
        conn(existing->second.hostConn))
        return error(c, LADDER_ERR_NOT_WATCHABLE, "another game feeds that code");
    LiveReplay live;
    if (!live.start(m.blob))
        return error(c, LADDER_ERR_MALFORMED, "the match's start cannot be read");
    const Replay& start = live.replay();
    Feed f;
    f.code = m.code;
    f.hostConn = c.id;
    f.startMs = steadyMs();
    f.start = m.blob;
    f.names[0] = start.players[0].name.substr(0, LADDER_MAX_NAME);
    f.names[1] = start.players[1].name.substr(0, LADDER_MAX_NAME);
    f.arena = start.arenaName.substr(0, LADDER_MAX_ARENA);
    if (!c.matchId.empty()) {
        auto it = matches_.find(c.matchId);
        if (it != matches_.end()) {
            f.matchId = c.matchId;
            f.ratings[0] = ladderTenths(it->second.before[0].rating);
            f.ratings[1] = ladderTenths(it->second.before[1].rating);
        }
    }
    f.controls.reserve(9600);
    // Spectators who came before the start, or watched the feed this one replaces, are carried
    // over.
    if (existing != feeds_.end())
        f.watchers = existing->second.watchers;
    feeds_[m.code] = std::move(f);
}

void Ladder::feedUpdates(Conn& c, const LadderMessage& m) {
    auto it = feeds_.find(m.code);
    if (it == feeds_.end() || it->second.hostConn != c.id || !it->second.over.empty())
        return error(c, LADDER_ERR_NOT_WATCHABLE, "no feed of yours has that code");
    appendFeed(c, it->second, m);
}

bool Ladder::appendFeed(Conn& c, Feed& f, const LadderMessage& m) {
    // Updates arrive in order; a repeat of what is known adds nothing.
    if (m.first > static_cast<std::int64_t>(f.controls.size())) {
        error(c, LADDER_ERR_MALFORMED, "the feed skipped updates");
        return false;
    }
    const std::size_t skip = f.controls.size() - static_cast<std::size_t>(m.first);
    if (skip < m.controls.size() && f.controls.size() < MAX_MATCH_UPDATES) {
        f.controls.insert(f.controls.end(), m.controls.begin() + static_cast<std::ptrdiff_t>(skip),
                          m.controls.end());
        // The total after this message with its time, from which pumpFeeds works out what is old
        // enough to show.
        f.arrivals.emplace_back(f.controls.size(), steadyMs());
    }
    return true;
}

void Ladder::feedEnd(Conn& c, const LadderMessage& m) {
    auto it = feeds_.find(m.code);
    if (it == feeds_.end() || it->second.hostConn != c.id)
        return error(c, LADDER_ERR_NOT_WATCHABLE, "no feed of yours has that code");
    it->second.over = m.blob.empty() ? std::vector<std::uint8_t>{0} : m.blob;
    it->second.overMs = steadyMs();
}

// Only signs the spectator up; the start and the updates are sent by pumpFeeds, from the first
// update on, also to one who comes late.
void Ladder::watch(Conn& c, const LadderMessage& m) {
    auto it = feeds_.find(m.code);
    if (it == feeds_.end()) {
        // A rated match whose host has its room but not yet its start: the
        // spectator waits for the start.
        for (const auto& [id, match] : matches_)
            if (!m.code.empty() && match.roomCode == m.code && conn(match.conns[0])) {
                // An entry without a start, so the host's feedStart finds it, accepts it as its
                // own by hostConn and takes over its watchers.
                Feed& waiting = feeds_[m.code];
                waiting.code = m.code;
                waiting.matchId = id;
                waiting.hostConn = match.conns[0];
                waiting.startMs = steadyMs();
                it = feeds_.find(m.code);
                break;
            }
    }
    if (it == feeds_.end())
        return error(c, LADDER_ERR_NOT_WATCHABLE,
                     "no live match may be watched with that code (its host may not allow it)");
    Feed& f = it->second;
    if (f.watchers.size() >= static_cast<std::size_t>(o_.watchersPerMatch))
        return error(c, LADDER_ERR_FULL, "that match has as many spectators as it may");
    c.watching = m.code;
    c.watchSent = 0;
    c.watchStarted = c.watchEnded = false;
    f.watchers.push_back(c.id);
}

// Sends each spectator what is old enough and not yet sent, then drops feeds that are finished.
// The start goes out undelayed.
void Ladder::pumpFeeds(std::uint64_t now) {
    const std::uint64_t delay = static_cast<std::uint64_t>(o_.feedDelayMs);
    for (auto it = feeds_.begin(); it != feeds_.end();) {
        Feed& f = it->second;
        // What spectators may see now: the updates that arrived `delay` ago.
        std::size_t visible = 0;
        for (const auto& [known, when] : f.arrivals)
            if (when + delay <= now)
                visible = known;
        // The end is shown only when it is itself old enough and every update is out of its delay,
        // so nobody learns it ahead of the play.
        const bool ended =
            !f.over.empty() && f.overMs + delay <= now && visible == f.controls.size();
        for (std::uint64_t w : f.watchers) {
            Conn* c = conn(w);
            if (!c || c->watchEnded)
                continue;
            if (!c->watchStarted && !f.start.empty()) {
                LadderMessage s;
                s.type = LADDER_WATCHING;
                s.code = f.code;
                s.blob = f.start;
                send(*c, s);
                c->watchStarted = true;
            }
            while (c->watchStarted && static_cast<std::size_t>(c->watchSent) < visible) {
                LadderMessage u;
                u.type = LADDER_FEED_UPDATES;
                u.first = c->watchSent;
                // A late spectator is behind by the whole match so far; what is missing goes out
                // in messages of LADDER_MAX_CONTROLS updates at most.
                const std::size_t n =
                    std::min<std::size_t>(visible - c->watchSent, LADDER_MAX_CONTROLS);
                u.controls.assign(f.controls.begin() + c->watchSent,
                                  f.controls.begin() + c->watchSent +
                                      static_cast<std::ptrdiff_t>(n));
                c->watchSent += static_cast<std::int64_t>(n);
                send(*c, u);
            }
            if (ended && c->watchStarted) {
                LadderMessage o;
                o.type = LADDER_FEED_OVER;
                o.blob = f.over;
                send(*c, o);
                c->watchEnded = true;
            }
        }
        // A feed whose host went away unfinished ends for its spectators too;
        // a finished one is dropped once every spectator has it.
        if (f.over.empty() && !conn(f.hostConn)) {
            // ended was worked out above, so this end reaches the spectators in a later turn,
            // after the delay.
            f.over = {0};
            f.overMs = now;
        }
        // With no spectators this is true as soon as the feed has ended. Those who still lack the
        // end hold the feed for about 60 s after it.
        bool everyoneHasIt = ended;
        for (std::uint64_t w : f.watchers)
            if (Conn* c = conn(w))
                everyoneHasIt = everyoneHasIt && c->watchEnded;
        if (ended && (everyoneHasIt || now - f.overMs > 60000))
            it = feeds_.erase(it);
        else
            ++it;
    }
}

// Hands the web pages' thread a whole new list once a second at most, so that it need not look
// into feeds_.
void Ladder::publishBoard(std::uint64_t now) {
    if (now - lastBoard_ < 1000)
        return;
    lastBoard_ = now;
    std::vector<LadderLiveEntry> live;
    for (const auto& [code, f] : feeds_)
        if (f.over.empty() && !f.start.empty())
            live.push_back(LadderLiveEntry{code, f.names[0], f.names[1], f.ratings[0], f.ratings[1],
                                           f.arena,
                                           static_cast<std::uint32_t>((now - f.startMs) / 1000)});
    board_.setLive(std::move(live));
}

// Runs in the first turn, while lastExpiry_ is 0, and then once an hour.
void Ladder::expire(std::uint64_t now) {
    if (now - lastExpiry_ < 3600 * 1000 && lastExpiry_ != 0)
        return;
    lastExpiry_ = now;
    limits_.forgetIdle(now);
    const std::int64_t before = unixNow() - std::int64_t(o_.keepDays) * 86400;
    // The store says which recordings are due. A clip may not have been drawn, and a failed unlink
    // is passed over.
    for (const std::string& hash : store_.expireRecordings(before)) {
        unlink(joinPath(o_.recordings, hash + ".fvr").c_str());
        unlink(joinPath(o_.recordings, hash + ".gif").c_str());
    }
}

// The matches held for the operator, one a line: who played, why it is held
// and the recordings kept of it.
int listHeld(const Options& o) {
    std::string why;
    std::unique_ptr<LadderStore> store = LadderStore::open(o.database, &why);
    if (!store) {
        std::fprintf(stderr, "ferrovox-ladder: %s\n", why.c_str());
        return 1;
    }
    const std::vector<MatchRow> held = store->held();
    for (const MatchRow& m : held) {
        std::string kept;
        // A side that sent no recording has an empty hash and is left out.
        for (const std::string* hash : {&m.greenRecording, &m.redRecording})
            if (!hash->empty())
                kept += " " + joinPath(o.recordings, *hash + ".fvr");
        std::printf("held %s: %s against %s on %s: %s; recordings:%s\n", m.id.c_str(),
                    m.green.c_str(), m.red.c_str(), m.arena.c_str(), m.reason.c_str(),
                    kept.empty() ? " none" : kept.c_str());
    }
    std::printf("ferrovox-ladder: %zu held matches\n", held.size());
    return 0;
}

} // namespace

// Exit status 2 is for the command line, 1 for a failure, 0 for a finished job or a stop by
// signal. Backup and the held list come first, as they need no meeting service.
int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o))
        return 2;
    if (!o.backupTo.empty()) {
        std::string why;
        if (!backupSqlite(o.database, o.backupTo, &why)) {
            std::fprintf(stderr, "ferrovox-ladder: cannot back %s up to %s: %s\n",
                         o.database.c_str(), o.backupTo.c_str(), why.c_str());
            return 1;
        }
        std::printf("ferrovox-ladder: %s backed up to %s\n", o.database.c_str(),
                    o.backupTo.c_str());
        return 0;
    }
    if (o.listHeld)
        return listHeld(o);
    if (o.meet.empty()) {
        std::fprintf(stderr, "ferrovox-ladder: --meet HOST:PORT names the meeting service the "
                             "pairs meet at\n");
        return 2;
    }
    // Has to come before any use of libsodium, which draws the match ids and challenges.
    if (sodium_init() < 0) {
        std::fprintf(stderr, "ferrovox-ladder: libsodium cannot start\n");
        return 1;
    }
    const std::string here = executableFolder();
    if (o.sim.empty())
        o.sim = joinPath(here, "ferrovox-sim");
    if (o.arenas.empty()) {
        GamePathInputs in;
        in.executableFolder = here;
        struct stat st;
        in.executableFolderHasGfx = stat(joinPath(here, "gfx").c_str(), &st) == 0;
        in.home = "/nonexistent";
        o.arenas = joinPath(resolveGamePaths(in).dataFolder, "maps");
    }
    std::string why;
    std::unique_ptr<LadderStore> store = LadderStore::open(o.database, &why);
    if (!store) {
        std::fprintf(stderr, "ferrovox-ladder: %s\n", why.c_str());
        return 1;
    }
    // Writing to a pipe or socket whose reader is gone then returns an error instead of ending the
    // program.
    signal(SIGPIPE, SIG_IGN);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);

    // Declared before web and ladder, which keep references to it; as locals are destroyed in
    // reverse order, both are gone before the board is.
    LiveBoard board;
    std::unique_ptr<LadderWeb> web;
    if (o.httpPort != 0) {
        // A second store with a connection of its own, as the pages are served on another thread.
        std::unique_ptr<LadderStore> readStore = LadderStore::open(o.database, &why);
        if (!readStore) {
            std::fprintf(stderr, "ferrovox-ladder: %s\n", why.c_str());
            return 1;
        }
        web = std::make_unique<LadderWeb>(std::move(readStore), board, o.recordings);
        if (!web->start(o.httpHost, o.httpPort, &why)) {
            std::fprintf(stderr, "ferrovox-ladder: %s\n", why.c_str());
            return 1;
        }
        std::printf("ferrovox-ladder: pages at http://%s:%d/\n", o.httpHost.c_str(), o.httpPort);
    }
    // Destroyed first of all, while the store, the options and the board it refers to still exist.
    Ladder ladder(o, *store, board);
    if (!ladder.start(&why)) {
        std::fprintf(stderr, "ferrovox-ladder: %s\n", why.c_str());
        return 1;
    }
    return ladder.run();
}
