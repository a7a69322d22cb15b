// Load on a running ferrovox-ladder over loopback, in four steps, each timed
// and measured in the service's own processor time (read from /proc, its
// playbacks' child processes included):
//   accounts    PLAYERS games connect and say their names (new names: bound)
//   pairing     all of them queue at once, until every one is paired
//   spectators  WATCHERS spectators watch one match whose host streams 30
//               updates a second for SECONDS seconds (the ladder relays
//               them 2 s behind); every spectator must get every update
//   verifying   both sides of every pair send a recording of a whole match
//               on the arena drawn (RECORDINGS/ARENA.fvr, its names set to
//               the pair's), until every match is rated
//   ladder_load SERVER:PORT LADDER_PID RECORDINGS [PLAYERS] [WATCHERS] [SECONDS]
// The service must run with limits large enough for one loopback network
// (--requests-per-minute, --connections-per-address, --watchers-per-match).
// tests/bench/ladder_load.py starts it pinned to one core and runs this.
#include "ladder/LadderClient.h"
#include "replay/Replay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// The service's processor time so far, its reaped children's included.
double cpuOf(int pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    std::FILE* f = std::fopen(path, "r");
    if (!f)
        return 0;
    char buffer[2048];
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    buffer[n] = '\0';
    // Fields after the command's closing parenthesis: state is the 3rd
    // field, utime the 14th ... cstime the 17th.
    const char* p = std::strrchr(buffer, ')');
    if (!p)
        return 0;
    unsigned long long v[20] = {};
    int field = 3;
    for (p += 2; *p && field <= 17; ++field) {
        v[field] = std::strtoull(p, nullptr, 10);
        while (*p && *p != ' ')
            ++p;
        while (*p == ' ')
            ++p;
    }
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (v[14] + v[15] + v[16] + v[17]) / tick;
}

struct Player {
    std::unique_ptr<LadderClient> client = std::make_unique<LadderClient>();
    std::string name;
    LadderMessage paired, last;
    bool done = false;
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "ladder_load: %s\n", what.c_str());
    std::exit(1);
}

// Pumps every client until each has an answer of the type (or an error).
void collect(std::vector<Player>& players, std::uint8_t type, double limitSeconds,
             const char* what) {
    const auto start = Clock::now();
    std::size_t left = 0;
    for (Player& p : players)
        left += p.done ? 0 : 1;
    while (left > 0) {
        for (Player& p : players) {
            if (p.done)
                continue;
            p.client->pump();
            LadderMessage m;
            while (!p.done && p.client->next(m)) {
                if (m.type == LADDER_ERROR)
                    fail(std::string(what) + ": " + p.name + ": " + m.text);
                if (m.type == type) {
                    p.done = true;
                    --left;
                    p.last = m;
                    if (type == LADDER_PAIRED)
                        p.paired = m;
                }
            }
            if (!p.client->connected())
                fail(std::string(what) + ": " + p.name + ": " + p.client->error());
        }
        if (since(start) > limitSeconds)
            fail(std::string(what) + ": " + std::to_string(left) + " still waiting");
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (Player& p : players)
        p.done = false;
}

void report(const char* step, std::size_t count, const char* unit, double wall, double cpu) {
    std::printf("%-11s %6zu %-14s in %7.3f s: %9.1f a second; the ladder's processor %7.3f s "
                "(%.1f %% of a core): %9.1f per processor second\n",
                step, count, unit, wall, count / wall, cpu, 100.0 * cpu / wall,
                cpu > 0 ? count / cpu : 0.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: ladder_load SERVER:PORT LADDER_PID RECORDINGS [PLAYERS] "
                             "[WATCHERS] [SECONDS]\n");
        return 2;
    }
    const std::string server = argv[1];
    const int pid = std::atoi(argv[2]);
    const std::string folder = argv[3];
    const std::size_t count = argc > 4 ? std::strtoul(argv[4], nullptr, 10) & ~1ul : 400;
    const std::size_t watchers = argc > 5 ? std::strtoul(argv[5], nullptr, 10) : 200;
    const int seconds = argc > 6 ? std::atoi(argv[6]) : 10;
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    if (!identityReady())
        fail("libsodium cannot start");

    // Accounts.
    std::vector<Player> players(count);
    const std::string tag = std::to_string(getpid() % 100000);
    auto start = Clock::now();
    double cpu = cpuOf(pid);
    for (std::size_t i = 0; i < count; ++i) {
        Player& p = players[i];
        LadderKey key;
        makeLadderKey(key);
        if (!p.client->connect(server, key, 10000))
            fail("connect: " + p.client->error());
        p.name = "L" + tag + "-" + std::to_string(i);
        LadderMessage hello;
        hello.type = LADDER_HELLO;
        hello.name = p.name;
        p.client->request(hello);
    }
    collect(players, LADDER_ACCOUNT, 120, "accounts");
    report("accounts", count, "players", since(start), cpuOf(pid) - cpu);

    // Pairing.
    start = Clock::now();
    cpu = cpuOf(pid);
    for (Player& p : players) {
        LadderMessage q;
        q.type = LADDER_QUEUE;
        p.client->request(q);
    }
    collect(players, LADDER_PAIRED, 120, "pairing");
    report("pairing", count / 2, "pairings", since(start), cpuOf(pid) - cpu);

    // The matches: each pair's two players, green first, and its recording.
    struct Match {
        Player* side[2] = {nullptr, nullptr};
        std::vector<std::uint8_t> recording;
        Replay replay;
    };
    std::map<std::string, Match> matches;
    for (Player& p : players)
        matches[p.paired.matchId].side[p.paired.side] = &p;
    std::map<std::string, Replay> byArena;
    for (auto& [id, m] : matches) {
        if (!m.side[0] || !m.side[1])
            fail("a match " + id + " without both sides");
        const std::string arena = m.side[0]->paired.arena;
        if (!byArena.count(arena)) {
            const ReplayReadResult read =
                readReplayFile(folder + "/" + arena + ".fvr", byArena[arena]);
            if (!read.ok)
                fail("no recording for " + arena + " in " + folder + ": " + read.text());
        }
        m.replay = byArena[arena];
        m.replay.players[0].name = m.side[0]->name;
        m.replay.players[1].name = m.side[1]->name;
        m.recording = encodeReplay(m.replay);
    }

    // Spectators of the first match, its host streaming 30 updates a second.
    Match& watched = matches.begin()->second;
    Player& host = *watched.side[0];
    const std::string code = "LOAD" + tag;
    {
        LadderMessage room;
        room.type = LADDER_ROOM;
        room.matchId = host.paired.matchId;
        room.code = code;
        host.client->request(room);
        LadderMessage start;
        start.type = LADDER_FEED_START;
        start.code = code;
        start.blob = {0xFF, 0xFF, 0xFF, 0xFF};
        Replay opening = watched.replay;
        opening.runs.clear();
        opening.hashes.clear();
        opening.updates = 0;
        const std::vector<std::uint8_t> bytes = encodeReplay(opening);
        start.blob.insert(start.blob.end(), bytes.begin(), bytes.end());
        host.client->request(start);
        host.client->pump();
    }
    std::vector<std::uint16_t> controls;
    for (const ReplayRun& run : watched.replay.runs)
        controls.insert(controls.end(), run.count, run.controls);
    std::vector<Player> spectators(watchers);
    std::vector<std::size_t> received(watchers, 0);
    for (std::size_t i = 0; i < watchers; ++i) {
        LadderKey key;
        makeLadderKey(key);
        if (!spectators[i].client->connect(server, key, 10000))
            fail("a spectator: " + spectators[i].client->error());
        LadderMessage w;
        w.type = LADDER_WATCH;
        w.code = code;
        spectators[i].client->request(w);
    }
    const std::size_t streamed = std::min<std::size_t>(controls.size(), 30u * seconds);
    start = Clock::now();
    cpu = cpuOf(pid);
    std::size_t sent = 0;
    for (;;) {
        const double t = since(start);
        if (sent < streamed && t >= sent / 30.0 + 1.0) {
            // A second's updates at once, as a game streams them.
            LadderMessage c;
            c.type = LADDER_CONTROLS;
            c.matchId = host.paired.matchId;
            c.first = static_cast<std::int64_t>(sent);
            const std::size_t n = std::min<std::size_t>(30, streamed - sent);
            c.controls.assign(controls.begin() + static_cast<std::ptrdiff_t>(sent),
                              controls.begin() + static_cast<std::ptrdiff_t>(sent + n));
            host.client->request(c);
            sent += n;
        }
        host.client->pump();
        std::size_t complete = 0;
        for (std::size_t i = 0; i < watchers; ++i) {
            spectators[i].client->pump();
            LadderMessage m;
            while (spectators[i].client->next(m)) {
                if (m.type == LADDER_ERROR)
                    fail("a spectator: " + m.text);
                if (m.type == LADDER_FEED_UPDATES)
                    received[i] += m.controls.size();
            }
            complete += received[i] >= streamed ? 1 : 0;
        }
        if (complete == watchers && sent == streamed)
            break;
        if (t > seconds + 30)
            fail("spectators: " + std::to_string(watchers - complete) + " lack updates");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double watchedWall = since(start);
    const double watchedCpu = cpuOf(pid) - cpu;
    std::printf("spectators  %6zu spectators of one match, %zu updates each (%zu relayed) in %.3f "
                "s: the ladder's processor %.3f s (%.2f %% of a core): about %.0f spectators a "
                "core\n",
                watchers, streamed, streamed * watchers, watchedWall, watchedCpu,
                100.0 * watchedCpu / watchedWall,
                watchedCpu > 0 ? watchers * watchedWall / watchedCpu : 0.0);
    std::fflush(stdout);
    for (Player& s : spectators)
        s.client->close();

    // Verifying: both recordings of every match.
    start = Clock::now();
    cpu = cpuOf(pid);
    for (auto& [id, m] : matches)
        for (int s = 0; s < 2; ++s) {
            LadderMessage r;
            r.type = LADDER_RECORDING;
            r.matchId = id;
            r.flag = LADDER_ENDED_PLAYED;
            r.blob = m.recording;
            m.side[s]->client->request(r);
        }
    collect(players, LADDER_RATED, 3600, "verifying");
    const double wall = since(start);
    for (const Player& p : players)
        if (p.last.flag != LADDER_RATED_CHANGE)
            fail("verifying: " + p.name + "'s match was not rated: " + p.last.text);
    const double verifyCpu = cpuOf(pid) - cpu;
    report("verifying", 2 * matches.size(), "recordings", wall, verifyCpu);
    long long updates = 0;
    for (const auto& [id, m] : matches)
        updates += 2 * m.replay.updates;
    std::printf("            (%.0f updates a recording on average: %.0f updates verified per "
                "processor second)\n",
                static_cast<double>(updates) / (2 * matches.size()),
                verifyCpu > 0 ? updates / verifyCpu : 0.0);
    return 0;
}
