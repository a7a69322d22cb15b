// ferrovox-sim: the headless match runner. It runs the game's own match code
// from the game's start state, one logic update after another as fast as it
// can, without display or sound, and prints what happened.
#include "GifClip.h"
#include "KeyScript.h"
#include "LadderRun.h"
#include "NetRun.h"
#include "SimAllegro.h"
#include "SimClip.h"
#include "SimShared.h"

#include "ai/AiLevel.h"
#include "ai/ComputerDriver.h"
#include "arena/Arena.h"
#include "config/Constants.h"
#include "control/KeyboardSource.h"
#include "control/MatchKeys.h"
#include "core/Random.h"
#include "core/ResourceIds.h"
#include "match/MatchResult.h"
#include "match/MatchRun.h"
#include "match/MatchSound.h"
#include "match/MatchWorld.h"
#include "match/SoundOutput.h"
#include "match/StateHash.h"
#include "net/EnetTransport.h"
#include "net/Protocol.h"
#include "replay/Replay.h"
#include "replay/ReplayRecorder.h"
#include "replay/ReplaySource.h"
#include "session/MatchSession.h"
#include "shell/GameFolders.h"

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace {

const char* const USAGE =
    "ferrovox-sim: the headless Ferrovox match runner.\n"
    "It reads the rock images from the game's gfx/ folder: the one beside it in a\n"
    "game folder, PREFIX/share/ferrovox/gfx/ when installed as PREFIX/bin/ferrovox-sim.\n"
    "\n"
    "  ferrovox-sim --constants [--config FILE]\n"
    "      Reads FILE as the game reads constants.cfg (defaults without FILE; nothing\n"
    "      is written), repairs the values and prints the 21 constants in the file's\n"
    "      order and format.\n"
    "  ferrovox-sim --arena FILE --dump-arena\n"
    "      Loads the arena (the random generator started afresh) and prints 19 rows of\n"
    "      25 tiles (\".012345B\" for kinds 0 to 7), 19 rows of 25 mirror flags (0/1),\n"
    "      then \"green ROW COL\" and \"red ROW COL\". Exit code 1 when it cannot be loaded.\n"
    "  ferrovox-sim --arena FILE [--config FILE] [--script FILE] [--updates N]\n"
    "               [--every K] [--events] [--tiles] [--hash-every K] [--gfx DIR]\n"
    "               [--green-ai LEVEL] [--red-ai LEVEL] [--ai-seed N]\n"
    "      Loads the arena as above, puts both tanks on their start cells, starts a\n"
    "      match and runs logic updates until the match would end (run-out over or ESC\n"
    "      released) or N updates have run. After update I (from 0; with --every K only\n"
    "      when I is a multiple of K, and always after the last) it prints\n"
    "        tick I left L green X Y BODY GUN SPEED LEVER HEAT ARMOR RELOAD\n"
    "             red X Y BODY GUN SPEED LEVER HEAT ARMOR RELOAD shots S particles P\n"
    "      (one line; L is the match clock as the update saw it, S and P the live shots\n"
    "      and particles). --events prints every sound call of an update before its\n"
    "      line:\n"
    "        sound play ID PAN VOL FREQ LOOP VOICE | sound adjust ID PAN VOL FREQ LOOP\n"
    "        sound stop ID | sound move VOICE VOL PAN | sound voicestop VOICE\n"
    "      (voices numbered from 0 in the order of the plays). --tiles prints, before\n"
    "      the tick line, \"tile I ROW COL KIND\" for every arena cell that update I\n"
    "      changed (a shot wearing rock down; KIND as in --dump-arena). At the end:\n"
    "        result over O timeup T winner W flawless F updates N\n"
    "      --hash-every K prints \"hash I HEX\" after the tick line of update I when I\n"
    "      is a multiple of K, and after the last: HEX is the 16-digit state hash of the\n"
    "      match (tanks, shots, particles, arena cells, clock, random generator).\n"
    "      --gfx DIR reads the rock images from DIR instead.\n"
    "      --green-ai LEVEL and --red-ai LEVEL give that tank to a computer opponent\n"
    "      (LEVEL: rookie, veteran, ace or master, any case); a tank without one\n"
    "      follows the key script. --ai-seed N (default 1) seeds the computer\n"
    "      opponents' own random stream: the same seed plays the same match.\n"
    "      --record FILE writes the replay of the match to FILE (docs/replay-format.md).\n"
    "  ferrovox-sim --replay FILE [--every K] [--events] [--hash-every K] [--gfx DIR]\n"
    "      Plays a recorded match back from its own starting state (tuning, arena,\n"
    "      random generator) and prints the same lines as the live run did. Every\n"
    "      recorded state hash is compared as the playback reaches it: at the first\n"
    "      that differs the runner prints \"mismatch I recorded HEX now HEX\" and ends\n"
    "      with exit code 3; a result other than the recorded one is exit code 3 too.\n"
    "  ferrovox-sim --replay FILE --gif OUT.gif [--from S] [--to S] [--scale 0.5|1]\n"
    "      Also draws the match from second S (default 0) to second S (default the\n"
    "      end) with the game's own drawing code and images (its gfx/ folder, as\n"
    "      above) into an animated GIF at 15 frames per second (frame I shows the\n"
    "      match after update FROM + 2*I at 30 updates per second), at half size\n"
    "      (--scale 0.5, the default) or full size (--scale 1). A progress line goes\n"
    "      to standard error.\n"
    "  ferrovox-sim --net-host PORT --arena FILE [--config FILE] [OPTIONS]\n"
    "  ferrovox-sim --net-join HOST:PORT [OPTIONS]\n"
    "      One side of a network match over UDP: the host (green) listens on PORT,\n"
    "      the guest (red) connects to it; the host's arena, tuning and --updates are\n"
    "      used by both. Each side's tank is driven by its own --script (either key\n"
    "      set) or by a computer driver (--green-ai LEVEL on the host, --red-ai LEVEL\n"
    "      on the guest, seeded by --ai-seed N; a side drives only its own tank),\n"
    "      paced at the logic rate like the game. The usual tick, hash and\n"
    "      result lines are printed once their update is final, so both sides print\n"
    "      the same. --name NAME is the player's name; --net-delay N fixes the input\n"
    "      delay (default: 0, or 1 above 60 ms round trip for a key script; 0 for a\n"
    "      computer driver); --net-stats prints the\n"
    "      measurements to stderr; --net-log FILE writes the network's log lines\n"
    "      (refused packets among them) to FILE; --net-junk N sends N junk packets\n"
    "      to the other game every update (to test it); --net-bad-hash U sends this\n"
    "      side's state hash of update U altered (to test a disagreement, which\n"
    "      stops the match on both); --net-bad-ack makes every controls packet\n"
    "      acknowledge updates no game has sent (a hostile peer, to test it).\n"
    "      --record FILE writes this side's replay of the\n"
    "      match, also when it stops on a disagreement or a lost connection (then\n"
    "      with the updates both games agreed on). Exit code 3 when the connection\n"
    "      fails or the games disagree (the reason on stderr).\n"
    "  ferrovox-sim --net-host-room SERVER[:PORT] --arena FILE [OPTIONS]\n"
    "  ferrovox-sim --net-join-room SERVER[:PORT] CODE [OPTIONS]\n"
    "      The same match through home routers, met at the meeting service SERVER\n"
    "      (ferrovox-meet, port 27532 by default): the host prints \"room CODE\" as\n"
    "      soon as the room exists, the guest joins with that code; once a path is\n"
    "      open each prints \"path direct\" or \"path relayed\", then the lines\n"
    "      above. --net-local ADDRESS (repeatable) offers only these local\n"
    "      addresses. Exit code 1 when the code is unknown, expired or taken, or\n"
    "      no meeting service answers (within 10 s); 3 when no path opens.\n"
    "  ferrovox-sim --ladder SERVER[:PORT] --name NAME [--key FILE] [OPTIONS]\n"
    "      One quick match on the ladder service SERVER (ferrovox-ladder, port 27600\n"
    "      by default), signed with the key in FILE (default ladder.key, made when\n"
    "      missing, readable by its owner only): prints \"account NAME rating R\n"
    "      deviation D matches M\", queues, prints \"paired MATCH host|guest arena A\n"
    "      against NAME R after S s\", plays the match through the meeting service\n"
    "      the ladder names on the arena it drew (the lines of a network match), sends\n"
    "      the recording and prints the verdict: \"ladder change|held|nothing rating\n"
    "      B -> A (+C) deviation ...: REASON\". --green-ai or --red-ai LEVEL gives the\n"
    "      tank to a computer whichever side it plays; --no-watching keeps a hosted\n"
    "      match from spectators; --ladder-wait S (default 120) bounds the waits.\n"
    "      To test the ladder: --ladder-alter-control U sends the recording with one\n"
    "      control of update U changed, --ladder-claim-winner W claiming winner W.\n"
    "  ferrovox-sim --spectate SERVER[:PORT] CODE [--every K] [--hash-every K]\n"
    "      Watches the live match of CODE through the ladder service, a couple of\n"
    "      seconds behind, and prints the tick, hash and result lines its players\n"
    "      print. Exit code 3 when the match breaks off.\n"
    "\n"
    "Key scripts: lines \"UPDATE KEY down|up\"; the key is down from update UPDATE on\n"
    "until a later line lifts it. Blank lines and lines starting with # are ignored.\n"
    "KEY is one of Q W A S E D U I J K O L 7_PAD 8_PAD 4_PAD 5_PAD 9_PAD 6_PAD ESC.\n"
    "A bad line is reported with its number and exit code 2.\n"
    "\n"
    "Exit codes: 0 done; 1 an arena, image or replay could not be loaded (a bad\n"
    "replay is named with the byte where it goes wrong) or a file could not be\n"
    "written, the arena has no start cell for a tank, or the shot store could not be\n"
    "made; 2 bad command line or script; 3 a replay played otherwise than recorded,\n"
    "or a network connection failed.\n"
    "The runner writes no file unless --record, --gif or --net-log asks for one.\n";

int usageError(const char* what) {
    std::fprintf(stderr, "ferrovox-sim: %s (see --help)\n", what);
    return 2;
}

bool parseCount(const char* text, std::int64_t minimum, std::int64_t& out) {
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < minimum)
        return false;
    out = v;
    return true;
}

int printConstants(const Constants& c) {
    for (int i = 0; i < CONSTANT_COUNT; ++i)
        std::printf("%s\n", constantLine(c, i).c_str());
    return 0;
}

int dumpArena(const Arena& arena) {
    static const char KIND_CHARACTERS[] = ".012345B";
    for (int r = 0; r < ARENA_ROWS; ++r) {
        char line[ARENA_COLUMNS + 1];
        for (int c = 0; c < ARENA_COLUMNS; ++c) {
            int kind = arena.tileAt(r, c);
            line[c] = kind >= 0 && kind <= 7 ? KIND_CHARACTERS[kind] : '?';
        }
        line[ARENA_COLUMNS] = '\0';
        std::printf("%s\n", line);
    }
    for (int r = 0; r < ARENA_ROWS; ++r) {
        char line[ARENA_COLUMNS + 1];
        for (int c = 0; c < ARENA_COLUMNS; ++c)
            line[c] = arena.isMirrored(r, c) ? '1' : '0';
        line[ARENA_COLUMNS] = '\0';
        std::printf("%s\n", line);
    }
    std::printf("green %d %d\n", arena.greenStart.row, arena.greenStart.column);
    std::printf("red %d %d\n", arena.redStart.row, arena.redStart.column);
    return 0;
}

// Prints every sound call as it is made; every sample counts as loaded and
// every play gets the next voice number.
class PrintingSoundOutput : public SoundOutput {
  public:
    bool hasSample(int id) const override { return id >= 0 && id < SFX_COUNT; }
    int play(int id, int volume, int pan, int frequency, bool loop) override {
        int voice = nextVoice_++;
        std::printf("sound play %s %d %d %d %d %d\n", sampleIdNames[id], pan, volume, frequency,
                    loop ? 1 : 0, voice);
        return voice;
    }
    void adjust(int id, int volume, int pan, int frequency, bool loop) override {
        std::printf("sound adjust %s %d %d %d %d\n", sampleIdNames[id], pan, volume, frequency,
                    loop ? 1 : 0);
    }
    void stop(int id) override { std::printf("sound stop %s\n", sampleIdNames[id]); }
    // A voice is always moved with its volume first, then its pan: one line.
    void voiceSetVolume(int, int volume) override { pendingVolume_ = volume; }
    void voiceSetPan(int voice, int pan) override {
        std::printf("sound move %d %d %d\n", voice, pendingVolume_, pan);
    }
    void voiceStop(int voice) override { std::printf("sound voicestop %d\n", voice); }

  private:
    int nextVoice_ = 0;
    int pendingVolume_ = 0;
};

struct RunOptions {
    const char* arena = nullptr;
    const char* config = nullptr;
    const char* script = nullptr;
    const char* record = nullptr;
    const char* replay = nullptr;
    const char* gif = nullptr;
    double gifFrom = 0.0;
    double gifTo = -1.0; // the end
    int gifShrink = 2;
    std::string gfx; // the game's own gfx/ unless --gfx names another
    std::int64_t updates = -1;
    std::int64_t every = 1;
    std::int64_t hashEvery = 0; // 0: no hash lines
    bool events = false;
    bool tiles = false;
    bool ai[2] = {false, false};
    AiLevel aiLevel[2] = {AiLevel::Rookie, AiLevel::Rookie};
    std::int64_t aiSeed = 1;
};

const char* baseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

int runMatch(const RunOptions& o) {
    // With --gif the clip maker draws the match as it goes.
    std::unique_ptr<ClipMaker> clip(o.gif ? new ClipMaker : nullptr);
    MatchWorld world;
    Replay replay;
    const bool playback = o.replay != nullptr;
    const std::uint32_t seed = static_cast<std::uint32_t>(o.aiSeed);

    // The match: the replay's own start, or the arena, tuning and drivers asked for.
    MatchPlan plan;
    KeyScript script;
    if (playback) {
        ReplayReadResult read = readReplayFile(o.replay, replay);
        if (!read.ok) {
            std::fprintf(stderr, "ferrovox-sim: %s: %s\n", o.replay, read.text().c_str());
            return 1;
        }
        plan = replayMatchPlan(replay);
    } else {
        readTuning(o.config, plan.tuning);
        if (o.script) {
            if (!loadKeyScript(o.script, script))
                return 2;
        }
        if (!loadArena(o.arena, plan.arena))
            return 1;
        if (!plan.arena.hasStartCells()) {
            std::fprintf(stderr, "ferrovox-sim: the arena %s is missing a tank start position\n",
                         o.arena);
            return 1;
        }
        plan.arenaName = baseName(o.arena);
        plan.sides[0].name = "Green";
        plan.sides[1].name = "Red";
        for (int t = 0; t < 2; ++t) {
            if (o.ai[t]) {
                plan.sides[t].driver = computerDriverRecord(o.aiLevel[t], seed, t);
            } else {
                plan.sides[t].driver.kind = DRIVER_PERSON;
                plan.sides[t].driver.label = "script";
            }
        }
        plan.record = o.record != nullptr;
        plan.date = replayDate(std::time(nullptr));
    }
    const Constants& constants = plan.tuning;

    static TileMasks masks;
    std::string reason;
    if (!loadMasksHeadless(o.gfx, masks, &reason)) {
        std::fprintf(stderr, "ferrovox-sim: %s\n", reason.c_str());
        return 1;
    }
    if (playback && replay.masksFingerprint != 0 &&
        replay.masksFingerprint != fingerprintBytes(masks.solid, sizeof masks.solid))
        std::fprintf(stderr,
                     "ferrovox-sim: the rock images in %s are not those the replay was "
                     "recorded with (give --gfx)\n",
                     o.gfx.c_str());

    PrintingSoundOutput output;
    MatchSound sound;
    world.masks = &masks;
    world.sound = o.events ? &sound : nullptr;
    MatchSession session(world, plan);
    sound.output = &output;
    sound.enabled = true;
    sound.constants = &session.tuning();
    const MatchStartCheck check = session.start();
    if (!check.shots) {
        std::fprintf(stderr, "ferrovox-sim: not enough memory for %d shots\n", constants.maxShots);
        return 1;
    }
    if (!check.particles && constants.maxParticles > 0)
        std::fprintf(stderr, "ferrovox-sim: not enough memory for particles, running without\n");

    MatchRun& run = session.run();
    MatchKeyboard keyboard;
    KeyboardSource greenKeys(keyboard);
    KeyboardSource redKeys(keyboard);
    ReplaySource greenReplay(replay);
    ReplaySource redReplay(replay);
    ComputerDriver greenDriver(o.aiLevel[0], computerDriverSeed(seed, 0));
    ComputerDriver redDriver(o.aiLevel[1], computerDriverSeed(seed, 1));
    ControlSource& greenSource = playback  ? static_cast<ControlSource&>(greenReplay)
                                 : o.ai[0] ? static_cast<ControlSource&>(greenDriver)
                                           : greenKeys;
    ControlSource& redSource = playback  ? static_cast<ControlSource&>(redReplay)
                               : o.ai[1] ? static_cast<ControlSource&>(redDriver)
                                         : redKeys;
    ReplayChecker checker(replay);
    const std::int64_t limit = playback ? replay.updates : o.updates;

    // The clip: frames after updates first, first + step, ... below last.
    const std::int64_t rate = constants.logicUpdatesPerSecond;
    const std::int64_t step = rate >= 30 ? rate / 15 : 1;
    const int fps = static_cast<int>(rate / step);
    const std::int64_t clipFirst = static_cast<std::int64_t>(o.gifFrom * rate);
    std::int64_t clipEnd = o.gifTo < 0 ? limit : static_cast<std::int64_t>(o.gifTo * rate);
    if (limit >= 0 && clipEnd > limit)
        clipEnd = limit;
    const std::int64_t clipFrames =
        clipEnd > clipFirst ? (clipEnd - clipFirst + step - 1) / step : 0;
    if (clip) {
        std::string why;
        if (clipFrames <= 0) {
            std::fprintf(stderr, "ferrovox-sim: the clip has no frames (--from %g --to %g)\n",
                         o.gifFrom, o.gifTo);
            return 2;
        }
        if (!clip->start(o.gif, locateGameFolders().dataFolder, o.gifShrink, &why)) {
            std::fprintf(stderr, "ferrovox-sim: %s\n", why.c_str());
            return 1;
        }
    }

    std::int64_t done = 0;
    bool mismatch = false;
    // The cells as the last update left them, for --tiles.
    std::int32_t cells[ARENA_ROWS][ARENA_COLUMNS];
    const Arena& arena = *world.arena;
    std::memcpy(cells, arena.tiles, sizeof cells);
    while (!run.finished() && (limit < 0 || done < limit)) {
        const std::int32_t left = world.ticksLeft;
        if (!playback)
            keyboard.sample(script.keysFor(done));
        session.update(greenSource, redSource);
        if (o.tiles)
            for (int row = 0; row < ARENA_ROWS; ++row)
                for (int column = 0; column < ARENA_COLUMNS; ++column)
                    if (arena.tiles[row][column] != cells[row][column]) {
                        cells[row][column] = arena.tiles[row][column];
                        std::printf("tile %lld %d %d %d\n", static_cast<long long>(done), row,
                                    column, static_cast<int>(cells[row][column]));
                    }
        if (!playback && keyboard.released(MK_ESC))
            run.stopRequested = true;
        const bool last = run.finished() || done + 1 == limit;
        if (done % o.every == 0 || last) {
            std::printf("tick %lld left %d", static_cast<long long>(done), left);
            printTank("green", world.greenTank);
            printTank("red", world.redTank);
            std::printf(" shots %d particles %d\n", world.liveShots(), world.liveParticles());
        }
        if (o.hashEvery > 0 && (done % o.hashEvery == 0 || last))
            std::printf("hash %lld %016" PRIx64 "\n", static_cast<long long>(done),
                        matchStateHash(world, run));
        if (clip && done >= clipFirst && done < clipEnd && (done - clipFirst) % step == 0) {
            std::string why;
            const int frame = clip->frames();
            if (!clip->frame(session.picture(), gifDelay(frame, fps), &why)) {
                std::fprintf(stderr, "\nferrovox-sim: %s\n", why.c_str());
                return 1;
            }
            if ((frame + 1) % 15 == 0 || frame + 1 == clipFrames)
                std::fprintf(stderr, "\rferrovox-sim: %s: frame %d of %lld", o.gif, frame + 1,
                             static_cast<long long>(clipFrames));
        }
        if (playback && !checker.check(done, world, run)) {
            std::printf("mismatch %lld recorded %016" PRIx64 " now %016" PRIx64 "\n",
                        static_cast<long long>(done), checker.expected, checker.actual);
            std::fprintf(stderr,
                         "ferrovox-sim: %s: the match differs from the recording after update "
                         "%lld\n",
                         o.replay, static_cast<long long>(done));
            mismatch = true;
            ++done;
            break;
        }
        ++done;
    }
    const MatchResult result = session.end(false);
    if (!mismatch)
        std::printf("result over %d timeup %d winner %d flawless %d updates %lld\n",
                    result.over ? 1 : 0, result.timeUp ? 1 : 0, result.winner,
                    result.flawless ? 1 : 0, static_cast<long long>(done));
    int code = 0;
    if (playback && !mismatch) {
        const ReplayResult& want = replay.result;
        if (done != replay.updates || want.over != result.over || want.timeUp != result.timeUp ||
            (want.over && want.winner != result.winner) || want.flawless != result.flawless) {
            std::printf("mismatch result\n");
            std::fprintf(stderr, "ferrovox-sim: %s: the match ended otherwise than recorded\n",
                         o.replay);
            code = 3;
        }
    }
    if (mismatch)
        code = 3;
    if (clip && code != 0) {
        // A clip of a replay that does not play as recorded would show a
        // match that never was: none is left behind.
        clip->discard();
        std::fprintf(stderr, "\nferrovox-sim: %s: no clip written\n", o.gif);
    } else if (clip) {
        std::string why;
        std::fprintf(stderr, "\n");
        if (!clip->finish(&why)) {
            std::fprintf(stderr, "ferrovox-sim: %s\n", why.c_str());
            code = 1;
        }
    }
    if (const Replay* recorded = session.recording()) {
        std::string why;
        if (!writeReplayFile(o.record, *recorded, &why)) {
            std::fprintf(stderr, "ferrovox-sim: %s\n", why.c_str());
            code = 1;
        }
    }
    if (std::fflush(stdout) != 0)
        return 1;
    return code;
}

} // namespace

int main(int argc, char** argv) {
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);

    bool constantsMode = false;
    bool dump = false;
    RunOptions o;
    o.gfx = joinPath(locateGameFolders().dataFolder, "gfx/");
    bool net = false;
    NetRunOptions n;
    LadderRunOptions ladder;
    std::string spectateServer, spectateCode;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char*& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        const char* text = nullptr;
        if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (a == "--constants") {
            constantsMode = true;
        } else if (a == "--dump-arena") {
            dump = true;
        } else if (a == "--events") {
            o.events = true;
        } else if (a == "--tiles") {
            o.tiles = true;
        } else if (a == "--config") {
            if (!value(o.config))
                return usageError("--config needs a file");
        } else if (a == "--arena") {
            if (!value(o.arena))
                return usageError("--arena needs a file");
        } else if (a == "--script") {
            if (!value(o.script))
                return usageError("--script needs a file");
        } else if (a == "--record") {
            if (!value(o.record))
                return usageError("--record needs a file");
        } else if (a == "--replay") {
            if (!value(o.replay))
                return usageError("--replay needs a file");
        } else if (a == "--gif") {
            if (!value(o.gif))
                return usageError("--gif needs a file");
        } else if (a == "--from" || a == "--to") {
            char* end = nullptr;
            double seconds = value(text) ? std::strtod(text, &end) : -1.0;
            if (!text || end == text || *end != '\0' || !(seconds >= 0.0) || seconds > 1e7)
                return usageError("--from and --to need seconds from 0");
            (a == "--from" ? o.gifFrom : o.gifTo) = seconds;
        } else if (a == "--scale") {
            if (!value(text) || (std::strcmp(text, "0.5") != 0 && std::strcmp(text, "1") != 0))
                return usageError("--scale is 0.5 or 1");
            o.gifShrink = std::strcmp(text, "1") == 0 ? 1 : 2;
        } else if (a == "--gfx") {
            if (!value(text))
                return usageError("--gfx needs a folder");
            o.gfx = text;
            if (!o.gfx.empty() && o.gfx.back() != '/')
                o.gfx += '/';
        } else if (a == "--green-ai" || a == "--red-ai") {
            const int t = a == "--green-ai" ? 0 : 1;
            if (!value(text) || !parseAiLevel(text, o.aiLevel[t])) {
                std::string why = a + " needs a level: " + aiLevelChoices();
                return usageError(why.c_str());
            }
            o.ai[t] = true;
        } else if (a == "--ai-seed") {
            if (!value(text) || !parseCount(text, 0, o.aiSeed) || o.aiSeed > 4294967295LL)
                return usageError("--ai-seed needs a whole number from 0 to 4294967295");
        } else if (a == "--updates") {
            if (!value(text) || !parseCount(text, 0, o.updates))
                return usageError("--updates needs a whole number from 0");
        } else if (a == "--hash-every") {
            if (!value(text) || !parseCount(text, 1, o.hashEvery))
                return usageError("--hash-every needs a whole number from 1");
        } else if (a == "--net-host") {
            std::int64_t port = 0;
            if (!value(text) || !parseCount(text, 1, port) || port > 65535)
                return usageError("--net-host needs a port from 1 to 65535");
            net = true;
            n.host = true;
            n.port = static_cast<int>(port);
        } else if (a == "--net-join") {
            if (!value(text) || !splitAddress(text, DEFAULT_NET_PORT, n.address, n.port))
                return usageError("--net-join needs HOST:PORT");
            net = true;
            n.host = false;
        } else if (a == "--net-host-room") {
            if (!value(text) || *text == '\0')
                return usageError("--net-host-room needs SERVER[:PORT]");
            net = true;
            n.host = true;
            n.meet = text;
        } else if (a == "--net-join-room") {
            if (!value(text) || *text == '\0' || i + 1 >= argc)
                return usageError("--net-join-room needs SERVER[:PORT] CODE");
            net = true;
            n.host = false;
            n.meet = text;
            n.code = argv[++i];
        } else if (a == "--ladder") {
            if (!value(text) || *text == '\0')
                return usageError("--ladder needs SERVER[:PORT]");
            ladder.server = text;
        } else if (a == "--key") {
            if (!value(text))
                return usageError("--key needs a file");
            ladder.keyFile = text;
        } else if (a == "--no-watching") {
            ladder.watchable = false;
        } else if (a == "--ladder-wait") {
            std::int64_t w = 0;
            if (!value(text) || !parseCount(text, 1, w) || w > 3600)
                return usageError("--ladder-wait needs seconds from 1 to 3600");
            ladder.waitSeconds = static_cast<int>(w);
        } else if (a == "--ladder-alter-control") {
            if (!value(text) || !parseCount(text, 0, ladder.alterUpdate))
                return usageError("--ladder-alter-control needs an update number");
        } else if (a == "--ladder-claim-winner") {
            std::int64_t w = 0;
            if (!value(text) || !parseCount(text, 0, w) || w > 2)
                return usageError("--ladder-claim-winner needs 0 (green), 1 (red) or 2 (a draw)");
            ladder.claimWinner = w == 2 ? -1 : static_cast<int>(w);
        } else if (a == "--spectate") {
            if (!value(text) || *text == '\0' || i + 1 >= argc)
                return usageError("--spectate needs SERVER[:PORT] CODE");
            spectateServer = text;
            spectateCode = argv[++i];
        } else if (a == "--net-local") {
            if (!value(text))
                return usageError("--net-local needs an address");
            n.locals.push_back(text);
        } else if (a == "--name") {
            if (!value(text))
                return usageError("--name needs a name");
            n.name = text;
        } else if (a == "--net-delay") {
            std::int64_t d = 0;
            if (!value(text) || !parseCount(text, 0, d) || d > 4)
                return usageError("--net-delay needs a whole number from 0 to 4");
            n.inputDelay = static_cast<int>(d);
        } else if (a == "--net-protocol") {
            std::int64_t p = 0;
            if (!value(text) || !parseCount(text, 0, p) || p > 65535)
                return usageError("--net-protocol needs a whole number");
            n.protocol = static_cast<int>(p);
        } else if (a == "--net-version") {
            if (!value(text))
                return usageError("--net-version needs a text");
            n.version = text;
        } else if (a == "--net-stats") {
            n.stats = true;
        } else if (a == "--net-log") {
            if (!value(text))
                return usageError("--net-log needs a file");
            n.log = text;
        } else if (a == "--net-junk") {
            std::int64_t j = 0;
            if (!value(text) || !parseCount(text, 0, j) || j > 100)
                return usageError("--net-junk needs a whole number from 0 to 100");
            n.junk = static_cast<int>(j);
        } else if (a == "--net-bad-ack") {
            n.badAck = true;
        } else if (a == "--net-bad-hash") {
            if (!value(text) || !parseCount(text, 0, n.badHash))
                return usageError("--net-bad-hash needs an update number");
        } else if (a == "--every") {
            if (!value(text) || !parseCount(text, 1, o.every))
                return usageError("--every needs a whole number from 1");
        } else {
            std::string why = "unknown option " + a;
            return usageError(why.c_str());
        }
    }

    if (constantsMode) {
        if (o.arena || dump)
            return usageError("--constants takes no arena");
        Constants c;
        readTuning(o.config, c);
        return printConstants(c);
    }
    if (!spectateServer.empty())
        return runSpectator(spectateServer, spectateCode, o.gfx, o.every, o.hashEvery);
    if (!ladder.server.empty()) {
        if (net || o.arena)
            return usageError("--ladder plays on the arena the ladder draws, through its meeting "
                              "service: no --arena or --net-... address");
        n.config = o.config;
        n.script = o.script;
        n.gfx = o.gfx;
        n.updates = o.updates;
        n.every = o.every;
        n.hashEvery = o.hashEvery;
        n.record = o.record;
        n.ai = o.ai[0] || o.ai[1];
        n.aiLevel = o.ai[0] ? o.aiLevel[0] : o.aiLevel[1];
        n.aiSeed = static_cast<std::uint32_t>(o.aiSeed);
        if (n.ai && o.script)
            return usageError("a ladder side is driven by --script or by its computer driver, "
                              "not both");
        return runLadderMatch(ladder, n);
    }
    if (net) {
        if (n.host && !o.arena)
            return usageError("--net-host needs --arena FILE");
        n.arena = o.arena;
        n.config = o.config;
        n.script = o.script;
        n.gfx = o.gfx;
        n.updates = o.updates;
        n.every = o.every;
        n.hashEvery = o.hashEvery;
        n.record = o.record;
        // Each side drives only its own tank: the host green, the guest red.
        if (o.ai[n.host ? 1 : 0])
            return usageError(n.host ? "--net-host drives the green tank: --red-ai belongs to "
                                       "the guest"
                                     : "--net-join drives the red tank: --green-ai belongs to "
                                       "the host");
        n.ai = o.ai[n.host ? 0 : 1];
        n.aiLevel = o.aiLevel[n.host ? 0 : 1];
        n.aiSeed = static_cast<std::uint32_t>(o.aiSeed);
        if (n.ai && o.script)
            return usageError("a network side is driven by --script or by its computer "
                              "driver, not both");
        return runNetMatch(n);
    }
    if (o.gif && !o.replay)
        return usageError("--gif draws a replay: give --replay FILE");
    if (o.replay) {
        if (o.arena || dump || o.script || o.config || o.record || o.updates >= 0 || o.ai[0] ||
            o.ai[1])
            return usageError("--replay takes no arena, tuning, script, computer, record or update "
                              "count: they come from the replay");
        return runMatch(o);
    }
    if (!o.arena)
        return usageError("nothing to do: give --constants, --arena FILE or --replay FILE");
    if (dump) {
        Arena arena;
        if (!loadArena(o.arena, arena))
            return 1;
        return dumpArena(arena);
    }
    return runMatch(o);
}
