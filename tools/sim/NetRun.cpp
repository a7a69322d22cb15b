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

// The tile masks the runner's matches collide with, loaded once.
TileMasks& tileMasks() {
    static TileMasks masks;
    return masks;
}

// One side of a network match, step by step: what it plays with, the way to
// the other game, the handshake, the match as agreed, the paced loop, the
// end, the measurements and the goodbye. Each step that can fail returns the
// runner's exit code (0: go on).
class NetRun {
  public:
    explicit NetRun(const NetRunOptions& o)
        : o_(o), start_(Clock::now()),
          transport_(o.meet.empty() ? static_cast<NetTransport&>(direct_) : throughRoom_),
          name_(o.name.empty() ? (o.host ? "Host" : "Guest") : o.name) {}
    int run();

  private:
    std::uint64_t nowMs() const { return nowUs(start_) / 1000; }
    int loadInputs();
    int makeOffer();
    void setUpLink();
    int connect();
    void roomNews();
    int handshake();
    int startMatch();
    void makeSources();
    // The paced loop until the match is no longer played.
    void play();
    void noteReconnecting();
    // One update when it is due; the measurements around it.
    void stepWhenDue();
    void noteRollback(std::uint64_t cpuUsed);
    int stopped();
    int endMatch();
    void printStats() const;
    void linger();

    const NetRunOptions& o_;
    const Clock::time_point start_;
    KeyScript script_;
    StartMessage offer_;
    EnetTransport direct_;
    RoomConnector room_;
    IceTransport throughRoom_;
    NetTransport& transport_;
    NetLink link_;
    std::unique_ptr<Logger> logger_;
    const std::string name_;
    // The room's news said so far.
    int renewalsSeen_ = 0;
    int pathGeneration_ = 0;
    // The match.
    int localTank_ = 0;
    MatchPlan plan_;
    MatchWorld world_;
    std::unique_ptr<MatchSession> session_;
    int delay_ = 0;
    std::unique_ptr<LinePrinter> printer_;
    std::unique_ptr<FinalUpdateRecorder> recorder_;
    MatchKeyboard keyboard_;
    EitherKeysSource keys_{keyboard_};
    MatchSources sources_;
    std::unique_ptr<NetPacer> pacer_;
    std::uint32_t junkState_ = 12345;
    bool reconnecting_ = false;
    std::uint64_t silentFrom_ = 0;
    // The measurements (--stats).
    std::uint64_t matchStart_ = 0;
    std::uint64_t matchUs_ = 0;
    std::uint64_t longestHoldUs_ = 0;
    std::uint64_t deepestResimUs_ = 0;
    int deepestResimDepth_ = 0;
    std::int64_t rollbacksSeen_ = 0;
};

int NetRun::run() {
    if (int code = loadInputs())
        return code;
    setUpLink();
    if (int code = connect())
        return code;
    if (int code = handshake())
        return code;
    if (int code = startMatch())
        return code;
    play();
    if (link_.state() != NetLink::State::MatchOver)
        return stopped();
    matchUs_ = nowUs(start_) - matchStart_;
    const int code = endMatch();
    if (o_.stats)
        printStats();
    linger();
    return code;
}

// The key script, the tile masks and (on the host) the match it offers.
int NetRun::loadInputs() {
    if (o_.script)
        if (int code = loadKeyScript(o_.script, script_))
            return code;
    std::string reason;
    if (!loadMasksHeadless(o_.gfx, tileMasks(), &reason)) {
        std::fprintf(stderr, "ferrovox-sim: %s\n", reason.c_str());
        return 1;
    }
    return o_.host ? makeOffer() : 0;
}

// The host's arena, tuning, generator and update limit.
int NetRun::makeOffer() {
    if (o_.tuning)
        offer_.constants = *o_.tuning;
    else if (!readTuning(o_.config, offer_.constants))
        return 1;
    if (!loadArena(o_.arena, offer_.arena))
        return 1;
    if (offer_.arena.greenStart.row < 0 || offer_.arena.redStart.row < 0) {
        std::fprintf(stderr, "ferrovox-sim: the arena %s is missing a tank start position\n",
                     o_.arena);
        return 1;
    }
    offer_.random = gameRandomState();
    offer_.updateLimit =
        o_.updates < 0 || o_.updates > INT32_MAX ? -1 : static_cast<std::int32_t>(o_.updates);
    if (!networkConstantsValid(offer_.constants)) {
        std::fprintf(stderr, "ferrovox-sim: these tuning values cannot be played over the "
                             "network\n");
        return 1;
    }
    return 0;
}

// The log, another version to be refused with, the faults asked for.
void NetRun::setUpLink() {
    if (!o_.log.empty()) {
        logger_.reset(new Logger(o_.log, "ferrovox-sim"));
        link_.setLogger(logger_.get());
        room_.setLogger(logger_.get());
    }
    if (o_.protocol >= 0 || !o_.version.empty())
        link_.setVersion(o_.protocol >= 0 ? static_cast<std::uint16_t>(o_.protocol)
                                          : NET_PROTOCOL_VERSION,
                         o_.version.empty() ? GAME_VERSION : o_.version);
    link_.setHashFault(o_.badHash);
    link_.setAckFault(o_.badAck);
}

// Through the meeting service, or straight to the host's address; then the
// link hosts or joins over it.
int NetRun::connect() {
    if (!o_.meet.empty()) {
        room_.setLocalAddresses(o_.locals);
        const int code = meetThroughRoom(o_, room_, [this] { return nowMs(); });
        if (code != 0)
            return code;
        if (!throughRoom_.open(&room_, o_.host, nowMs())) {
            std::fprintf(stderr, "ferrovox-sim: %s\n", throughRoom_.error().c_str());
            return 3;
        }
    } else if (o_.host ? !direct_.listen(o_.port) : !direct_.connect(o_.address, o_.port)) {
        std::fprintf(stderr, "ferrovox-sim: %s\n", direct_.error().c_str());
        return 3;
    }
    if (o_.host)
        link_.host(&transport_, name_, nowMs());
    else
        link_.join(&transport_, name_, nowMs());
    return 0;
}

// A match through the relay keeps its room (pumped by the transport carried
// over it): its relay login is renewed meanwhile, and a new path found should
// the relay go away. Both are said as they happen.
void NetRun::roomNews() {
    if (o_.meet.empty())
        return;
    if (room_.renewals() != renewalsSeen_) {
        renewalsSeen_ = room_.renewals();
        std::fprintf(stderr, "ferrovox-sim: relay login renewed\n");
    }
    if (room_.generation() != pathGeneration_) {
        pathGeneration_ = room_.generation();
        std::fprintf(stderr, "ferrovox-sim: new path %d: %s %s\n", pathGeneration_,
                     icePathText(room_.ice().path()), room_.ice().pairText().c_str());
    }
}

// The handshake; the host lets the round trip settle for a second.
int NetRun::handshake() {
    std::uint64_t lobbySince = 0;
    while (link_.state() != NetLink::State::Ready) {
        link_.pump(nowMs());
        roomNews();
        if (o_.hooks)
            o_.hooks->pump();
        if (link_.state() == NetLink::State::Failed)
            return failed(link_);
        if (o_.host && link_.state() == NetLink::State::Lobby) {
            if (lobbySince == 0)
                lobbySince = nowMs() + 1;
            else if (nowMs() - lobbySince > 1000 && !link_.startMatch(offer_, nowMs())) {
                std::fprintf(stderr, "ferrovox-sim: %s\n", link_.message().c_str());
                return 1;
            }
        }
        napMs(2);
    }
    std::fprintf(stderr, "ferrovox-sim: playing with %s\n", link_.partnerName().c_str());
    return 0;
}

// The match as agreed: the host's arena, tuning and generator; this side's
// player (its script or its computer) and the other computer's.
int NetRun::startMatch() {
    localTank_ = link_.localTank();
    MatchSide own;
    own.name = name_;
    if (o_.ai) {
        own.driver = computerDriverRecord(o_.aiLevel, o_.aiSeed, localTank_);
    } else {
        own.driver.kind = DRIVER_PERSON;
        own.driver.label = "script";
    }
    const char* slash = o_.host ? std::strrchr(o_.arena, '/') : nullptr;
    plan_ = networkMatchPlan(link_, o_.host ? offer_.constants : Constants(), own,
                             o_.host ? (slash ? slash + 1 : o_.arena) : link_.arenaName());
    // The ladder's hooks need the recording too (the spectators' start, the report).
    plan_.record = o_.record != nullptr || o_.hooks != nullptr;
    plan_.date = replayDate(std::time(nullptr));
    const StartMessage& agreed = link_.match();
    world_.masks = &tileMasks();
    session_ = std::make_unique<MatchSession>(world_, plan_);
    if (!session_->start().shots) {
        std::fprintf(stderr, "ferrovox-sim: not enough memory for %d shots\n",
                     session_->tuning().maxShots);
        return 1;
    }
    // A computer driver plays without input delay unless one is asked for:
    // it then decides each update on the world just before it (perhaps with
    // the other tank's controls still predicted), where a delay would show it
    // its own tank before its last presses took effect.
    delay_ = o_.inputDelay >= 0 ? o_.inputDelay : networkInputDelay(link_.roundTripMs(), o_.ai);
    printer_ = std::make_unique<LinePrinter>(o_.every, o_.hashEvery, agreed.updateLimit);
    // The replay: the agreed starting state, then each update once final.
    recorder_ = std::make_unique<FinalUpdateRecorder>(*session_, link_.session());
    if (o_.record)
        printer_->recordInto(recorder_.get());
    if (o_.hooks) {
        printer_->recordInto(recorder_.get());
        recorder_->tell(o_.hooks);
    }
    if (!link_.beginMatch(world_, session_->run(), delay_, printer_.get(), nowMs()))
        return failed(link_);
    if (o_.hooks)
        o_.hooks->begun(*session_, agreed.updateLimit);
    makeSources();
    pacer_ = std::make_unique<NetPacer>(session_->tuning().logicUpdatesPerSecond, nowUs(start_));
    matchStart_ = pacer_->dueUs();
    return 0;
}

// The local tank's driver: its key script (either key set) or the computer
// its plan records, made as the game makes it.
void NetRun::makeSources() {
    sources_ = ::makeSources(plan_, localTank_ == 0 ? &keys_ : nullptr,
                             localTank_ == 1 ? &keys_ : nullptr);
}

void NetRun::play() {
    while (link_.state() == NetLink::State::Playing) {
        link_.pump(nowMs());
        roomNews();
        if (o_.hooks)
            o_.hooks->pump();
        noteReconnecting();
        if (link_.state() != NetLink::State::Playing)
            break;
        stepWhenDue();
    }
}

// The other game silent for a while, and heard again.
void NetRun::noteReconnecting() {
    if (link_.reconnecting() == reconnecting_)
        return;
    reconnecting_ = link_.reconnecting();
    if (reconnecting_) {
        silentFrom_ = nowMs();
        std::fprintf(stderr, "ferrovox-sim: reconnecting\n");
    } else {
        std::fprintf(stderr, "ferrovox-sim: the other game is heard again after %llu ms\n",
                     static_cast<unsigned long long>(nowMs() - silentFrom_));
    }
}

void NetRun::stepWhenDue() {
    if (const std::uint64_t wait = pacer_->waitUs(nowUs(start_))) {
        std::this_thread::sleep_for(std::chrono::microseconds(wait > 2000 ? 2000 : wait));
        return;
    }
    if (link_.wantsLocalControls()) {
        // Asked once per update, in order (in step): the controls travel as
        // given and stay final whatever the local world later turns out to be.
        if (!o_.ai)
            keyboard_.sample(script_.keysFor(link_.nextLocalUpdate() - link_.inputDelay()));
        printer_->given(link_.nextLocalUpdate(), link_.session().current());
    }
    for (int j = 0; j < o_.junk; ++j)
        sendJunk(transport_, junkState_);
    const std::uint64_t cpuBefore = cpuUs();
    const bool ran = link_.step(sources_[localTank_], nowMs());
    const std::uint64_t cpuAfter = cpuUs();
    const std::uint64_t after = nowUs(start_);
    noteRollback(cpuAfter - cpuBefore);
    if (ran) {
        if (after - pacer_->dueUs() > longestHoldUs_)
            longestHoldUs_ = after - pacer_->dueUs();
        pacer_->ran(after, link_.pacingMs(pacer_->periodMs()));
    } else {
        napMs(1);
    }
}

// A step that went back: the processor time of the deepest one.
void NetRun::noteRollback(std::uint64_t cpuUsed) {
    const RollbackSession& rollback = link_.session();
    if (rollback.rollbacks() == rollbacksSeen_)
        return;
    rollbacksSeen_ = rollback.rollbacks();
    if (rollback.lastRollbackDepth() < deepestResimDepth_)
        return;
    if (rollback.lastRollbackDepth() > deepestResimDepth_)
        deepestResimUs_ = 0;
    deepestResimDepth_ = rollback.lastRollbackDepth();
    if (cpuUsed > deepestResimUs_)
        deepestResimUs_ = cpuUsed;
}

// Stopped (a disagreement, a lost connection): the replay keeps the updates
// both games agreed on, for the bug report. Nothing counts.
int NetRun::stopped() {
    session_->end(false, false);
    if (o_.hooks)
        o_.hooks->ended(session_->recording());
    if (o_.record && writeRecord(o_.record, *session_))
        std::fprintf(stderr,
                     "ferrovox-sim: the replay of the match up to update %lld is kept in %s\n",
                     static_cast<long long>(link_.session().finalUpdates() - 1), o_.record);
    return failed(link_);
}

// The match played out: its result line, and its replay.
int NetRun::endMatch() {
    const MatchResult result = session_->end(false);
    if (o_.hooks)
        o_.hooks->ended(session_->recording());
    int code = 0;
    if (o_.record && !writeRecord(o_.record, *session_))
        code = 1;
    std::printf("result over %d timeup %d winner %d flawless %d updates %lld\n",
                result.over ? 1 : 0, result.timeUp ? 1 : 0, result.winner, result.flawless ? 1 : 0,
                static_cast<long long>(link_.session().current()));
    std::fflush(stdout);
    return code;
}

void NetRun::printStats() const {
    const double seconds = static_cast<double>(matchUs_) / 1e6;
    std::fprintf(stderr,
                 "net stats rtt %d delay %d own_updates %lld rollbacks %lld deepest %d "
                 "resim_us %llu "
                 "hold_ms %.1f sent_bps %.0f received_bps %.0f hashes %llu seconds %.1f lead_ms "
                 "%.1f\n",
                 link_.roundTripMs(), delay_, static_cast<long long>(printer_->slowestOwnControl()),
                 static_cast<long long>(rollbacksSeen_), link_.session().deepestRollback(),
                 static_cast<unsigned long long>(deepestResimUs_), longestHoldUs_ / 1000.0,
                 link_.bytesSent() / seconds, link_.bytesReceived() / seconds,
                 static_cast<unsigned long long>(link_.hashesCompared()), seconds, link_.leadMs());
}

// Stay until the other game holds every control it needs to end the match
// too (at most three seconds), then leave; the room left and the relay given
// its allocations back (a moment).
void NetRun::linger() {
    const std::uint64_t lingerFrom = nowMs();
    while (!link_.partnerHasAll() && nowMs() - lingerFrom < 3000 &&
           link_.state() == NetLink::State::MatchOver) {
        link_.pump(nowMs());
        napMs(5);
    }
    link_.leave(nowMs());
    const std::uint64_t closeFrom = nowMs();
    while (nowMs() - closeFrom < 200) {
        TransportEvent e;
        while (transport_.poll(e)) {
        }
        napMs(5);
    }
    throughRoom_.close();
    room_.close(nowMs());
    while (!o_.meet.empty() && !room_.closed()) {
        room_.pump(nowMs());
        napMs(2);
    }
}

} // namespace

int runNetMatch(const NetRunOptions& o) {
    return NetRun(o).run();
}
