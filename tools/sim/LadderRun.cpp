#include "LadderRun.h"

#include "SimAllegro.h"

#include "config/TuningCodec.h"
#include "core/GamePaths.h"
#include "ladder/LadderClient.h"
#include "match/MatchRun.h"
#include "match/MatchWorld.h"
#include "match/StateHash.h"
#include "replay/LiveReplay.h"
#include "replay/Replay.h"
#include "replay/ReplaySource.h"
#include "session/LadderReporter.h"
#include "session/MatchSession.h"
#include "shell/GameFolders.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const char* OUTCOME[] = {"?", "change", "held", "nothing"};

bool readFile(const std::string& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// Drives this side's tank as recorded and leaves the other tank alone.
class ForgedSource : public ControlSource {
  public:
    ForgedSource(const Replay& real, int mine) : real_(real), mine_(mine) {}
    TankControls nextControls(const MatchWorld& world, int tank, std::int64_t update) override {
        const TankControls recorded = real_.nextControls(world, tank, update);
        return tank == mine_ ? recorded : TankControls();
    }

  private:
    ReplaySource real_;
    int mine_;
};

// The match played again from its recorded start with the other tank's
// controls made up (left alone throughout), and recorded anew: a recording
// that plays back as recorded, of a match that never happened.
bool forgeOther(Replay& r, bool host, const std::string& gfx) {
    static TileMasks masks;
    std::string reason;
    if (!loadMasksHeadless(gfx, masks, &reason)) {
        std::fprintf(stderr, "ferrovox-sim: %s\n", reason.c_str());
        return false;
    }
    MatchWorld world;
    world.masks = &masks;
    MatchPlan plan = replayMatchPlan(r);
    plan.playback = nullptr;
    plan.record = true;
    plan.arenaName = r.arenaName;
    plan.date = r.date;
    MatchSession session(world, plan);
    if (!session.start().ready())
        return false;
    // Both tanks take their controls from one source, each asked once an update.
    ForgedSource source(r, host ? 0 : 1);
    for (std::int64_t u = 0; u < r.updates && !session.run().finished(); ++u)
        session.update(source, source);
    session.end(false);
    if (!session.recording())
        return false;
    r = *session.recording();
    return true;
}

// The test's patches of a recording: one control of one update changed, the
// other result claimed, or the other side's controls made up. False when a
// patch cannot be made.
bool patch(std::vector<std::uint8_t>& bytes, const LadderRunOptions& l, bool host,
           const std::string& gfx) {
    Replay r;
    if (!decodeReplay(bytes.data(), bytes.size(), r).ok)
        return true;
    if (l.forgeOther && !forgeOther(r, host, gfx)) {
        std::fprintf(stderr, "ferrovox-sim: the recording could not be made up\n");
        return false;
    }
    if (l.alterUpdate >= 0 && l.alterUpdate < r.updates) {
        std::vector<ReplayRun> runs;
        std::int64_t at = 0;
        for (const ReplayRun& run : r.runs) {
            if (l.alterUpdate >= at && l.alterUpdate < at + run.count) {
                const std::uint32_t before = static_cast<std::uint32_t>(l.alterUpdate - at);
                const std::uint32_t after = run.count - before - 1;
                if (before)
                    runs.push_back(ReplayRun{run.controls, before});
                // Green's fire, toggled for that one update.
                runs.push_back(ReplayRun{static_cast<std::uint16_t>(run.controls ^ (1u << 5)), 1});
                if (after)
                    runs.push_back(ReplayRun{run.controls, after});
            } else {
                runs.push_back(run);
            }
            at += run.count;
        }
        r.runs = runs;
    }
    if (l.claimWinner >= -1 || l.claimWinner == CLAIM_OTHER_RESULT) {
        // "other": a draw or red's win claimed as green's, green's as red's.
        const int other = r.result.over && r.result.winner == 0 ? 1 : 0;
        r.result.over = true;
        r.result.winner = l.claimWinner == CLAIM_OTHER_RESULT ? other : l.claimWinner;
        r.result.ending = ENDING_DECIDED;
    }
    bytes = encodeReplay(r);
    return true;
}

void printVerdict(const LadderMessage& r) {
    const double before = ladderFromTenths(r.rating), after = ladderFromTenths(r.newRating);
    std::printf("ladder %s rating %.1f -> %.1f (%+.1f) deviation %.1f -> %.1f: %s\n",
                r.flag < 4 ? OUTCOME[r.flag] : "?", before, after, after - before,
                ladderFromTenths(r.deviation), ladderFromTenths(r.newDeviation), r.text.c_str());
    std::fflush(stdout);
}

int failLadder(const LadderClient& client, const LadderMessage* m) {
    std::fprintf(stderr, "ferrovox-sim: %s\n",
                 m && m->type == LADDER_ERROR ? m->text.c_str()
                 : client.error().empty()     ? "the ladder did not answer in time"
                                              : client.error().c_str());
    return 1;
}

} // namespace

int runLadderMatch(const LadderRunOptions& l, NetRunOptions n) {
    LadderKey key;
    std::string why, warning;
    const KeyFileResult loaded = loadOrCreateLadderKey(l.keyFile, key, &why, &warning);
    if (loaded == KeyFileResult::Failed) {
        std::fprintf(stderr, "ferrovox-sim: %s\n", why.c_str());
        return 1;
    }
    if (!warning.empty())
        std::fprintf(stderr, "ferrovox-sim: %s\n", warning.c_str());
    LadderClient client;
    if (!client.connect(l.server, key, 10000))
        return failLadder(client, nullptr);
    LadderMessage m;
    m.type = LADDER_HELLO;
    m.name = n.name.empty() ? "Player" : n.name;
    n.name = m.name;
    client.request(m);
    LadderMessage a;
    if (!client.waitFor({LADDER_ACCOUNT}, 10000, a) || a.type != LADDER_ACCOUNT)
        return failLadder(client, &a);
    std::printf("account %s rating %.1f deviation %.1f matches %u%s\n", a.name.c_str(),
                ladderFromTenths(a.rating), ladderFromTenths(a.deviation), a.matches,
                a.flag ? " provisional" : "");
    std::fflush(stdout);
    m = LadderMessage();
    m.type = LADDER_QUEUE;
    client.request(m);
    LadderMessage p;
    const std::int64_t queued = nowMs();
    if (!client.waitFor({LADDER_PAIRED}, l.waitSeconds * 1000, p) || p.type != LADDER_PAIRED)
        return failLadder(client, &p);
    const bool host = p.side == 0;
    std::printf("paired %s %s arena %s against %s %.1f after %.1f s\n", p.matchId.c_str(),
                host ? "host" : "guest", p.arena.c_str(), p.name.c_str(),
                ladderFromTenths(p.rating), (nowMs() - queued) / 1000.0);
    std::fflush(stdout);

    // The match through the meeting service the ladder named, with the
    // ladder's tuning.
    n.host = host;
    n.meet = p.address;
    Constants tuning;
    resetConstants(tuning, nullptr);
    if (decodeTuning(p.blob.data(), p.blob.size(), TuningSet::Match, tuning).status !=
        TuningDecode::Ok) {
        std::fprintf(stderr, "ferrovox-sim: the ladder's tuning cannot be read\n");
        return 1;
    }
    validateConstants(tuning);
    n.tuning = &tuning;
    std::string arenaPath;
    if (host) {
        arenaPath = joinPath(joinPath(locateGameFolders().dataFolder, "maps"), p.arena);
        n.arena = arenaPath.c_str();
    } else {
        LadderMessage r;
        if (!client.waitFor({LADDER_ROOM_CODE}, 30000, r) || r.type != LADDER_ROOM_CODE)
            return failLadder(client, &r);
        n.code = r.code;
    }
    char temporary[] = "/tmp/ferrovox-ladder-XXXXXX";
    std::string recordPath;
    if (!n.record) {
        const int fd = mkstemp(temporary);
        if (fd >= 0)
            ::close(fd);
        recordPath = temporary;
        n.record = recordPath.c_str();
    } else {
        recordPath = n.record;
    }
    LadderReporter reporter(client, p.matchId, host, l.watchable, nowMs);
    n.hooks = &reporter;
    const int played = runNetMatch(n);
    std::vector<std::uint8_t> bytes;
    const bool haveRecording = readFile(recordPath, bytes) && !bytes.empty();
    Replay recorded;
    const bool readable = haveRecording && decodeReplay(bytes.data(), bytes.size(), recorded).ok;
    reporter.finish(readable ? &recorded : nullptr);
    if (recordPath == temporary)
        unlink(temporary);
    if (!patch(bytes, l, host, n.gfx))
        return 1;
    if (l.silent) {
        // A side that plays and streams but never reports: the other side's
        // recording is all the ladder gets.
        std::printf("silent: no recording sent\n");
        std::fflush(stdout);
        LadderMessage r;
        if (!client.waitFor({LADDER_RATED}, l.waitSeconds * 1000, r) || r.type != LADDER_RATED)
            return failLadder(client, &r);
        printVerdict(r);
        return played;
    }

    m = LadderMessage();
    m.type = LADDER_RECORDING;
    m.matchId = p.matchId;
    m.flag = !haveRecording ? LADDER_ENDED_NO_PATH
             : played == 0  ? LADDER_ENDED_PLAYED
                            : LADDER_ENDED_PARTNER;
    if (haveRecording)
        m.blob = bytes;
    client.request(m);
    LadderMessage r;
    if (!client.waitFor({LADDER_RECEIVED}, 30000, r) || r.type != LADDER_RECEIVED)
        return failLadder(client, &r);
    if (!client.waitFor({LADDER_RATED}, l.waitSeconds * 1000, r) || r.type != LADDER_RATED)
        return failLadder(client, &r);
    printVerdict(r);
    return played;
}

namespace {

// A feed or a spectator needs no name: a key of the moment signs its
// requests. 0 when connected, else the exit status (said on stderr).
int connectNameless(LadderClient& client, const std::string& server) {
    LadderKey key;
    if (!makeLadderKey(key)) {
        std::fprintf(stderr, "ferrovox-sim: no key could be made\n");
        return 1;
    }
    if (!client.connect(server, key, 10000))
        return failLadder(client, nullptr);
    return 0;
}

} // namespace

int runWatchableNetMatch(const std::string& server, NetRunOptions n) {
    LadderClient client;
    if (const int failed = connectNameless(client, server))
        return failed;
    LadderReporter reporter(client, std::string(), true, true, nowMs);
    n.hooks = &reporter;
    return runNetMatch(n);
}

int runSpectator(const std::string& server, const std::string& code, const std::string& gfx,
                 std::int64_t every, std::int64_t hashEvery) {
    LadderClient client;
    if (const int failed = connectNameless(client, server))
        return failed;
    LadderMessage m;
    m.type = LADDER_WATCH;
    m.code = code;
    client.request(m);
    LadderMessage w;
    if (!client.waitFor({LADDER_WATCHING}, 30000, w) || w.type != LADDER_WATCHING)
        return failLadder(client, &w);
    LiveReplay live;
    std::string why;
    if (!live.start(w.blob, &why)) {
        std::fprintf(stderr, "ferrovox-sim: %s\n", why.c_str());
        return 1;
    }
    const Replay& replay = live.replay();
    const std::int64_t limit = live.limit();
    std::printf("watching %s: %s against %s on %s\n", code.c_str(), replay.players[0].name.c_str(),
                replay.players[1].name.c_str(), replay.arenaName.c_str());
    std::fflush(stdout);
    static TileMasks masks;
    std::string reason;
    if (!loadMasksHeadless(gfx, masks, &reason)) {
        std::fprintf(stderr, "ferrovox-sim: %s\n", reason.c_str());
        return 1;
    }
    MatchWorld world;
    world.masks = &masks;
    MatchSession session(world, replayMatchPlan(replay));
    if (!session.start().shots) {
        std::fprintf(stderr, "ferrovox-sim: not enough memory for the shots\n");
        return 1;
    }
    MatchRun& run = session.run();
    ReplaySource source(replay);
    std::int64_t done = 0;
    bool over = false;
    char line[400];
    while (!run.finished() && (limit < 0 || done < limit)) {
        while (done < replay.updates && !run.finished()) {
            session.update(source, source);
            const bool last = run.finished() || (limit >= 0 && done + 1 >= limit);
            if (done % every == 0 || last) {
                netTickLine(line, sizeof line, done, world);
                std::fputs(line, stdout);
            }
            if (hashEvery > 0 && (done % hashEvery == 0 || last))
                std::printf("hash %lld %016" PRIx64 "\n", static_cast<long long>(done),
                            matchStateHash(world, run));
            ++done;
        }
        std::fflush(stdout);
        if (run.finished() || (limit >= 0 && done >= limit) || over)
            break;
        LadderMessage u;
        if (!client.waitFor({LADDER_FEED_UPDATES, LADDER_FEED_OVER}, 30000, u))
            return failLadder(client, nullptr);
        if (u.type == LADDER_ERROR)
            return failLadder(client, &u);
        if (u.type == LADDER_FEED_OVER) {
            over = true;
            continue;
        }
        // The source never stands past the updates known, so the last run
        // may still grow.
        live.add(u.first, u.controls);
    }
    const MatchResult result = session.end(false);
    if (!run.finished() && !(limit >= 0 && done >= limit)) {
        std::fprintf(stderr, "ferrovox-sim: the match broke off after update %lld\n",
                     static_cast<long long>(done - 1));
        return 3;
    }
    std::printf("result over %d timeup %d winner %d flawless %d updates %lld\n",
                result.over ? 1 : 0, result.timeUp ? 1 : 0, result.winner, result.flawless ? 1 : 0,
                static_cast<long long>(done));
    std::fflush(stdout);
    return 0;
}
