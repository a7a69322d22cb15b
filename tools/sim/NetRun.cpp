// The runner's network match. Both sides print the same tick, hash and
// result lines: a line is printed only once its update is final (both
// players' controls known), so predictions never show.
#include "NetRun.h"

#include "KeyScript.h"
#include "SimAllegro.h"
#include "SimShared.h"

#include "ai/AiLevel.h"
#include "control/KeyboardSource.h"
#include "control/MatchKeys.h"
#include "core/Logger.h"
#include "core/Random.h"
#include "match/MatchResult.h"
#include "match/MatchRun.h"
#include "match/MatchWorld.h"
#include "match/StateHash.h"
#include "net/EnetTransport.h"
#include "net/IceTransport.h"
#include "net/NetLink.h"
#include "net/RoomConnector.h"
#include "replay/Replay.h"
#include "session/MatchSession.h"
#include "session/MatchSources.h"
#include "session/NetworkMatch.h"
#include "session/Pacing.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>

namespace {

int tankText(char* out, std::size_t room, const char* name, const Tank& t) {
    int n = std::snprintf(out, room, " %s %.4f %.4f %.4f %.4f %.4f %d %.4f %.4f %d", name,
                          t.position.x, t.position.y, t.bodyAngle, t.gunAngle, t.speed,
                          static_cast<int>(t.lever), t.heat, t.armor, t.reloadCounter);
    return n < 0 ? 0 : (static_cast<std::size_t>(n) < room ? n : static_cast<int>(room) - 1);
}

} // namespace

void netTickLine(char* out, std::size_t room, std::int64_t update, const MatchWorld& world) {
    const std::int32_t left = world.ticksLeft > INT32_MIN ? world.ticksLeft + 1 : world.ticksLeft;
    int n = std::snprintf(out, room, "tick %lld left %d", static_cast<long long>(update), left);
    n += tankText(out + n, room - n, "green", world.greenTank);
    n += tankText(out + n, room - n, "red", world.redTank);
    std::snprintf(out + n, room - n, " shots %d particles %d\n", world.liveShots(),
                  world.liveParticles());
}

namespace {

using Clock = std::chrono::steady_clock;

// Processor time of this thread: what going back costs, whatever else the
// machine is doing.
std::uint64_t cpuUs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000u +
           static_cast<std::uint64_t>(t.tv_nsec) / 1000u;
}

std::uint64_t nowUs(Clock::time_point start) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
}

void napMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Keeps each update's tick line (and hash) until it is final, then prints it.
class LinePrinter : public SessionObserver {
  public:
    LinePrinter(std::int64_t every, std::int64_t hashEvery, std::int64_t limit)
        : every_(every), hashEvery_(hashEvery), limit_(limit) {}

    // The local controls for `update` were given while `current` updates had
    // run: they take effect when that update first runs.
    void given(std::int64_t update, std::int64_t current) {
        givenAt_[update % ROLLBACK_WINDOW] = current;
    }
    // The most updates a local control took to take effect, counting the
    // update run next when it was given as the first.
    std::int64_t slowestOwnControl() const { return slowest_; }
    // Records every update once it is final.
    void recordInto(FinalUpdateRecorder* recorder) { recorder_ = recorder; }

    void simulated(std::int64_t update, const MatchWorld& world, const MatchRun& run) override {
        if (recorder_)
            recorder_->simulated(update, world, run);
        if (update >= firstRuns_) {
            firstRuns_ = update + 1;
            const std::int64_t took = update - givenAt_[update % ROLLBACK_WINDOW] + 1;
            if (took > slowest_)
                slowest_ = took;
        }
        Line& l = lines_[update % ROLLBACK_WINDOW];
        const bool last = run.finished() || (limit_ >= 0 && update + 1 >= limit_);
        l.text[0] = '\0';
        if (update % every_ == 0 || last)
            netTickLine(l.text, sizeof l.text, update, world);
        l.hashed = hashEvery_ > 0 && (update % hashEvery_ == 0 || last);
        if (l.hashed)
            l.hash = recorder_ ? recorder_->hashAfter(update) : matchStateHash(world, run);
    }
    void finalized(std::int64_t update) override {
        const Line& l = lines_[update % ROLLBACK_WINDOW];
        if (recorder_)
            recorder_->finalized(update);
        std::fputs(l.text, stdout);
        if (l.hashed)
            std::printf("hash %lld %016" PRIx64 "\n", static_cast<long long>(update), l.hash);
    }

  private:
    struct Line {
        char text[320];
        bool hashed = false;
        std::uint64_t hash = 0;
    };
    std::int64_t every_;
    std::int64_t hashEvery_;
    std::int64_t limit_;
    Line lines_[ROLLBACK_WINDOW];
    std::int64_t givenAt_[ROLLBACK_WINDOW] = {};
    std::int64_t firstRuns_ = 0;
    std::int64_t slowest_ = 0;
    FinalUpdateRecorder* recorder_ = nullptr;
};

// Writes the replay as far as the match went final; true when written.
bool writeRecord(const char* path, const MatchSession& session) {
    const Replay* replay = session.recording();
    if (!replay)
        return false;
    std::string why;
    if (!writeReplayFile(path, *replay, &why)) {
        std::fprintf(stderr, "ferrovox-sim: %s\n", why.c_str());
        return false;
    }
    return true;
}

// A packet of random bytes, often shaped like a real message (a valid kind,
// a real size) with values anywhere, for the partner to refuse.
void sendJunk(NetTransport& transport, std::uint32_t& state) {
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    std::uint8_t packet[64];
    for (std::uint8_t& b : packet)
        b = static_cast<std::uint8_t>(next());
    std::size_t size = next() % sizeof packet;
    switch (next() % 4) {
    case 0:
        packet[0] = static_cast<std::uint8_t>(NET_HELLO + next() % (NET_KIND_END - 1));
        break;
    case 1:
        packet[0] = NET_INPUT;
        size = 17 + next() % 8;
        break;
    default:
        break;
    }
    transport.send(0, packet, size, next() % 2 == 0);
}

// Meets the other game at the meeting service and opens a path to it: the
// host prints the room's code at once, each side the path found. 0 when
// connected; otherwise the exit code (the reason on stderr).
int meetThroughRoom(const NetRunOptions& o, RoomConnector& room,
                    const std::function<std::uint64_t()>& nowMs) {
    if (o.host ? !room.host(o.meet, nowMs()) : !room.join(o.meet, o.code, nowMs())) {
        std::fprintf(stderr, "ferrovox-sim: %s\n", room.message().c_str());
        return 1;
    }
    bool shown = false;
    const bool debug = std::getenv("FERROVOX_ICE_DEBUG") != nullptr;
    RoomConnector::State was = room.state();
    IceLink::State iceWas = room.ice().state();
    while (room.state() != RoomConnector::State::Connected) {
        room.pump(nowMs());
        // FERROVOX_ICE_DEBUG=1: each step of the meeting and this side's
        // description, on stderr.
        if (debug && (room.state() != was || room.ice().state() != iceWas)) {
            was = room.state();
            iceWas = room.ice().state();
            std::fprintf(stderr, "ferrovox-sim: %llu ms: meeting %d, path %d\n",
                         static_cast<unsigned long long>(nowMs()), static_cast<int>(was),
                         static_cast<int>(iceWas));
            if (iceWas == IceLink::State::Gathered)
                std::fprintf(stderr, "%s\n", room.ice().localDescription().c_str());
        }
        if (room.state() == RoomConnector::State::Failed) {
            std::fprintf(stderr, "ferrovox-sim: %s\n", room.message().c_str());
            return room.fault() == RoomConnector::Fault::NoPath ? 3 : 1;
        }
        if (o.host && !shown && !room.code().empty()) {
            std::printf("room %s\n", room.code().c_str());
            std::fflush(stdout);
            shown = true;
            if (o.hooks)
                o.hooks->roomOpened(room.code());
        }
        if (o.hooks)
            o.hooks->pump();
        napMs(2);
    }
    std::printf("path %s\n", icePathText(room.ice().path()));
    std::fflush(stdout);
    std::fprintf(stderr, "ferrovox-sim: path %s\n", room.ice().pairText().c_str());
    return 0;
}

int failed(const NetLink& link) {
    std::fprintf(stderr, "ferrovox-sim: %s\n", link.message().c_str());
    return 3;
}

} // namespace

int runNetMatch(const NetRunOptions& o) {
    const Clock::time_point start = Clock::now();
    auto nowMs = [&] { return nowUs(start) / 1000; };

    KeyScript script;
    if (o.script)
        if (int code = loadKeyScript(o.script, script))
            return code;
    static TileMasks masks;
    std::string reason;
    if (!loadMasksHeadless(o.gfx, masks, &reason)) {
        std::fprintf(stderr, "ferrovox-sim: %s\n", reason.c_str());
        return 1;
    }

    StartMessage offer;
    if (o.host) {
        if (o.tuning)
            offer.constants = *o.tuning;
        else if (!readTuning(o.config, offer.constants))
            return 1;
        if (!loadArena(o.arena, offer.arena))
            return 1;
        if (offer.arena.greenStart.row < 0 || offer.arena.redStart.row < 0) {
            std::fprintf(stderr, "ferrovox-sim: the arena %s is missing a tank start position\n",
                         o.arena);
            return 1;
        }
        offer.random = gameRandomState();
        offer.updateLimit =
            o.updates < 0 || o.updates > INT32_MAX ? -1 : static_cast<std::int32_t>(o.updates);
        if (!networkConstantsValid(offer.constants)) {
            std::fprintf(stderr, "ferrovox-sim: these tuning values cannot be played over the "
                                 "network\n");
            return 1;
        }
    }

    EnetTransport direct;
    RoomConnector room;
    IceTransport throughRoom;
    NetTransport& transport = o.meet.empty() ? static_cast<NetTransport&>(direct) : throughRoom;
    NetLink link;
    std::unique_ptr<Logger> logger;
    if (!o.log.empty()) {
        logger.reset(new Logger(o.log, "ferrovox-sim"));
        link.setLogger(logger.get());
        room.setLogger(logger.get());
    }
    if (o.protocol >= 0 || !o.version.empty())
        link.setVersion(o.protocol >= 0 ? static_cast<std::uint16_t>(o.protocol)
                                        : NET_PROTOCOL_VERSION,
                        o.version.empty() ? GAME_VERSION : o.version);
    link.setHashFault(o.badHash);
    link.setAckFault(o.badAck);
    const std::string name = o.name.empty() ? (o.host ? "Host" : "Guest") : o.name;
    if (!o.meet.empty()) {
        room.setLocalAddresses(o.locals);
        const int code = meetThroughRoom(o, room, nowMs);
        if (code != 0)
            return code;
        if (!throughRoom.open(&room, o.host, nowMs())) {
            std::fprintf(stderr, "ferrovox-sim: %s\n", throughRoom.error().c_str());
            return 3;
        }
        if (o.host)
            link.host(&transport, name, nowMs());
        else
            link.join(&transport, name, nowMs());
    } else if (o.host) {
        if (!direct.listen(o.port)) {
            std::fprintf(stderr, "ferrovox-sim: %s\n", direct.error().c_str());
            return 3;
        }
        link.host(&transport, name, nowMs());
    } else {
        if (!direct.connect(o.address, o.port)) {
            std::fprintf(stderr, "ferrovox-sim: %s\n", direct.error().c_str());
            return 3;
        }
        link.join(&transport, name, nowMs());
    }

    // A match through the relay keeps its room (pumped by the transport
    // carried over it): its relay login is renewed meanwhile, and a new path
    // found should the relay go away. Both are said as they happen.
    int renewalsSeen = 0;
    int pathGeneration = 0;
    auto roomNews = [&] {
        if (o.meet.empty())
            return;
        if (room.renewals() != renewalsSeen) {
            renewalsSeen = room.renewals();
            std::fprintf(stderr, "ferrovox-sim: relay login renewed\n");
        }
        if (room.generation() != pathGeneration) {
            pathGeneration = room.generation();
            std::fprintf(stderr, "ferrovox-sim: new path %d: %s %s\n", pathGeneration,
                         icePathText(room.ice().path()), room.ice().pairText().c_str());
        }
    };

    // The handshake; the host lets the round trip settle for a second.
    std::uint64_t lobbySince = 0;
    while (link.state() != NetLink::State::Ready) {
        link.pump(nowMs());
        roomNews();
        if (o.hooks)
            o.hooks->pump();
        if (link.state() == NetLink::State::Failed)
            return failed(link);
        if (o.host && link.state() == NetLink::State::Lobby) {
            if (lobbySince == 0)
                lobbySince = nowMs() + 1;
            else if (nowMs() - lobbySince > 1000 && !link.startMatch(offer, nowMs())) {
                std::fprintf(stderr, "ferrovox-sim: %s\n", link.message().c_str());
                return 1;
            }
        }
        napMs(2);
    }
    std::fprintf(stderr, "ferrovox-sim: playing with %s\n", link.partnerName().c_str());

    // The match as agreed: the host's arena, tuning and generator; this
    // side's player (its script or its computer) and the other computer's.
    const int localTank = link.localTank();
    MatchSide own;
    own.name = name;
    if (o.ai) {
        own.driver = computerDriverRecord(o.aiLevel, o.aiSeed, localTank);
    } else {
        own.driver.kind = DRIVER_PERSON;
        own.driver.label = "script";
    }
    const char* slash = o.host ? std::strrchr(o.arena, '/') : nullptr;
    MatchPlan plan = networkMatchPlan(link, o.host ? offer.constants : Constants(), own,
                                      o.host ? (slash ? slash + 1 : o.arena) : link.arenaName());
    // The ladder's hooks need the recording too (the spectators' start, the report).
    plan.record = o.record != nullptr || o.hooks != nullptr;
    plan.date = replayDate(std::time(nullptr));
    const StartMessage& agreed = link.match();
    MatchWorld world;
    world.masks = &masks;
    MatchSession session(world, plan);
    const Constants& constants = session.tuning();
    if (!session.start().shots) {
        std::fprintf(stderr, "ferrovox-sim: not enough memory for %d shots\n", constants.maxShots);
        return 1;
    }
    MatchRun& run = session.run();

    // A computer driver plays without input delay unless one is asked for:
    // it then decides each update on the world just before it (perhaps with
    // the other tank's controls still predicted), where a delay would show it
    // its own tank before its last presses took effect.
    const int delay =
        o.inputDelay >= 0 ? o.inputDelay : networkInputDelay(link.roundTripMs(), o.ai);
    LinePrinter printer(o.every, o.hashEvery, agreed.updateLimit);
    // The replay: the agreed starting state, then each update once final.
    FinalUpdateRecorder recorder(session, link.session());
    if (o.record)
        printer.recordInto(&recorder);
    if (o.hooks) {
        printer.recordInto(&recorder);
        recorder.tell(o.hooks);
    }
    if (!link.beginMatch(world, run, delay, &printer, nowMs()))
        return failed(link);
    if (o.hooks)
        o.hooks->begun(session, agreed.updateLimit);

    // The local tank's driver: its key script (either key set) or the
    // computer its plan records, made as the game makes it.
    MatchKeyboard keyboard;
    EitherKeysSource keys(keyboard);
    MatchSources sources =
        makeSources(plan, localTank == 0 ? &keys : nullptr, localTank == 1 ? &keys : nullptr);
    ControlSource& local = sources[localTank];
    std::uint32_t junkState = 12345;
    NetPacer pacer(constants.logicUpdatesPerSecond, nowUs(start));
    const std::uint64_t matchStart = pacer.dueUs();
    std::uint64_t longestHoldUs = 0;
    std::uint64_t deepestResimUs = 0;
    int deepestResimDepth = 0;
    std::int64_t rollbacksSeen = 0;
    bool reconnecting = false;
    std::uint64_t silentFrom = 0;
    while (link.state() == NetLink::State::Playing) {
        link.pump(nowMs());
        roomNews();
        if (o.hooks)
            o.hooks->pump();
        if (link.reconnecting() != reconnecting) {
            reconnecting = link.reconnecting();
            if (reconnecting) {
                silentFrom = nowMs();
                std::fprintf(stderr, "ferrovox-sim: reconnecting\n");
            } else {
                std::fprintf(stderr, "ferrovox-sim: the other game is heard again after %llu ms\n",
                             static_cast<unsigned long long>(nowMs() - silentFrom));
            }
        }
        if (link.state() != NetLink::State::Playing)
            break;
        if (const std::uint64_t wait = pacer.waitUs(nowUs(start))) {
            std::this_thread::sleep_for(std::chrono::microseconds(wait > 2000 ? 2000 : wait));
            continue;
        }
        if (link.wantsLocalControls()) {
            // Asked once per update, in order (in step): the controls travel
            // as given and stay final whatever the local world later turns
            // out to be.
            if (!o.ai)
                keyboard.sample(script.keysFor(link.nextLocalUpdate() - link.inputDelay()));
            printer.given(link.nextLocalUpdate(), link.session().current());
        }
        for (int j = 0; j < o.junk; ++j)
            sendJunk(transport, junkState);
        const std::uint64_t cpuBefore = cpuUs();
        const bool ran = link.step(local, nowMs());
        const std::uint64_t cpuAfter = cpuUs();
        const std::uint64_t after = nowUs(start);
        if (link.session().rollbacks() != rollbacksSeen) {
            rollbacksSeen = link.session().rollbacks();
            if (link.session().lastRollbackDepth() >= deepestResimDepth) {
                if (link.session().lastRollbackDepth() > deepestResimDepth)
                    deepestResimUs = 0;
                deepestResimDepth = link.session().lastRollbackDepth();
                if (cpuAfter - cpuBefore > deepestResimUs)
                    deepestResimUs = cpuAfter - cpuBefore;
            }
        }
        if (ran) {
            if (after - pacer.dueUs() > longestHoldUs)
                longestHoldUs = after - pacer.dueUs();
            pacer.ran(after, link.pacingMs(pacer.periodMs()));
        } else {
            napMs(1);
        }
    }
    if (link.state() != NetLink::State::MatchOver) {
        // Stopped (a disagreement, a lost connection): the replay keeps the
        // updates both games agreed on, for the bug report. Nothing counts.
        session.end(false, false);
        if (o.hooks)
            o.hooks->ended(session.recording());
        if (o.record && writeRecord(o.record, session))
            std::fprintf(stderr,
                         "ferrovox-sim: the replay of the match up to update %lld is kept in %s\n",
                         static_cast<long long>(link.session().finalUpdates() - 1), o.record);
        return failed(link);
    }
    const std::uint64_t matchUs = nowUs(start) - matchStart;

    const MatchResult result = session.end(false);
    if (o.hooks)
        o.hooks->ended(session.recording());
    int code = 0;
    if (o.record && !writeRecord(o.record, session))
        code = 1;
    std::printf("result over %d timeup %d winner %d flawless %d updates %lld\n",
                result.over ? 1 : 0, result.timeUp ? 1 : 0, result.winner, result.flawless ? 1 : 0,
                static_cast<long long>(link.session().current()));
    std::fflush(stdout);
    if (o.stats) {
        const double seconds = static_cast<double>(matchUs) / 1e6;
        std::fprintf(
            stderr,
            "net stats rtt %d delay %d own_updates %lld rollbacks %lld deepest %d "
            "resim_us %llu "
            "hold_ms %.1f sent_bps %.0f received_bps %.0f hashes %llu seconds %.1f lead_ms "
            "%.1f\n",
            link.roundTripMs(), delay, static_cast<long long>(printer.slowestOwnControl()),
            static_cast<long long>(rollbacksSeen), link.session().deepestRollback(),
            static_cast<unsigned long long>(deepestResimUs), longestHoldUs / 1000.0,
            link.bytesSent() / seconds, link.bytesReceived() / seconds,
            static_cast<unsigned long long>(link.hashesCompared()), seconds, link.leadMs());
    }

    // Stay until the partner holds every control it needs to end the match
    // too (at most three seconds), then leave.
    const std::uint64_t lingerFrom = nowMs();
    while (!link.partnerHasAll() && nowMs() - lingerFrom < 3000 &&
           link.state() == NetLink::State::MatchOver) {
        link.pump(nowMs());
        napMs(5);
    }
    link.leave(nowMs());
    const std::uint64_t closeFrom = nowMs();
    while (nowMs() - closeFrom < 200) {
        TransportEvent e;
        while (transport.poll(e)) {
        }
        napMs(5);
    }
    // The room left and the relay given its allocations back (a moment).
    throughRoom.close();
    room.close(nowMs());
    while (!o.meet.empty() && !room.closed()) {
        room.pump(nowMs());
        napMs(2);
    }
    return code;
}
