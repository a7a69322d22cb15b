// Replays: the file format both ways, the recorder, playback through the
// control seam and the check of the recorded state hashes.
#include "MatchTestSupport.h"

#include "match/StateHash.h"
#include "replay/Replay.h"
#include "replay/ReplayRecorder.h"
#include "replay/ReplaySource.h"

#include <gtest/gtest.h>

#include "TempFolder.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A key script of two busy players: every few updates one of the twelve
// match keys goes down or up, for `updates` updates.
std::string busyScript(std::int64_t updates, unsigned seed, int meanGap) {
    static const char* const KEYS[] = {"Q", "W", "A", "S", "E", "D", "U", "I", "J", "K", "O", "L"};
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> gap(1, 2 * meanGap - 1);
    std::uniform_int_distribution<int> which(0, 11);
    bool down[12] = {};
    std::ostringstream out;
    for (std::int64_t u = gap(random); u < updates; u += gap(random)) {
        const int k = which(random);
        down[k] = !down[k];
        out << u << ' ' << KEYS[k] << (down[k] ? " down\n" : " up\n");
    }
    return out.str();
}

// Plays a match from the script and records it; `updates` limits it.
Replay recordMatch(const std::string& script, std::int64_t updates,
                   std::vector<std::uint64_t>* hashes = nullptr) {
    TestMatch m;
    m.keys(script);
    m.begin();
    ReplayRecorder recorder;
    recorder.begin(m.world);
    recorder.replay().players[0].name = "Alice";
    recorder.replay().players[1].name = "Bob";
    const std::size_t reserved = recorder.replay().runs.capacity();
    while (!m.run.finished() && m.done < updates) {
        m.step();
        recorder.record(m.last, m.world, m.run);
        if (hashes)
            hashes->push_back(matchStateHash(m.world, m.run));
    }
    // The store reserved at the start was enough: no update allocated.
    EXPECT_EQ(recorder.replay().runs.capacity(), reserved);
    recorder.finish(m.world, m.run, m.run.finished() ? ENDING_DECIDED : ENDING_STOPPED);
    return recorder.replay();
}

// Plays the replay back in a fresh match; returns the update after which the
// checker found a difference, or -1. `hashes` gets the hash after each update.
std::int64_t playBack(const Replay& replay, std::vector<std::uint64_t>* hashes = nullptr,
                      MatchRun* finalRun = nullptr) {
    TestMatch m;
    applyReplayStart(replay, m.constants, m.arena, m.world);
    m.world.resetTanks();
    m.world.createShots();
    m.world.createParticles();
    m.run.start(m.world);
    startReplayRandom(replay);
    ReplaySource green(replay), red(replay);
    ReplayChecker checker(replay);
    for (std::int64_t u = 0; u < replay.updates && !m.run.finished(); ++u) {
        driveUpdate(m.run, m.world, green, red);
        if (hashes)
            hashes->push_back(matchStateHash(m.world, m.run));
        if (!checker.check(u, m.world, m.run))
            return checker.mismatchUpdate;
    }
    EXPECT_EQ(checker.compared(), replay.hashes.size());
    if (finalRun)
        *finalRun = m.run;
    return -1;
}

// The state hashes the format promises for `updates` updates, each hash
// `first` plus its place; the last one `last`.
std::vector<ReplayHash> promisedHashes(std::int64_t updates, std::uint64_t first,
                                       std::uint64_t last) {
    std::vector<ReplayHash> out;
    for (std::int64_t u = nextHashedUpdate(-1, updates); u >= 0; u = nextHashedUpdate(u, updates))
        out.push_back({u, first + out.size()});
    if (!out.empty())
        out.back().hash = last;
    return out;
}

Replay sampleReplay() {
    Replay r;
    r.gameVersion = "1.0e";
    r.date = "2026-12-14 21:30:05";
    r.arenaName = "rock_maze.txt";
    r.constants.maxShots = 77;
    r.constants.heatFalloff = 0.3f;
    r.constants.reverseStereo = true;
    r.screenWidth = 640;
    r.screenHeight = 480;
    r.randomState = 0xDEADBEEF;
    r.masksFingerprint = 0x0123456789ABCDEFull;
    r.arena.setTile(2, 3, TILE_ROCK3);
    r.arena.mirrored[2][3] = 1;
    r.arena.setTile(18, 24, TILE_SOLID_ROCK);
    r.arena.setTile(1, 1, TILE_GREEN_START_MARKER);
    r.arena.setTile(17, 23, TILE_RED_START_MARKER);
    r.players[0] = {"Alice", {DRIVER_PERSON, "", 0}};
    r.players[1] = {"HAL", {DRIVER_COMPUTER, "3", 0xFEEDFACE12345678ull}};
    r.updates = 5000;
    r.runs = {{0, 1}, {0xFFF, 4000}, {0x041, 999}};
    r.hashes = promisedHashes(5000, 11, 33); // after 0, 300, ..., 4800 and 4999
    r.result = {true, true, 1, true, ENDING_DECIDED};
    return r;
}

std::vector<std::uint8_t> sampleBytes() {
    return encodeReplay(sampleReplay());
}

ReplayReadResult decode(const std::vector<std::uint8_t>& bytes) {
    Replay out;
    return decodeReplay(bytes.data(), bytes.size(), out);
}

// Byte offsets of the parts of the sample's file.
constexpr std::size_t VERSION_AT = 4;
std::size_t tuningAt() {
    const Replay r = sampleReplay();
    return 5 + 1 + r.gameVersion.size() + 1 + r.date.size() + 1 + r.arenaName.size();
}
std::size_t arenaAt() {
    return tuningAt() + 2 * 1 + 19 * 4 + 4 + 4 + 8;
}
// Where the hash count is: the sample without its hashes ends there, then the
// count (one byte) and the result.
std::size_t hashesAt() {
    Replay none = sampleReplay();
    none.hashes.clear();
    return encodeReplay(none).size() - 1 - 5;
}

} // namespace

TEST(ReplayFormat, KeepsEveryRecordedValue) {
    const Replay in = sampleReplay();
    const std::vector<std::uint8_t> bytes = encodeReplay(in);
    Replay out;
    const ReplayReadResult read = decodeReplay(bytes.data(), bytes.size(), out);
    ASSERT_TRUE(read.ok) << read.text();
    EXPECT_EQ(out.gameVersion, in.gameVersion);
    EXPECT_EQ(out.date, in.date);
    EXPECT_EQ(out.arenaName, in.arenaName);
    EXPECT_EQ(out.constants.maxShots, 77);
    EXPECT_EQ(out.constants.heatFalloff, 0.3f);
    EXPECT_TRUE(out.constants.reverseStereo);
    EXPECT_EQ(out.constants.bodyRotationSpeed, in.constants.bodyRotationSpeed);
    EXPECT_EQ(out.screenWidth, 640);
    EXPECT_EQ(out.screenHeight, 480);
    EXPECT_EQ(out.randomState, 0xDEADBEEFu);
    EXPECT_EQ(out.masksFingerprint, in.masksFingerprint);
    EXPECT_EQ(std::memcmp(out.arena.tiles, in.arena.tiles, sizeof in.arena.tiles), 0);
    EXPECT_EQ(std::memcmp(out.arena.mirrored, in.arena.mirrored, sizeof in.arena.mirrored), 0);
    EXPECT_EQ(out.arena.greenStart.row, 1);
    EXPECT_EQ(out.arena.redStart.column, 23);
    EXPECT_EQ(out.players[1].name, "HAL");
    EXPECT_EQ(out.players[1].driver.kind, DRIVER_COMPUTER);
    EXPECT_EQ(out.players[1].driver.label, "3");
    EXPECT_EQ(out.players[1].driver.seed, 0xFEEDFACE12345678ull);
    EXPECT_EQ(out.updates, 5000);
    ASSERT_EQ(out.runs.size(), 3u);
    EXPECT_EQ(out.runs[1].controls, 0xFFF);
    EXPECT_EQ(out.runs[1].count, 4000u);
    ASSERT_EQ(out.hashes.size(), 18u);
    EXPECT_EQ(out.hashes[1].update, 300);
    EXPECT_EQ(out.hashes[1].hash, 12u);
    EXPECT_EQ(out.hashes[17].update, 4999);
    EXPECT_EQ(out.hashes[17].hash, 33u);
    EXPECT_TRUE(out.result.timeUp);
    EXPECT_EQ(out.result.winner, 1);
    EXPECT_TRUE(out.result.flawless);
    // Writing what was read gives the same bytes.
    EXPECT_EQ(encodeReplay(out), bytes);
}

TEST(ReplayFormat, LongTextIsCutNotOverrun) {
    Replay in = sampleReplay();
    in.players[0].name = std::string(600, 'x');
    const std::vector<std::uint8_t> bytes = encodeReplay(in);
    Replay out;
    ASSERT_TRUE(decodeReplay(bytes.data(), bytes.size(), out).ok);
    EXPECT_EQ(out.players[0].name, std::string(REPLAY_MAX_TEXT, 'x'));
}

// Each bad file is refused with a message that names what is wrong and the
// byte where it goes wrong.
TEST(ReplayFormat, BadFilesAreRefusedWithTheirByte) {
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        std::size_t byte;
        const char* message;
    };
    const std::size_t size = sampleBytes().size();
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }, 0, "the file is empty"},
        {"text file",
         [](auto& b) {
             b.assign({'t', 'i', 'c', 'k', ' ', '0', '\n'});
         },
         0, "not a Ferrovox replay"},
        {"binary", [](auto& b) { b.assign(200, 0xFF); }, 0, "not a Ferrovox replay"},
        {"wrong version", [](auto& b) { b[VERSION_AT] = 9; }, VERSION_AT,
         "format version 9, this game reads version 1"},
        {"truncated in the controls", [](auto& b) { b.resize(hashesAt() - 2); }, hashesAt() - 2,
         "the file ends inside the controls (truncated)"},
        {"truncated in the hashes", [](auto& b) { b.resize(b.size() - 40); }, hashesAt(),
         "more state hashes than the file holds (truncated)"},
        {"truncated in the arena", [](auto& b) { b.resize(arenaAt() + 10); }, arenaAt() + 10,
         "the file ends inside the arena (truncated)"},
        {"cut after the mark", [](auto& b) { b.resize(4); }, 4,
         "the file ends inside the format version"},
        {"unrepaired tuning",
         [](auto& b) {
             b[tuningAt() + 2] = 7; /* preferredColorDepth 7 */
         },
         tuningAt(), "a tuning value out of its range"},
        {"arena cell", [](auto& b) { b[arenaAt() + 3] = 0x20; }, arenaAt() + 3,
         "not an arena cell"},
        {"start cell outside", [](auto& b) { b[arenaAt() + 475] = 19; }, arenaAt() + 475,
         "a start cell outside the arena"},
        {"extra bytes", [](auto& b) { b.push_back(0); }, size, "more bytes after the end"},
        {"result",
         [](auto& b) {
             b[b.size() - 3] = 5; /* winner */
         },
         size - 5, "not a result"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = sampleBytes();
        c.spoil(bytes);
        const ReplayReadResult read = decode(bytes);
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.byte, c.byte);
        EXPECT_NE(read.message.find(c.message), std::string::npos) << read.text();
        EXPECT_EQ(read.text().rfind("byte " + std::to_string(c.byte) + ": ", 0), 0u);
    }
}

TEST(ReplayFormat, EveryShorterPrefixIsRefusedAsTruncated) {
    const std::vector<std::uint8_t> bytes = sampleBytes();
    for (std::size_t n = 1; n < bytes.size(); ++n) {
        std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + n);
        const ReplayReadResult read = decode(prefix);
        ASSERT_FALSE(read.ok) << n;
        EXPECT_NE(read.message.find("truncated"), std::string::npos) << n << ": " << read.text();
    }
}

TEST(ReplayFormat, ControlsMustCoverTheUpdatesExactly) {
    Replay r = sampleReplay();
    r.updates = 5001; // one update without controls
    Replay out;
    std::vector<std::uint8_t> bytes = encodeReplay(r);
    ReplayReadResult read = decodeReplay(bytes.data(), bytes.size(), out);
    EXPECT_FALSE(read.ok);
    EXPECT_NE(read.message.find("controls for 5000 of 5001 updates"), std::string::npos);
    EXPECT_TRUE(out.runs.empty()); // nothing half-read is handed on

    r = sampleReplay();
    r.hashes.push_back({5000, 1}); // after the last update
    bytes = encodeReplay(r);
    read = decodeReplay(bytes.data(), bytes.size(), out);
    EXPECT_NE(read.message.find("after the last update"), std::string::npos) << read.text();
}

TEST(ReplayFile, WritesAtomicallyAndReadsBack) {
    TempFolder folder;
    const std::string path = folder.file("a.fvr");
    std::string why;
    ASSERT_TRUE(writeReplayFile(path, sampleReplay(), &why)) << why;
    EXPECT_FALSE(std::ifstream(path + ".tmp").good());
    Replay out;
    EXPECT_TRUE(readReplayFile(path, out).ok);
    EXPECT_EQ(out.players[0].name, "Alice");

    const ReplayReadResult missing = readReplayFile(folder.file("none.fvr"), out);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.message.find("cannot open"), std::string::npos);
    EXPECT_FALSE(writeReplayFile(folder.file("no/such/folder.fvr"), sampleReplay(), &why));
    EXPECT_NE(why.find("cannot write"), std::string::npos) << why;
}

// A header is checked against what a real match can be before anything is
// played: a 674-byte file claiming 2,147,483,647 updates at the normal rate
// once kept the runner busy for hours.
TEST(ReplayFormat, MoreUpdatesThanItsTuningAllowsAreRefused) {
    Replay r = sampleReplay(); // 9000 updates a match, 30 a second: at most 9301
    r.runs = {{0, 9301}};
    r.updates = 9301;
    r.hashes = promisedHashes(9301, 1, 2);
    std::vector<std::uint8_t> bytes = encodeReplay(r);
    EXPECT_TRUE(decode(bytes).ok) << decode(bytes).text();
    for (std::int64_t updates : {std::int64_t{9302}, std::int64_t{INT32_MAX}}) {
        r.runs = {{0, static_cast<std::uint32_t>(updates)}};
        r.updates = updates;
        r.hashes = {};
        bytes = encodeReplay(r);
        const ReplayReadResult read = decode(bytes);
        EXPECT_FALSE(read.ok) << updates;
        EXPECT_NE(
            read.message.find(std::to_string(updates) + " updates, its tuning allows at most 9301"),
            std::string::npos)
            << read.text();
    }
}

// A recording holds a state hash after every 300th update and after the
// last: the reader requires each of them, so the updates a file claims are
// bounded by what it holds (nine bytes at least for every 300 updates).
TEST(ReplayFormat, TheStateHashesTheFormatPromisesAreRequired) {
    const struct {
        std::int64_t updates;
        std::size_t hashes;
    } lengths[] = {{1, 1}, {2, 2}, {299, 2}, {300, 2}, {301, 2}, {601, 3}, {5000, 18}};
    for (const auto& l : lengths) {
        Replay r = sampleReplay();
        r.updates = l.updates;
        r.runs = {{0, static_cast<std::uint32_t>(l.updates)}};
        r.hashes = promisedHashes(l.updates, 1, 2);
        EXPECT_EQ(r.hashes.size(), l.hashes) << l.updates;
        EXPECT_EQ(replayHashCount(l.updates), static_cast<std::int64_t>(l.hashes));
        EXPECT_TRUE(decode(encodeReplay(r)).ok)
            << l.updates << ": " << decode(encodeReplay(r)).text();
    }

    const struct {
        const char* name;
        std::function<void(std::vector<ReplayHash>&)> spoil;
        bool atCount; // refused at the hash count, else at a hash after it
        const char* message;
    } cases[] = {
        {"none", [](auto& h) { h.clear(); }, true,
         "5000 updates need 18 state hashes (one every 300 updates and one after the last), the "
         "file has 0"},
        {"the last missing", [](auto& h) { h.pop_back(); }, true, "the file has 17"},
        {"one missing", [](auto& h) { h.erase(h.begin() + 5); }, false,
         "a state hash after update 1800, where the format has one after update 1500"},
        {"one moved", [](auto& h) { h[3].update = 901; }, false,
         "a state hash after update 901, where the format has one after update 900"},
        {"one more",
         [](auto& h) {
             h.insert(h.begin() + 2, ReplayHash{450, 7});
         },
         false, "a state hash after update 450, where the format has one after update 600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Replay r = sampleReplay();
        c.spoil(r.hashes);
        const std::vector<std::uint8_t> bytes = encodeReplay(r);
        Replay out;
        const ReplayReadResult read = decodeReplay(bytes.data(), bytes.size(), out);
        EXPECT_FALSE(read.ok);
        EXPECT_NE(read.message.find(c.message), std::string::npos) << read.text();
        if (c.atCount)
            EXPECT_EQ(read.byte, hashesAt());
        else
            EXPECT_TRUE(read.byte > hashesAt() && read.byte < bytes.size() - 5) << read.byte;
        EXPECT_TRUE(out.runs.empty() && out.hashes.empty());
    }
}

// A short recording made with a legal tuning (the longest match there is, no
// damage) whose update count was rewritten to 2,147,483,647 as one run of
// controls, its hashes dropped: a file of some 600 bytes that the runner
// once played for 43 minutes, and drew into an endless clip.
TEST(ReplayFormat, AShortFileClaimingTheLongestMatchIsRefused) {
    Replay r = sampleReplay();
    r.constants.logicFramesPerMatch = INT32_MAX;
    r.constants.damagePerHit = 0.0f;
    r.updates = INT32_MAX;
    r.runs = {{0, static_cast<std::uint32_t>(INT32_MAX)}};
    r.hashes.clear();
    const std::vector<std::uint8_t> bytes = encodeReplay(r);
    EXPECT_LT(bytes.size(), 1024u);
    const ReplayReadResult read = decode(bytes);
    EXPECT_FALSE(read.ok);
    EXPECT_NE(read.message.find("2147483647 updates need 7158280 state hashes"), std::string::npos)
        << read.text();
}

// The stores have one limit, the tuning's: a recording of a match with the
// largest stores the tuning file allows is read (a reader with a lower limit
// of its own once refused every such match the game had just recorded).
TEST(ReplayFormat, TheLargestStoresTheTuningAllowsAreRead) {
    for (auto store : {&Constants::maxShots, &Constants::maxParticles}) {
        Replay r = sampleReplay();
        r.constants.*store = MAX_STORE_SLOTS;
        ReplayReadResult read = decode(encodeReplay(r));
        EXPECT_TRUE(read.ok) << read.text();
        // One more is what no tuning holds: the repairs would change it.
        r.constants.*store = MAX_STORE_SLOTS + 1;
        read = decode(encodeReplay(r));
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.message, "a tuning value out of its range");
    }
}

// Nothing is written that the reader would refuse: the recording is checked
// on its way out, and the reason is the reader's.
TEST(ReplayFile, ARecordingTheReaderWouldRefuseIsNotWritten) {
    TempFolder folder;
    Replay r = sampleReplay();
    r.hashes.pop_back();
    std::string why;
    EXPECT_FALSE(writeReplayFile(folder.file("bad.fvr"), r, &why));
    EXPECT_NE(why.find("could not be read back (byte "), std::string::npos) << why;
    EXPECT_NE(why.find("5000 updates need 18 state hashes"), std::string::npos) << why;
    struct stat info;
    EXPECT_NE(stat(folder.file("bad.fvr").c_str(), &info), 0);
}

// Reading goes through the safe opener: a named pipe or a folder is refused
// at once (the game and the runner once waited on a pipe for good), and a
// file larger than any replay is refused without being read.
TEST(ReplayFile, PipesFoldersAndHugeFilesAreRefusedAtOnce) {
    TempFolder folder;
    ASSERT_EQ(mkfifo(folder.file("pipe.fvr").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.file("folder.fvr").c_str(), 0700), 0);
    {
        std::ofstream huge(folder.file("huge.fvr"), std::ios::binary);
        huge.write("FVRY", 4);
    }
    ASSERT_EQ(truncate(folder.file("huge.fvr").c_str(), 63l << 21), 0); // 126 MB, sparse
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"pipe.fvr", "named pipe"},
        {"folder.fvr", "folder"},
        {"huge.fvr", "larger than any replay"},
    };
    for (const Case& c : cases) {
        for (auto read : {readReplayFile, readReplaySummary}) {
            Replay out;
            const ReplayReadResult result = read(folder.file(c.file), out);
            EXPECT_FALSE(result.ok) << c.file;
            EXPECT_NE(result.message.find(c.message), std::string::npos)
                << c.file << ": " << result.text();
        }
    }
}

// The list reads only a replay's head and its result: what it shows is the
// same as the whole file's, and a bad head or result is refused as the
// whole read refuses it.
TEST(ReplayFile, TheSummaryReadsTheHeadAndTheResult) {
    TempFolder folder;
    std::string why;
    Replay r = sampleReplay();
    r.players[0].name = std::string(255, 'x'); // the longest head there is
    r.gameVersion = std::string(255, 'v');
    r.arenaName = std::string(255, 'a');
    r.date = std::string(255, 'd');
    r.players[0].driver.label = std::string(255, 'l');
    r.players[1].driver.label = std::string(255, 'l');
    r.players[1].name = std::string(255, 'y');
    ASSERT_TRUE(writeReplayFile(folder.file("a.fvr"), r, &why)) << why;
    Replay whole, summary;
    ASSERT_TRUE(readReplayFile(folder.file("a.fvr"), whole).ok);
    ASSERT_TRUE(readReplaySummary(folder.file("a.fvr"), summary).ok);
    EXPECT_EQ(summary.players[1].name, whole.players[1].name);
    EXPECT_EQ(summary.updates, whole.updates);
    EXPECT_EQ(summary.result.winner, whole.result.winner);
    EXPECT_EQ(summary.result.flawless, whole.result.flawless);
    EXPECT_TRUE(summary.runs.empty());

    std::vector<std::uint8_t> bytes = sampleBytes();
    bytes[tuningAt() + 2] = 7;
    folder.write("tuning.fvr", std::string(bytes.begin(), bytes.end()));
    bytes = sampleBytes();
    bytes[bytes.size() - 3] = 5;
    folder.write("result.fvr", std::string(bytes.begin(), bytes.end()));
    bytes = sampleBytes();
    bytes.resize(arenaAt() + 500);
    folder.write("cut.fvr", std::string(bytes.begin(), bytes.end()));
    const std::size_t size = sampleBytes().size();
    struct Case {
        const char* file;
        std::size_t byte;
        const char* message;
    } cases[] = {
        {"tuning.fvr", tuningAt(), "a tuning value out of its range"},
        {"result.fvr", size - 5, "not a result"},
        {"cut.fvr", arenaAt() + 500, "truncated"},
    };
    for (const Case& c : cases) {
        Replay out;
        const ReplayReadResult read = readReplaySummary(folder.file(c.file), out);
        EXPECT_FALSE(read.ok) << c.file;
        EXPECT_EQ(read.byte, c.byte) << c.file << ": " << read.text();
        EXPECT_NE(read.message.find(c.message), std::string::npos) << c.file << ": " << read.text();
    }
}

TEST(ReplayPlayback, ReproducesEveryUpdateOfARecordedMatch) {
    std::vector<std::uint64_t> live;
    const Replay recorded = recordMatch(busyScript(2000, 7, 6), 2000, &live);
    ASSERT_EQ(recorded.updates, 2000);
    // Hashes after 0, 300, ..., 1800 and the last update.
    ASSERT_EQ(recorded.hashes.size(), 8u);
    EXPECT_EQ(recorded.hashes.back().update, 1999);
    EXPECT_EQ(recorded.players[0].name, "Alice");
    EXPECT_EQ(recorded.result.ending, ENDING_STOPPED);

    // Through the file's bytes and back.
    const std::vector<std::uint8_t> bytes = encodeReplay(recorded);
    Replay read;
    ASSERT_TRUE(decodeReplay(bytes.data(), bytes.size(), read).ok);

    // Playback starts from the recorded generator even when the game's
    // generator has moved on since.
    for (int i = 0; i < 17; ++i)
        gameRandom();
    std::vector<std::uint64_t> replayed;
    EXPECT_EQ(playBack(read, &replayed), -1);
    EXPECT_EQ(replayed, live);
}

TEST(ReplayPlayback, AWholeDecidedMatchEndsAsRecorded) {
    // Green fires at red across the open arena until red is destroyed.
    const Replay recorded = recordMatch("0 E down\n", 100000);
    ASSERT_TRUE(recorded.result.over);
    EXPECT_EQ(recorded.result.winner, 0);
    EXPECT_TRUE(recorded.result.flawless);
    EXPECT_EQ(recorded.result.ending, ENDING_DECIDED);
    MatchRun run;
    EXPECT_EQ(playBack(recorded, nullptr, &run), -1);
    EXPECT_TRUE(run.matchOver);
    EXPECT_EQ(run.winner, 0);
    EXPECT_EQ(run.updates, recorded.updates);
}

TEST(ReplayPlayback, AFlippedControlIsCaughtAtTheNextHash) {
    const Replay recorded = recordMatch(busyScript(1500, 3, 8), 1500);
    // Flip green's fire in update 450 by splitting the run that holds it.
    Replay flipped = recorded;
    flipped.runs.clear();
    std::int64_t at = 0;
    for (const ReplayRun& run : recorded.runs) {
        if (450 >= at && 450 < at + run.count) {
            const std::uint32_t before = static_cast<std::uint32_t>(450 - at);
            if (before > 0)
                flipped.runs.push_back({run.controls, before});
            flipped.runs.push_back({static_cast<std::uint16_t>(run.controls ^ 0x20), 1});
            if (run.count - before - 1 > 0)
                flipped.runs.push_back({run.controls, run.count - before - 1});
        } else {
            flipped.runs.push_back(run);
        }
        at += run.count;
    }
    EXPECT_EQ(playBack(flipped), 600);
}

// The recorded hashes, the controls of a 5-minute match of two busy players
// (a key every 5 updates on average, both hands) and the start fit in 16 KB.
TEST(ReplayPlayback, FiveBusyMinutesFitIn16KB) {
    const Replay recorded = recordMatch(busyScript(9000, 11, 5), 9000);
    ASSERT_EQ(recorded.updates, 9000);
    const std::size_t size = encodeReplay(recorded).size();
    RecordProperty("bytes", static_cast<int>(size));
    std::printf("a 5-minute busy match: %zu runs, %zu bytes\n", recorded.runs.size(), size);
    EXPECT_LT(size, 16u * 1024u);
}

TEST(ReplaySource, GivesEachTankItsOwnBitsAndNothingPastTheEnd) {
    Replay r;
    r.updates = 3;
    r.runs = {{packControls(0x20, 0x01), 2}, {packControls(0x00, 0x3F), 1}};
    MatchWorld world;
    ReplaySource source(r);
    EXPECT_TRUE(source.nextControls(world, 0, 0).fire);
    EXPECT_TRUE(source.nextControls(world, 1, 1).gunLeft);
    EXPECT_FALSE(source.nextControls(world, 1, 1).fire);
    EXPECT_EQ(source.nextControls(world, 1, 2).toBits(), 0x3F);
    EXPECT_EQ(source.nextControls(world, 0, 2).toBits(), 0);
    EXPECT_EQ(source.nextControls(world, 1, 3).toBits(), 0); // past the end
    EXPECT_TRUE(source.nextControls(world, 0, 0).fire);      // asked again from the start
}

TEST(ReplayDate, LocalTimeAsTheListShowsIt) {
    const char* saved = std::getenv("TZ");
    const std::string old = saved ? saved : "";
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(replayDate(0), "1970-01-01 00:00:00");
    EXPECT_EQ(replayDate(1797249599), "2026-12-14 11:59:59");
    if (saved)
        setenv("TZ", old.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// A playback ended as recorded after the recorded updates with the recorded
// result; who won only matters when the match was decided.
TEST(ReplayEnd, EndedAsRecorded) {
    Replay replay;
    replay.updates = 300;
    replay.result.over = true;
    replay.result.winner = 0;
    struct Case {
        const char* what;
        std::int64_t updates;
        MatchResult result;
        bool asRecorded;
    };
    const Case cases[] = {
        {"as recorded", 300, {true, false, 0, false}, true},
        {"fewer updates", 299, {true, false, 0, false}, false},
        {"more updates", 301, {true, false, 0, false}, false},
        {"not decided", 300, {false, false, 0, false}, false},
        {"by the clock", 300, {true, true, 0, false}, false},
        {"another winner", 300, {true, false, 1, false}, false},
        {"flawless", 300, {true, false, 0, true}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(endedAsRecorded(replay, c.updates, c.result), c.asRecorded) << c.what;
    replay.result = ReplayResult(); // left before it was decided
    EXPECT_TRUE(endedAsRecorded(replay, 300, MatchResult{false, false, 1, false}));
}
