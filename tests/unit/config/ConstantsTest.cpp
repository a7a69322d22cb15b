/*
 * Checks how the tuning file is read, repaired, logged and written, and when it is replaced by one
 * with the defaults. Most tests hand a text to load, which puts it in a file of its own, runs
 * readConfiguration on it and returns the constants, the result and the log. The others call
 * readConstants, writeConstants, validateConstants or constantLine directly, partly over streams
 * that fail at a chosen point. Several tests change a constant before reading, so that a return to
 * the defaults can be seen.
 */
#include "config/Constants.h"
#include "TempFolder.h"
#include "core/Files.h"
#include "core/Logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace {

// The exact text of a freshly written file, compared as a whole. The order of the keys is also the
// index order of constantLine, and fractions are written with six decimals, so a new key or
// another default has to be entered here too.
const char* const DEFAULT_FILE =
    "#ferrovox configuration file (editing this may break the game, be careful (delete this "
    "file to have the game create a fresh one))\n"
    "preferFullscreen = 0\n"
    "preferredColorDepth = 32\n"
    "reverseStereo = 0\n"
    "logicUpdatesPerSecond = 30\n"
    "framesPerSecond = 30\n"
    "logicFramesPerMatch = 9000\n"
    "reloadDelay = 45\n"
    "maxShots = 100\n"
    "maxParticles = 400\n"
    "heatGainPerShot = 20.000000\n"
    "heatGainPerHit = 40.000000\n"
    "heatFalloff = 0.200000\n"
    "damagePerHit = 20.000000\n"
    "maxHeat = 100.000000\n"
    "maxArmor = 100.000000\n"
    "maxSpeed = 1.750000\n"
    "maxSpeedRubble = 0.900000\n"
    "acceleration = 0.072500\n"
    "shotSpeed = 3.500000\n"
    "gunRotationSpeed = 1.800000\n"
    "bodyRotationSpeed = 1.250000\n";

// Reads a tuning file with the given text the way the game does at start.
struct Loaded {
    Constants constants;
    // The result of readConfiguration. It is false when the file could not be used, even if the
    // constants then hold valid defaults.
    bool ok;
    std::string log;
};

Loaded load(const std::string& text) {
    TempFolder folder;
    std::string path = folder.write("constants.cfg", text);
    Loaded result;
    {
        // The logger lives in a block of its own, so it is gone before the log file is read below.
        Logger logger(folder.file("log.txt"), "Ferrovox");
        result.ok = readConfiguration(path.c_str(), result.constants, &logger);
    }
    result.log = folder.read("log.txt");
    return result;
}

} // namespace

TEST(TuningFile, AMissingFileIsWrittenWithTheDefaults) {
    TempFolder folder;
    Constants c;
    // A value other than the default, which shows that a missing file resets the constants and
    // does not merely leave them alone.
    c.maxShots = 7;
    {
        Logger logger(folder.file("log.txt"), "Ferrovox");
        // The result is false although a new file is written: it tells whether settings were read,
        // not whether a file exists now.
        EXPECT_FALSE(readConfiguration(folder.file("constants.cfg").c_str(), c, &logger));
    }
    EXPECT_EQ(folder.read("constants.cfg"), DEFAULT_FILE);
    EXPECT_EQ(c.maxShots, 100);
    std::string log = folder.read("log.txt");
    size_t a = log.find("[{..] reading configuration file: " + folder.file("constants.cfg"));
    size_t b = log.find("[}ok] no configuration file yet: one is written with the defaults.");
    size_t d = log.find("[msg] resetting constants to hardcoded values");
    size_t e = log.find("[{..] writing configuration file: ");
    size_t f = log.find("[}ok] configuration file written successfully.");
    // Only the last position needs a check of its own. npos is the largest size_t, so if one of
    // the earlier lines were missing, the chain of comparisons below would fail.
    ASSERT_NE(f, std::string::npos) << log;
    EXPECT_TRUE(a < b && b < d && d < e && e < f) << log;
}

TEST(TuningFile, TheWrittenFileReadsBackAsTheDefaults) {
    Loaded l = load(DEFAULT_FILE);
    EXPECT_TRUE(l.ok);
    Constants defaults;
    EXPECT_EQ(l.constants.maxParticles, defaults.maxParticles);
    // Six decimals are enough for this default to come back as exactly the same float, so writing
    // and reading the file does not shift it.
    EXPECT_EQ(l.constants.acceleration, 0.0725f);
    EXPECT_EQ(l.constants.heatFalloff, 0.2f);
    EXPECT_NE(l.log.find("[msg] acceleration read from configfile as = 0.072500"),
              std::string::npos);
    EXPECT_NE(l.log.find("[msg] preferFullscreen read from configfile as 0"), std::string::npos);
}

TEST(TuningFile, WordByWordReading) {
    // Words are separated by white space, line ends included. "maxShots=300" is therefore a single
    // unknown word, while "maxShots =300" is split after the key. For the switches the leading
    // integer has to be above zero: 2 turns one on, -1 and the word "true" do not.
    struct Case {
        const char* text;
        int maxShots;
        bool fullscreen;
    } cases[] = {
        {"maxShots=100\n", 100, false},     // one word: not recognised (default 100)
        {"maxShots=300\n", 100, false},     // still the default
        {"maxShots =300\n", 300, false},    // blank before "=" is enough
        {"maxShots\n=\n300\n", 300, false}, // a value may stand on a later line
        {"MaxShots = 300\n", 100, false},   // key names are case-sensitive
        {"# header text\nmaxShots = 60\nmaxShots = 70\n", 70, false}, // last one wins
        {"preferFullscreen = 2\n", 100, true},
        {"preferFullscreen = true\n", 100, false},
        {"preferFullscreen = -1\n", 100, false},
        // An empty file counts as missing: AnEmptyOrCutShortFileIsWrittenAgainWithTheDefaults.
    };
    for (const Case& c : cases) {
        Loaded l = load(c.text);
        // Reading succeeds even if a key or value is not understood; the constant concerned just
        // keeps its default or takes what could be parsed.
        EXPECT_TRUE(l.ok) << c.text;
        EXPECT_EQ(l.constants.maxShots, c.maxShots) << c.text;
        EXPECT_EQ(l.constants.preferFullscreen, c.fullscreen) << c.text;
    }
}

TEST(TuningFile, ValuesAreLoggedAsTheyWereRead) {
    Loaded l = load("preferFullscreen = 1\nmaxShots = 0120abc\nshotSpeed = 4.5xyz\n");
    EXPECT_NE(l.log.find("[msg] preferFullscreen read from configfile as 1"), std::string::npos);
    EXPECT_NE(l.log.find("[msg] maxShots read from configfile as = 0120abc"), std::string::npos);
    EXPECT_NE(l.log.find("[msg] shotSpeed read from configfile as = 4.5xyz"), std::string::npos);
    // The number is read as decimal and ends at the first character that does not fit: "0120abc"
    // gives 120 and not the octal 80. The log shows the whole word, so the player can see what was
    // in the file.
    EXPECT_EQ(l.constants.maxShots, 120);
    EXPECT_EQ(l.constants.shotSpeed, 4.5f);
}

TEST(TuningFile, BothBoolsAreLoggedWithoutAnEqualsSign) {
    // Switches are logged as "as 3" and numbers as "as = 3". This text sets only switches, so "as
    // = " must not occur in the log at all.
    Loaded l = load("reverseStereo = 3\npreferFullscreen = 0x1\n");
    EXPECT_TRUE(l.constants.reverseStereo);
    EXPECT_FALSE(l.constants.preferFullscreen); // the leading integer is 0
    EXPECT_NE(l.log.find("[msg] reverseStereo read from configfile as 3\n"), std::string::npos)
        << l.log;
    EXPECT_NE(l.log.find("[msg] preferFullscreen read from configfile as 0x1\n"), std::string::npos)
        << l.log;
    EXPECT_EQ(l.log.find("as = "), std::string::npos) << l.log;
}

TEST(TuningFile, AVeryLongWordOverrunsNothing) {
    std::string word(300, 'k');
    // An unknown key of 300 characters with a value of 400 digits, and the same key once more at
    // the end without a value. The known key between them must still be found, so the long words
    // may not upset the reading that follows.
    Loaded l = load(word + " = " + std::string(400, '9') + "\nmaxShots = 77\n" + word + "\n");
    EXPECT_TRUE(l.ok);
    EXPECT_EQ(l.constants.maxShots, 77);
}

TEST(TuningFile, Repairs) {
    struct Case {
        const char* text;
        // Each case has its own check, because one text can trigger several repairs and some
        // results depend on another value. A lambda without captures converts to this plain
        // function pointer.
        void (*check)(const Constants&);
    } cases[] = {
        {"preferredColorDepth = 15",
         [](const Constants& c) { EXPECT_EQ(c.preferredColorDepth, 8); }},
        {"preferredColorDepth = 16",
         [](const Constants& c) { EXPECT_EQ(c.preferredColorDepth, 16); }},
        {"maxSpeed = -2 gunRotationSpeed = 0 bodyRotationSpeed = 0",
         [](const Constants& c) {
             // A repaired value is not always the default: maxSpeed -2 becomes 0.5 and not 1.75,
             // and gunRotationSpeed 0 becomes 3.0 and not 1.8.
             EXPECT_EQ(c.maxSpeed, 0.5f);
             EXPECT_EQ(c.gunRotationSpeed, 3.0f);
             EXPECT_EQ(c.bodyRotationSpeed, 1.0f);
             EXPECT_EQ(c.maxSpeedRubble, 0.9f); // absent keys keep their defaults
             EXPECT_EQ(c.acceleration, 0.0725f);
         }},
        {"maxSpeed = 2 maxSpeedRubble = 0 acceleration = -1 shotSpeed = 0",
         [](const Constants& c) {
             EXPECT_EQ(c.maxSpeedRubble, 1.0f);
             EXPECT_EQ(c.acceleration, 0.2f);
             // The repaired shotSpeed is three times maxSpeed: 2 gives 6 here, and a maxSpeed that
             // was itself repaired to 0.5 gives 1.5 in a later test. So maxSpeed has to be
             // repaired first.
             EXPECT_EQ(c.shotSpeed, 6.0f);
         }},
        {"maxParticles = 0", [](const Constants& c) { EXPECT_EQ(c.maxParticles, 0); }},
        {"maxParticles = -5", [](const Constants& c) { EXPECT_EQ(c.maxParticles, 50); }},
        {"maxShots = 10", [](const Constants& c) { EXPECT_EQ(c.maxShots, 50); }},
        {"reloadDelay = 0", [](const Constants& c) { EXPECT_EQ(c.reloadDelay, 1); }},
        {"logicUpdatesPerSecond = 60 logicFramesPerMatch = 1000",
         [](const Constants& c) { EXPECT_EQ(c.logicFramesPerMatch, 3600); }},
        {"logicUpdatesPerSecond = -3 framesPerSecond = 0",
         [](const Constants& c) {
             // The update rate also sets the shortest match, 60 seconds of updates. In the case
             // above, 60 per second raises 1000 frames to 3600; in the one further down, 100000000
             // per second would need 6000000000 frames, which does not fit an int and is held at
             // INT_MAX.
             EXPECT_EQ(c.logicUpdatesPerSecond, 30);
             EXPECT_EQ(c.framesPerSecond, 30);
         }},
        {"heatGainPerShot = -1 heatGainPerHit = -1 heatFalloff = -1 damagePerHit = -1 maxHeat = 0 "
         "maxArmor = -4",
         [](const Constants& c) {
             // Gains, falloff and damage may be zero, so -1 is raised only to 0. maxHeat and
             // maxArmor have to be above zero and go back to 100.
             EXPECT_EQ(c.heatGainPerShot, 0.0f);
             EXPECT_EQ(c.heatGainPerHit, 0.0f);
             EXPECT_EQ(c.heatFalloff, 0.0f);
             EXPECT_EQ(c.damagePerHit, 0.0f);
             EXPECT_EQ(c.maxHeat, 100.0f);
             EXPECT_EQ(c.maxArmor, 100.0f);
         }},
        // Huge and odd values are held within range instead of overflowing.
        {"logicUpdatesPerSecond = 100000000",
         [](const Constants& c) { EXPECT_EQ(c.logicFramesPerMatch, INT_MAX); }},
        {"maxShots = 99999999999999999999 reloadDelay = -99999999999999999",
         [](const Constants& c) {
             EXPECT_EQ(c.maxShots, MAX_STORE_SLOTS); // held at the largest store
             // A number too low for an int ends up as a very low value and not as a wrapped
             // positive one, so the repair still raises it to the least delay of 1.
             EXPECT_EQ(c.reloadDelay, 1);
         }},
        {"maxSpeed = 1e999 shotSpeed = 0 gunRotationSpeed = nan bodyRotationSpeed = -inf",
         [](const Constants& c) {
             // 1e999 is beyond the float range, and "nan" and "-inf" are words the C number
             // functions accept. The tests ask only for finite results and leave the exact values
             // open.
             EXPECT_TRUE(std::isfinite(c.maxSpeed));
             // shotSpeed = 0 is replaced by a multiple of maxSpeed, so even a maxSpeed held at a
             // huge value must not make this product infinite.
             EXPECT_TRUE(std::isfinite(c.shotSpeed));
             EXPECT_TRUE(std::isfinite(c.gunRotationSpeed));
             EXPECT_TRUE(std::isfinite(c.bodyRotationSpeed));
             EXPECT_GT(c.bodyRotationSpeed, 0.0f);
         }},
        {"maxArmor = abc maxHeat = .5",
         [](const Constants& c) {
             // A word that is no number counts as 0, which is not allowed for maxArmor and so is
             // repaired to 100. ".5" needs no digit before the point.
             EXPECT_EQ(c.maxArmor, 100.0f);
             EXPECT_EQ(c.maxHeat, 0.5f);
         }},
    };
    for (const Case& c : cases) {
        // The checks run inside the lambdas, whose failure messages do not name the case; the
        // trace adds its text to them.
        SCOPED_TRACE(c.text);
        Loaded l = load(c.text);
        EXPECT_TRUE(l.ok);
        c.check(l.constants);
    }
}

TEST(TuningFile, StoreSizesAreHeldAtTheLargestStoreWithALogLine) {
    struct Case {
        const char* text;
        // The limit 1048576 is allowed and causes no log line; 1048577 is the first value held
        // back. 99999999999 does not fit 32 bits, so it is cut to 2147483647 while being read, and
        // that is the number the log shows. Raising a value that is too small, such as 10 to 50,
        // writes no such line.
        std::int32_t shots, particles;
        std::vector<std::string> lines; // log lines about the repair
    } cases[] = {
        {"maxShots = 1048576 maxParticles = 1048576", 1048576, 1048576, {}},
        {"maxShots = 1048577",
         1048576,
         400,
         {"maxShots = 1048577 is more than a store holds; maxShots held at 1048576"}},
        {"maxShots = 2000000 maxParticles = 5000000",
         1048576,
         1048576,
         {"maxShots = 2000000 is more than a store holds; maxShots held at 1048576",
          "maxParticles = 5000000 is more than a store holds; maxParticles held at 1048576"}},
        {"maxParticles = 99999999999",
         100,
         1048576,
         {"maxParticles = 2147483647 is more than a store holds; maxParticles held at 1048576"}},
        {"maxShots = 10 maxParticles = -1", 50, 50, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Loaded l = load(c.text);
        EXPECT_EQ(l.constants.maxShots, c.shots);
        EXPECT_EQ(l.constants.maxParticles, c.particles);
        // Each line about a held value contains "held at" once, so the count shows that there are
        // no lines beyond the expected ones. This matters most for the cases that expect none.
        std::size_t held = 0;
        for (std::size_t at = l.log.find("held at"); at != std::string::npos;
             at = l.log.find("held at", at + 1))
            ++held;
        EXPECT_EQ(held, c.lines.size()) << l.log;
        // The "[msg]" in front and the line end behind make sure that the expected text is the
        // whole message and not a part of a longer one.
        for (const std::string& line : c.lines)
            EXPECT_NE(l.log.find(" [msg] " + line + "\n"), std::string::npos) << l.log;
    }
}

TEST(TuningFile, AFileThatCannotBeCreatedLeavesTheDefaults) {
    TempFolder folder;
    Constants c;
    // The folder of this path does not exist, so the file can neither be opened for reading nor be
    // created.
    std::string path = folder.file("no-such-folder/constants.cfg");
    {
        Logger logger(folder.file("log.txt"), "Ferrovox");
        EXPECT_FALSE(readConfiguration(path.c_str(), c, &logger));
    }
    EXPECT_EQ(c.maxShots, 100);
    std::string log = folder.read("log.txt");
    EXPECT_NE(log.find("writing configuration file: " + path), std::string::npos);
    // The log shows the attempt to write, but neither the success line nor the general failure
    // line.
    EXPECT_EQ(log.find("configuration file written"), std::string::npos);
    EXPECT_EQ(log.find("failed to write configuration file."), std::string::npos);
}

TEST(TuningFile, ValuesThatAreNotNumbersAreRepairedLikeNegativeOnes) {
    Constants c;
    // Comparisons such as nan < 0 are false, so a repair that only looks for values that are too
    // low would let it through. It has to be caught on purpose, because it would spread into every
    // sum it is used in.
    const float nan = std::nanf("");
    c.heatFalloff = nan;
    c.maxArmor = nan;
    c.maxSpeed = nan;
    c.shotSpeed = nan;
    validateConstants(c);
    EXPECT_EQ(c.heatFalloff, 0.0f);
    EXPECT_EQ(c.maxArmor, 100.0f);
    EXPECT_EQ(c.maxSpeed, 0.5f);
    // Three times the maxSpeed of 0.5 that was repaired just before. Had the old maxSpeed been
    // used, this would be nan as well.
    EXPECT_EQ(c.shotSpeed, 1.5f);
}

namespace {
// A stream over a text that reports a read error once the text is used up.
struct FailingSource {
    std::string text;
    std::size_t at = 0;
};
ssize_t readThenFail(void* cookie, char* buffer, std::size_t size) {
    auto* source = static_cast<FailingSource*>(cookie);
    // Returning 0 here would be an ordinary end of file. With -1 and errno set the stream reports
    // an error instead, and this difference is what the reader has to notice.
    if (source->at >= source->text.size()) {
        errno = EIO;
        return -1;
    }
    // Hands out no more than the buffer takes and no more than is left, so the error comes on a
    // later call, after the whole text has been delivered.
    const std::size_t n = std::min(size, source->text.size() - source->at);
    std::memcpy(buffer, source->text.data() + source->at, n);
    source->at += n;
    return static_cast<ssize_t>(n);
}

// A sink that takes whole writes until its room is used up, then refuses.
struct SmallSink {
    std::string written;
    // The total number of bytes the sink accepts, not what is still free; the free part is room
    // less the size of what was written.
    std::size_t room = 0;
    int refused = 0;
    int callsAfterRefusal = 0;
};
ssize_t writeUntilFull(void* cookie, const char* buffer, std::size_t size) {
    auto* sink = static_cast<SmallSink*>(cookie);
    // Counted before this call can be refused itself, so the first refused write does not count as
    // a call after a refusal.
    if (sink->refused > 0)
        ++sink->callsAfterRefusal;
    // A write that does not fit is refused as a whole and leaves the written text unchanged. The
    // kept text therefore ends with a complete write, even if some room is left over.
    if (sink->written.size() + size > sink->room) {
        ++sink->refused;
        return 0; // a stream's write function reports a failure with 0
    }
    sink->written.append(buffer, size);
    return static_cast<ssize_t>(size);
}
} // namespace

TEST(TuningFile, AReadErrorPartWayFailsTheReadAndKeepsWhatWasTakenSoFar) {
    // The text stops right after a key. maxParticles never gets a value and keeps its default of
    // 400, while the two complete settings before it are taken over.
    FailingSource source{"maxShots = 70\nreloadDelay = 9\nmaxParticles", 0};
    cookie_io_functions_t io{};
    io.read = readThenFail;
    std::FILE* in = fopencookie(&source, "r", io);
    ASSERT_NE(in, nullptr);
    Constants c;
    // readConstants is called directly, since readConfiguration would reset the constants to the
    // defaults after a failed read. It also has to work without a logger.
    EXPECT_FALSE(readConstants(in, c, nullptr));
    std::fclose(in);
    EXPECT_EQ(c.maxShots, 70);
    EXPECT_EQ(c.reloadDelay, 9);
    EXPECT_EQ(c.maxParticles, 400);
}

TEST(TuningFile, AFileThatCannotBeReadIsTreatedLikeAMissingOne) {
    // A folder stands where the tuning file belongs: it opens, but reading fails,
    // and it cannot be replaced by a file.
    TempFolder folder;
    const std::string path = folder.file("constants.cfg");
    ASSERT_EQ(std::system(("mkdir '" + path + "'").c_str()), 0);
    Constants c;
    c.maxShots = 3;
    {
        Logger logger(folder.file("log.txt"), "Ferrovox");
        EXPECT_FALSE(readConfiguration(path.c_str(), c, &logger));
    }
    EXPECT_EQ(c.maxShots, 100);
    const std::string log = folder.read("log.txt");
    const size_t failed = log.find("[}!!] failed to read configuration file.");
    const size_t writing = log.find("[{..] writing configuration file: " + path);
    ASSERT_NE(failed, std::string::npos) << log;
    ASSERT_NE(writing, std::string::npos) << log;
    // The failed read has to be logged before the attempt to write, so the log shows why a new
    // file was tried at all.
    EXPECT_LT(failed, writing);
    EXPECT_EQ(log.find("configuration file written"), std::string::npos) << log;
}

TEST(TuningFile, APipeInPlaceOfTheFileIsNeitherReadNorWrittenAndNothingWaits) {
    TempFolder folder;
    const std::string path = folder.file("constants.cfg");
    // Opening a pipe normally waits for the other end, for reading as well as for writing. Nobody
    // holds the other end here, so the test ends only if the kind of file is looked at before
    // either attempt.
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    Constants c;
    c.maxShots = 3;
    {
        Logger logger(folder.file("log.txt"), "Ferrovox");
        EXPECT_FALSE(readConfiguration(path.c_str(), c, &logger));
    }
    EXPECT_EQ(c.maxShots, 100); // the defaults
    const std::string log = folder.read("log.txt");
    // The same reason has to appear twice, once for reading and once for writing, because the
    // attempt to write the defaults follows the failed read.
    const std::string reason = "it is a named pipe, not a regular file";
    EXPECT_NE(log.find("[}!!] failed to read configuration file.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[msg] \"" + path + "\" cannot be read: " + reason + "\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[msg] \"" + path + "\" cannot be written: " + reason + "\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("configuration file written"), std::string::npos) << log;
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The pipe must still be there, neither removed nor replaced by a regular file.
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A tuning file over the limit of what is read from it is not read (a
// device-sized file once held the runner for good) and not replaced either:
// what the player put there stays.
TEST(TuningFile, AFileTooLargeToReadIsLeftAsItIs) {
    TempFolder folder;
    const std::string path = folder.file("constants.cfg");
    folder.write("constants.cfg", "maxShots = 7\n");
    // Extends the file with zero bytes to one byte over the limit. The setting at its start is
    // still valid, and if it were read, 7 would be raised to the minimum of 50; the 100 checked
    // below shows that nothing was taken from the file.
    ASSERT_EQ(::truncate(path.c_str(), SETTINGS_FILE_MAX_BYTES + 1), 0);
    Constants c;
    {
        Logger logger(folder.file("log.txt"), "Ferrovox");
        EXPECT_FALSE(readConfiguration(path.c_str(), c, &logger));
    }
    EXPECT_EQ(c.maxShots, 100); // the defaults
    const std::string log = folder.read("log.txt");
    EXPECT_NE(log.find("\" cannot be read: it holds more than 1 MB"), std::string::npos) << log;
    EXPECT_EQ(log.find("configuration file written"), std::string::npos) << log;
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The size and the first 13 characters, which are the whole first line, are compared together:
    // the file was neither shortened nor written over at its start.
    EXPECT_EQ(static_cast<std::size_t>(info.st_size), SETTINGS_FILE_MAX_BYTES + 1);
    EXPECT_EQ(folder.read("constants.cfg").substr(0, 13), "maxShots = 7\n");
}

TEST(TuningFile, WritingStopsAtTheFirstLineThatFails) {
    const std::string header = "#ferrovox configuration file (editing this may break the game, "
                               "be careful (delete this file to have the game create a fresh "
                               "one))\n";
    const std::string full = DEFAULT_FILE;
    const std::string lastLine = "bodyRotationSpeed = 1.250000\n";
    struct Case {
        // Rooms at and between line ends. After the header plus 30 bytes, "preferFullscreen = 0"
        // with its line end takes 21 and leaves 9, too few for the next line of 25, so the file
        // stops there. One byte less than the full size loses the entire last line.
        std::size_t room;
        std::string kept;
        bool ok;
    } cases[] = {
        {0, "", false},
        {header.size(), header, false},
        {header.size() + 30, header + "preferFullscreen = 0\n", false},
        {full.size() - 1, full.substr(0, full.size() - lastLine.size()), false},
        {full.size(), full, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        SmallSink sink;
        sink.room = c.room;
        cookie_io_functions_t io{};
        io.write = writeUntilFull;
        std::FILE* out = fopencookie(&sink, "w", io);
        ASSERT_NE(out, nullptr);
        std::setvbuf(out, nullptr, _IONBF, 0); // each line reaches the sink as it is written
        EXPECT_EQ(writeConstants(out, Constants{}), c.ok);
        const SmallSink after = sink; // closing may try the refused bytes again
        std::fclose(out);
        EXPECT_EQ(after.written, c.kept);
        // Exactly one write is refused. A writer that carried on after the failure would be
        // refused again or would slip a shorter line in after the gap.
        EXPECT_EQ(after.refused, c.ok ? 0 : 1);
        EXPECT_EQ(after.callsAfterRefusal, 0); // nothing more was tried
    }
}

TEST(TuningFile, EachKeysLineIsTheWrittenFilesLine) {
    // The runner prints the tuning through constantLine: it must give the
    // file's lines, in the file's order, and nothing past the last key.
    std::string lines = DEFAULT_FILE;
    // Cuts off the comment line at the top, since constantLine gives only the lines of the keys.
    lines = lines.substr(lines.find('\n') + 1);
    std::string joined;
    for (int i = 0; i < CONSTANT_COUNT; ++i)
        joined += constantLine(Constants{}, i) + "\n";
    EXPECT_EQ(joined, lines);
    // An index outside the keys gives an empty text, so a caller may go past the end without
    // reading beyond the table.
    EXPECT_EQ(constantLine(Constants{}, -1), "");
    EXPECT_EQ(constantLine(Constants{}, CONSTANT_COUNT), "");
    // Values that validateConstants would not leave in place. constantLine prints what it is given
    // without repairing it: the minus sign of -0.0 is kept, and FLT_MAX needs 39 digits before the
    // point, which the line must have room for.
    Constants odd;
    odd.maxSpeed = FLT_MAX;
    odd.heatFalloff = -0.0f;
    odd.reverseStereo = true;
    odd.maxShots = INT32_MIN;
    // The indexes count the keys from 0 in the order of the file, so 15 is the sixteenth key,
    // maxSpeed. A key inserted before it would shift this number.
    EXPECT_EQ(constantLine(odd, 15), "maxSpeed = 340282346638528859811704183484516925440.000000");
    EXPECT_EQ(constantLine(odd, 11), "heatFalloff = -0.000000");
    EXPECT_EQ(constantLine(odd, 2), "reverseStereo = 1");
    EXPECT_EQ(constantLine(odd, 7), "maxShots = -2147483648");
}

// An empty file, or the game's own file cut short (as a write on a full disk
// left it), is as good as missing: the defaults are written again in its
// place. A file the player wrote without the header is read as it stands,
// even without a final line end.
TEST(TuningFile, AnEmptyOrCutShortFileIsWrittenAgainWithTheDefaults) {
    // The header together with its line end, taken from the expected file so that the two cannot
    // differ.
    const std::string header =
        std::string(DEFAULT_FILE).substr(0, std::string(DEFAULT_FILE).find('\n') + 1);
    struct Case {
        const char* what;
        std::string text;
        // The header marks a file as written by the game. With the header and no final line end it
        // counts as cut short; without the header the same ending is accepted, as in "maxShots =
        // 77".
        bool rewritten;
    } cases[] = {
        {"empty", "", true},
        {"only white space", " \n\t\n", true},
        {"cut inside the header", header.substr(0, 40), true},
        {"cut inside a line", header + "preferFullscreen = 0\nmaxSh", true},
        {"the player's own, no final line end", "maxShots = 77", false},
        {"whole", DEFAULT_FILE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.write("constants.cfg", c.text);
        Constants k;
        {
            Logger logger(folder.file("log.txt"), "Ferrovox");
            // A rewritten file gives false, although the constants are then valid defaults and the
            // new file is complete.
            EXPECT_EQ(readConfiguration(path.c_str(), k, &logger), !c.rewritten);
        }
        const std::string log = folder.read("log.txt");
        if (c.rewritten) {
            EXPECT_EQ(folder.read("constants.cfg"), DEFAULT_FILE);
            EXPECT_NE(log.find("[msg] \"" + path + "\" is empty or cut short"), std::string::npos)
                << log;
            EXPECT_NE(log.find("[}ok] configuration file written successfully."), std::string::npos)
                << log;
        } else {
            // A file that was read stays byte for byte as it was: keys missing from it are not
            // added, and no final line end is put in.
            EXPECT_EQ(folder.read("constants.cfg"), c.text);
            EXPECT_NE(log.find("configuration file read successfully."), std::string::npos) << log;
        }
    }
    // The last word counts even if the file ends right after it. Otherwise this would give the
    // default of 100.
    EXPECT_EQ(load("maxShots = 77").constants.maxShots, 77);
}
