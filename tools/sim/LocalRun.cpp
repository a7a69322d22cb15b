/*
 * Runs one local match to its end and prints it update by update. The plan and the update limit
 * come either from a recording or from the options. A session is then started on that plan, and
 * the sources, the clip and the loop are built on the session, so this order is fixed. Each update
 * feeds both tanks' controls to the session, prints what changed, perhaps adds a clip frame and,
 * in a playback, compares the state with the recording. After the loop one exit code passes
 * through the result, the clip and the recording, and each of these may replace it.
 */
#include "LocalRun.h"

#include "GifClip.h"
#include "KeyScript.h"
#include "SimAllegro.h"
#include "SimClip.h"
#include "SimShared.h"

#include "control/KeyboardSource.h"
#include "control/MatchKeys.h"
#include "core/ResourceIds.h"
#include "match/MatchResult.h"
#include "match/MatchSound.h"
#include "match/SoundOutput.h"
#include "match/StateHash.h"
#include "replay/Replay.h"
#include "replay/ReplaySource.h"
#include "session/MatchSession.h"
#include "session/MatchSources.h"
#include "shell/GameFolders.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

// Prints every sound call as it is made; every sample counts as loaded and
// every play gets the next voice number.
class PrintingSoundOutput : public SoundOutput {
  public:
    // play, adjust and stop index sampleIdNames with the id unchecked, so callers must keep to the
    // range accepted here.
    bool hasSample(int id) const override { return id >= 0 && id < SFX_COUNT; }
    int play(int id, int volume, int pan, int frequency, bool loop) override {
        // Numbers count up from 0 and are not reused, so a later move or voicestop line can be
        // matched to its play line.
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
    // Prints the volume left by voiceSetVolume. One pending volume serves all voices, so the two
    // calls for a voice must follow each other directly.
    void voiceSetPan(int voice, int pan) override {
        std::printf("sound move %d %d %d\n", voice, pendingVolume_, pan);
    }
    void voiceStop(int voice) override { std::printf("sound voicestop %d\n", voice); }

  private:
    int nextVoice_ = 0;
    int pendingVolume_ = 0;
};

// Returns a pointer into path itself, not a copy: "arenas/duel.txt" gives "duel.txt", and a path
// without a slash comes back whole.
const char* baseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The updates a clip shows: a frame after updates first, first + step, ...
// below end, `fps` frames a second of the match.
struct ClipSpan {
    std::int64_t first = 0;
    std::int64_t end = 0;
    std::int64_t step = 1;
    int fps = 15;

    ClipSpan(const RunOptions& o, std::int64_t rate, std::int64_t limit) {
        // Thins the match to roughly 15 frames a second in whole updates: 60 updates a second give
        // step 4 and 15 fps, 50 give step 3 and 16 fps. Below 30 every update is shown and fps
        // equals the rate.
        step = rate >= 30 ? rate / 15 : 1;
        fps = static_cast<int>(rate / step);
        first = static_cast<std::int64_t>(o.gifFrom * rate);
        // Without an end time the clip runs to the update limit. If that is missing too, end stays
        // negative, frames() is 0 and startClip refuses the clip.
        end = o.gifTo < 0 ? limit : static_cast<std::int64_t>(o.gifTo * rate);
        if (limit >= 0 && end > limit)
            end = limit;
    }
    // Rounds up, since a last partial step still shows its first update: from 0 to 10 with step 4
    // gives 3 frames, for updates 0, 4 and 8.
    std::int64_t frames() const { return end > first ? (end - first + step - 1) / step : 0; }
    // Steps are counted from first, not from update 0: first 30 with step 4 shows 30, 34, 38 and
    // so on.
    bool shows(std::int64_t update) const {
        return update >= first && update < end && (update - first) % step == 0;
    }
};

class LocalRun {
  public:
    explicit LocalRun(const RunOptions& o) : o_(o), playback_(o.replay != nullptr) {}
    int run();

  private:
    int planFromReplay();
    int planFromOptions();
    int startMatch();
    void makeSources();
    int startClip();
    // One update of the loop: false when the run stops after it (`code`
    // then says why, 0 for a mismatch that is reported at the end).
    bool step(std::int64_t done, int& code);
    void printTiles(std::int64_t done);
    void printUpdate(std::int64_t done, std::int32_t left, bool last);
    bool addFrame();
    int endMatch(std::int64_t done);
    int closeClip(int code);
    int writeRecording(int code);

    const RunOptions& o_;
    const bool playback_;
    // With --gif the clip maker draws the match as it goes.
    std::unique_ptr<ClipMaker> clip_;
    // The session is built on world_ and plan_, so they are declared before it and are destroyed
    // after it.
    MatchWorld world_;
    Replay replay_;
    MatchPlan plan_;
    KeyScript script_;
    PrintingSoundOutput output_;
    MatchSound sound_;
    std::unique_ptr<MatchSession> session_;
    // Declared ahead of the two key sources made from it, as members are constructed in
    // declaration order.
    MatchKeyboard keyboard_;
    // A tank the script drives (either of them) reads the one keyboard.
    KeyboardSource greenKeys_{keyboard_};
    KeyboardSource redKeys_{keyboard_};
    MatchSources sources_;
    std::unique_ptr<ReplayChecker> checker_;
    std::unique_ptr<ClipSpan> span_;
    // The number of updates to run at most; negative means the match runs until it finishes by
    // itself.
    std::int64_t limit_ = -1;
    bool mismatch_ = false;
    bool clipFull_ = false; // the clip holds what it may: no more frames
    // Tick lines: a clip prints them only when --every asks.
    bool ticks_ = true;
    // The cells as the last update left them, for --tiles.
    std::int32_t cells_[ARENA_ROWS][ARENA_COLUMNS];
};

int LocalRun::run() {
    if (int code = playback_ ? planFromReplay() : planFromOptions())
        return code;
    if (int code = startMatch())
        return code;
    makeSources();
    if (int code = startClip())
        return code;

    // The baseline for printTiles: without it the first update would be compared with
    // uninitialised cells. The arena is read only now, once the session has started.
    std::memcpy(cells_, world_.arena->tiles, sizeof cells_);
    std::int64_t done = 0;
    int code = 0;
    while (!session_->run().finished() && (limit_ < 0 || done < limit_)) {
        const bool more = step(done, code);
        ++done;
        if (!more)
            break;
    }
    // Only a failed clip frame sets the code inside the loop, and it ends the run here without a
    // result line. A mismatch leaves the code 0, so the steps below still run and endMatch turns
    // it into 3.
    if (code != 0)
        return code;
    code = endMatch(done);
    code = closeClip(code);
    code = writeRecording(code);
    // Lines may still sit in the buffer, so a full disk or a closed pipe can show up only here. It
    // then overrides any earlier code.
    if (std::fflush(stdout) != 0)
        return 1;
    return code;
}

int LocalRun::planFromReplay() {
    ReplayReadResult read = readReplayFile(o_.replay, replay_);
    if (!read.ok) {
        std::fprintf(stderr, "ferrovox-sim: %s: %s\n", o_.replay, read.text().c_str());
        return 1;
    }
    plan_ = replayMatchPlan(replay_);
    // Playback stops after as many updates as were recorded, even if the match is not finished by
    // then.
    limit_ = replay_.updates;
    return 0;
}

int LocalRun::planFromOptions() {
    if (!readTuning(o_.config, plan_.tuning))
        return 1;
    if (o_.script)
        if (int code = loadKeyScript(o_.script, script_))
            return code;
    if (!loadArena(o_.arena, plan_.arena))
        return 1;
    if (!plan_.arena.hasStartCells()) {
        std::fprintf(stderr, "ferrovox-sim: the arena %s is missing a tank start position\n",
                     o_.arena);
        return 1;
    }
    plan_.arenaName = baseName(o_.arena);
    plan_.sides[0].name = "Green";
    plan_.sides[1].name = "Red";
    // Both computers get this same seed; computerDriverRecord is also given the tank number to
    // tell them apart.
    const std::uint32_t seed = static_cast<std::uint32_t>(o_.aiSeed);
    for (int t = 0; t < 2; ++t) {
        if (o_.ai[t]) {
            plan_.sides[t].driver = computerDriverRecord(o_.aiLevel[t], seed, t);
        } else {
            plan_.sides[t].driver.kind = DRIVER_PERSON;
            plan_.sides[t].driver.label = "script";
        }
    }
    plan_.record = o_.record != nullptr;
    plan_.date = replayDate(std::time(nullptr));
    limit_ = o_.updates;
    return 0;
}

int LocalRun::startMatch() {
    // Static because world_ keeps a pointer to the masks long after this method has returned.
    static TileMasks masks;
    std::string reason;
    if (!loadMasksHeadless(o_.gfx, masks, &reason)) {
        std::fprintf(stderr, "ferrovox-sim: %s\n", reason.c_str());
        return 1;
    }
    // A fingerprint of 0 skips the comparison. Differing images only warn: the playback goes on,
    // and the check after each update decides whether it still matches.
    if (playback_ && replay_.masksFingerprint != 0 &&
        replay_.masksFingerprint != fingerprintBytes(masks.solid, sizeof masks.solid))
        std::fprintf(stderr,
                     "ferrovox-sim: the rock images in %s are not those the replay was "
                     "recorded with (give --gfx)\n",
                     o_.gfx.c_str());

    world_.masks = &masks;
    // With a null sound the world has nothing to report to, so no sound lines appear, although
    // sound_ is set up below either way.
    world_.sound = o_.events ? &sound_ : nullptr;
    session_.reset(new MatchSession(world_, plan_));
    sound_.output = &output_;
    sound_.enabled = true;
    // Points at the session's own tuning, so it can be set only after the session is made.
    sound_.constants = &session_->tuning();
    const MatchStartCheck check = session_->start();
    const Constants& tuning = session_->tuning();
    if (!check.shots) {
        std::fprintf(stderr, "ferrovox-sim: not enough memory for %d shots\n", tuning.maxShots);
        return 1;
    }
    // Missing shots end the run, but missing particles only warn, and not at all when the tuning
    // asks for none.
    if (!check.particles && tuning.maxParticles > 0)
        std::fprintf(stderr, "ferrovox-sim: not enough memory for particles, running without\n");
    checker_.reset(new ReplayChecker(replay_));
    return 0;
}

// As the game makes them: the recording's, each computer from its recorded
// driver, the script's keys for the others.
void LocalRun::makeSources() {
    sources_ = ::makeSources(session_->plan(), &greenKeys_, &redKeys_);
}

int LocalRun::startClip() {
    // Needs the started session's update rate and the limit from the plan, so it comes after both.
    span_.reset(new ClipSpan(o_, session_->tuning().logicUpdatesPerSecond, limit_));
    if (!o_.gif)
        return 0;
    ticks_ = o_.everyGiven;
    clip_.reset(new ClipMaker);
    std::string why;
    if (span_->frames() <= 0) {
        std::fprintf(stderr, "ferrovox-sim: the clip has no frames (--from %g --to %g)\n",
                     o_.gifFrom, o_.gifTo);
        return 2;
    }
    if (!clip_->start(o_.gif, locateGameFolders().dataFolder, o_.gifShrink, &why)) {
        std::fprintf(stderr, "ferrovox-sim: %s\n", why.c_str());
        return 1;
    }
    return 0;
}

bool LocalRun::step(std::int64_t done, int& code) {
    MatchRun& run = session_->run();
    // Taken before the update, so the tick line shows the time left as the update began.
    // netTickLine in NetRun.cpp sees only the world afterwards and adds one back.
    const std::int32_t left = world_.ticksLeft;
    // Sampled before the session updates, so that the key sources read the keys meant for this
    // very update. A playback leaves the keyboard alone.
    if (!playback_)
        keyboard_.sample(script_.keysFor(done));
    session_->update(sources_[0], sources_[1]);
    if (o_.tiles)
        printTiles(done);
    // Set before finished() is asked below, so the stop can count towards whether this is the last
    // update.
    if (!playback_ && keyboard_.released(MK_ESC))
        run.stopRequested = true;
    printUpdate(done, left, run.finished() || done + 1 == limit_);
    // The frame is added before the check, so a clip may already hold the differing update;
    // closeClip then discards the whole clip.
    if (clip_ && span_->shows(done) && !addFrame()) {
        code = 1;
        return false;
    }
    if (playback_ && !checker_->check(done, world_, run)) {
        std::printf("mismatch %lld recorded %016" PRIx64 " now %016" PRIx64 "\n",
                    static_cast<long long>(done), checker_->expected, checker_->actual);
        std::fprintf(stderr,
                     "ferrovox-sim: %s: the match differs from the recording after update "
                     "%lld\n",
                     o_.replay, static_cast<long long>(done));
        mismatch_ = true;
        return false;
    }
    return true;
}

void LocalRun::printTiles(std::int64_t done) {
    // Each changed cell is printed once with its new value, which becomes the baseline for the
    // next update.
    const Arena& arena = *world_.arena;
    for (int row = 0; row < ARENA_ROWS; ++row)
        for (int column = 0; column < ARENA_COLUMNS; ++column)
            if (arena.tiles[row][column] != cells_[row][column]) {
                cells_[row][column] = arena.tiles[row][column];
                std::printf("tile %lld %d %d %d\n", static_cast<long long>(done), row, column,
                            static_cast<int>(cells_[row][column]));
            }
}

void LocalRun::printUpdate(std::int64_t done, std::int32_t left, bool last) {
    // The last update is printed whatever its number: every 10 with a limit of 25 gives lines for
    // 0, 10, 20 and 24. o_.every is a divisor and must not be 0, while a hashEvery of 0 turns hash
    // lines off.
    if (ticks_ && (done % o_.every == 0 || last)) {
        std::printf("tick %lld left %d", static_cast<long long>(done), left);
        printTank("green", world_.greenTank);
        printTank("red", world_.redTank);
        std::printf(" shots %d particles %d\n", world_.liveShots(), world_.liveParticles());
    }
    if (o_.hashEvery > 0 && (done % o_.hashEvery == 0 || last))
        std::printf("hash %lld %016" PRIx64 "\n", static_cast<long long>(done),
                    matchStateHash(world_, session_->run()));
}

bool LocalRun::addFrame() {
    std::string why;
    if (clipFull_)
        return true;
    if (clip_->full(&why)) {
        // The clip keeps what it has; the playback goes on to its end, so a
        // recording that does not play as recorded still leaves no clip.
        clipFull_ = true;
        std::fprintf(stderr,
                     "\nferrovox-sim: %s: the clip stops after frame %d: %s (--from and --to "
                     "choose another part)\n",
                     o_.gif, clip_->frames(), why.c_str());
        return true;
    }
    // Read before the frame is added, so the first is 0 and the progress line shows frame + 1.
    const int frame = clip_->frames();
    if (!clip_->frame(session_->picture(), gifDelay(frame, span_->fps), &why)) {
        std::fprintf(stderr, "\nferrovox-sim: %s\n", why.c_str());
        return false;
    }
    // The carriage return redraws one progress line, which is why other messages printed while a
    // clip is being made begin with a newline.
    if ((frame + 1) % 15 == 0 || frame + 1 == span_->frames())
        std::fprintf(stderr, "\rferrovox-sim: %s: frame %d of %lld", o_.gif, frame + 1,
                     static_cast<long long>(span_->frames()));
    return true;
}

// The result line, and for a playback whether the match ended as recorded.
int LocalRun::endMatch(std::int64_t done) {
    // The session is ended even after a mismatch; only the result line is left out then.
    const MatchResult result = session_->end(false);
    if (mismatch_)
        return 3;
    std::printf("result over %d timeup %d winner %d flawless %d updates %lld\n",
                result.over ? 1 : 0, result.timeUp ? 1 : 0, result.winner, result.flawless ? 1 : 0,
                static_cast<long long>(done));
    if (!playback_)
        return 0;
    if (!endedAsRecorded(replay_, done, result)) {
        std::printf("mismatch result\n");
        std::fprintf(stderr, "ferrovox-sim: %s: the match ended otherwise than recorded\n",
                     o_.replay);
        return 3;
    }
    return 0;
}

// Takes the code so far and returns it unchanged, unless finishing the clip fails, which makes it
// 1.
int LocalRun::closeClip(int code) {
    if (!clip_)
        return code;
    if (code != 0) {
        // A clip of a replay that does not play as recorded would show a
        // match that never was: none is left behind.
        clip_->discard();
        std::fprintf(stderr, "\nferrovox-sim: %s: no clip written\n", o_.gif);
        return code;
    }
    std::string why;
    std::fprintf(stderr, "\n");
    if (!clip_->finish(&why)) {
        std::fprintf(stderr, "ferrovox-sim: %s\n", why.c_str());
        return 1;
    }
    return code;
}

// Runs even when the code is already nonzero. Without a recording the code passes through; a
// failed write replaces it with 1.
int LocalRun::writeRecording(int code) {
    const Replay* recorded = session_->recording();
    if (!recorded)
        return code;
    std::string why;
    if (!writeReplayFile(o_.record, *recorded, &why)) {
        std::fprintf(stderr, "ferrovox-sim: %s\n", why.c_str());
        return 1;
    }
    return code;
}

} // namespace

// The run keeps only a reference to options, which is enough because it ends before this call
// returns.
int runLocalMatch(const RunOptions& options) {
    LocalRun run(options);
    return run.run();
}
