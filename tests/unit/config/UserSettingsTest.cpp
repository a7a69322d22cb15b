/*
 * Takes settings to text and back, then through a file, and last through a SettingsStore that
 * holds them in memory and writes a change out. A read that fails must put the defaults into the
 * struct it was given, so several tests pass in one already filled with other values, where a
 * skipped reset would show. The returned bool tells whether the text as a whole was believed; a
 * single refused line shows only in the settings and the log. The store is opened on a path before
 * it is changed.
 */
#include "config/UserSettings.h"
#include "TempFolder.h"
#include "core/Logger.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The values must stay ones the parser accepts, since the tests expect them to come back
// unaltered: aloneLevel 2 is written as "ace", and the arena is a bare .txt name without a folder.
UserSettings changedSettings() {
    UserSettings s;
    s.soundOn = false;
    s.effectsVolume = 35;
    s.tankColours = TankColours::ColourSafe;
    s.windowWidth = 1200;
    s.meetingService = "meet.example.org:3478";
    s.aloneLevel = 2;
    s.musicOn = false;
    s.musicVolume = 45;
    s.arena = "twin_forts.txt";
    s.language = "pl";
    return s;
}

TEST(UserSettings, WrittenTextReadsBackTheSameSettings) {
    for (const UserSettings& s : {UserSettings(), changedSettings()}) {
        UserSettings back = changedSettings();
        // On the second pass back would otherwise equal s from the start, and a parser that stored
        // nothing would pass. On the first pass the changed values show that the text puts the
        // defaults back.
        back.effectsVolume = 77;
        EXPECT_TRUE(parseSettings(settingsText(s), back, nullptr));
        EXPECT_EQ(back, s);
    }
    // The round trip alone would still hold if writer and reader changed a key's spelling
    // together, which would cut off files already written; so some lines are checked literally.
    const std::string text = settingsText(changedSettings());
    EXPECT_NE(text.find("sound.volume = 35\n"), std::string::npos);
    EXPECT_NE(text.find("tanks.colours = colour-safe\n"), std::string::npos);
    EXPECT_NE(text.find("net.meetingService = meet.example.org:3478\n"), std::string::npos);
    EXPECT_NE(text.find("language = pl\n"), std::string::npos);
}

// A refused line costs only itself. sound.on and alone.level are each refused once and then given
// properly in the last two lines, so an earlier bad line must not block a later good one. The log
// checks count lines from 1, so a line added above 'volume.master' moves the 12 and 13 they
// expect.
TEST(UserSettings, BadLinesKeepTheirDefaultsAndTheRestIsRead) {
    TempFolder folder;
    Logger logger(folder.file("log.txt"), "test");
    UserSettings s;
    const bool read = parseSettings("sound.volume = 140\n"       // out of range
                                    "sound.on = yes\n"           // not 0 or 1
                                    "tanks.colours = pink\n"     // unknown word
                                    "window.width = 640\n"       // smaller than the picture
                                    "alone.level = 5\n"          // not a level name
                                    "net.meetingService = a b\n" // a space inside
                                    "music.volume = -5\n"        // out of range
                                    "arena = ../x.txt\n"         // a folder in it
                                    "arena = notes\n"            // not an arena file
                                    "language = xx\n"            // not a language shipped
                                    "language = de_DE.UTF-8\n"   // a locale, not a code
                                    "volume.master = 3\n"        // unknown key
                                    "no equals sign\n"
                                    "  sound.on=0  \r\n" // spaces and CR are fine
                                    "alone.level = ace\n",
                                    s, &logger);
    // True although thirteen of the fifteen lines are refused: the text ends in a newline and so
    // counts as whole.
    EXPECT_TRUE(read);
    UserSettings expected;
    expected.soundOn = false;
    expected.aloneLevel = 2;
    EXPECT_EQ(s, expected);
    const std::string log = folder.read("log.txt");
    EXPECT_NE(log.find("line 12: 'volume.master'"), std::string::npos) << log;
    EXPECT_NE(log.find("line 13 has no '='"), std::string::npos) << log;
}

// The missing last newline is the only sign of a cut: "sound.volume = 3" could be the start of 35.
// The complete line before it is dropped too, so soundOn returns to its default and not to 0.
TEST(UserSettings, EmptyOrTruncatedTextCountsAsMissing) {
    for (const char* text : {"", "sound.on = 0\nsound.volume = 3"}) {
        UserSettings s = changedSettings();
        EXPECT_FALSE(parseSettings(text, s, nullptr)) << text;
        EXPECT_EQ(s, UserSettings()) << text;
    }
}

TEST(UserSettings, FileWrittenAtomicallyAndReadBack) {
    TempFolder folder;
    const std::string path = settingsFileIn(folder.path());
    EXPECT_EQ(path, folder.file("settings.cfg"));
    UserSettings s = changedSettings();
    EXPECT_FALSE(readSettingsFile(path, s, nullptr)); // missing: the defaults
    EXPECT_EQ(s, UserSettings());

    ASSERT_TRUE(writeSettingsFile(path, changedSettings()));
    // s holds the defaults after the failed read above, so the changed values can only have come
    // from the file.
    EXPECT_TRUE(readSettingsFile(path, s, nullptr));
    EXPECT_EQ(s, changedSettings());
    struct stat info;
    EXPECT_NE(::stat((path + ".tmp").c_str(), &info), 0); // no temporary file left

    // A file cut short by something else is not half believed.
    folder.write("settings.cfg", "sound.on = 0\nsound.volume = 1");
    EXPECT_FALSE(readSettingsFile(path, s, nullptr));
    EXPECT_EQ(s, UserSettings());
}

// Opening a pipe for reading normally blocks until something opens it for writing, and nothing
// here does. A reader that stopped checking the file type would hang this test instead of failing
// it.
TEST(UserSettings, NonRegularFileIsRefusedWithoutWaiting) {
    TempFolder folder;
    const std::string path = folder.file("settings.cfg");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    Logger logger(folder.file("log.txt"), "test");
    UserSettings s = changedSettings();
    EXPECT_FALSE(readSettingsFile(path, s, &logger));
    EXPECT_EQ(s, UserSettings());
    EXPECT_NE(folder.read("log.txt").find("named pipe"), std::string::npos);
}

TEST(UserSettings, OverlongFileReadUpToItsLastWholeLine) {
    TempFolder folder;
    std::string text = "sound.volume = 20\n";
    // Each padding line is 10 bytes, so the loop stops somewhere from 5 bytes below the limit to 4
    // above it. The 13-byte line added next therefore cannot fit whole.
    while (text.size() < MAX_SETTINGS_BYTES - 5)
        text += "# padding\n";
    text += "sound.on = 0\n"; // straddles the limit: not read
    UserSettings s;
    // Unlike a short text without its last newline, an overlong file still counts as read: the
    // volume is taken and soundOn keeps its default.
    EXPECT_TRUE(readSettingsFile(folder.write("settings.cfg", text), s, nullptr));
    EXPECT_EQ(s.effectsVolume, 20);
    EXPECT_TRUE(s.soundOn);
}

// The store writes the whole file from what it read: each setting's line
// takes its value where it stands, every line it does not know stays, a
// setting the file lacks follows at its end.
TEST(SettingsStore, ChangesItsOwnLinesAndKeepsEveryOtherLine) {
    struct Case {
        const char* what;
        const char* file; // null: no file
        const char* written;
    };
    // In the third case 140 is refused, yet its line marks the place where 35 is written; the
    // later "sound.volume = 3" is dropped, alone.level stays put, and the missing settings follow
    // in the fixed order. In the last case the 70 and the 0 are both lost, so music.volume is 80
    // again.
    const Case cases[] = {
        {"no file: every setting, in order", nullptr,
         "# Ferrovox settings: written by the Options screen\n"
         "sound.on = 1\nsound.volume = 35\ntanks.colours = standard\nwindow.width = 0\n"
         "net.meetingService = \nalone.level = veteran\nmusic.on = 1\nmusic.volume = 80\n"
         "arena = \nlanguage = auto\nladder.server = \nladder.watchable = 1\n"},
        {"keys of another version, comments and odd lines kept in place",
         "# mine\nmusic.volume = 70\nsound.volume = 90\nno equals sign\n  lang = de \r\n",
         "# mine\nmusic.volume = 70\nsound.volume = 35\nno equals sign\n  lang = de \r\n"
         "sound.on = 1\ntanks.colours = standard\nwindow.width = 0\nnet.meetingService = \n"
         "alone.level = veteran\nmusic.on = 1\narena = \nlanguage = auto\nladder.server = "
         "\nladder.watchable = 1\n"},
        {"a refused value takes the setting's value; a second line of it goes",
         "sound.volume=140\nalone.level = ace\nsound.volume = 3\n",
         "sound.volume = 35\nalone.level = ace\nsound.on = 1\ntanks.colours = standard\n"
         "window.width = 0\nnet.meetingService = \nmusic.on = 1\nmusic.volume = 80\narena = \n"
         "language = auto\nladder.server = \nladder.watchable = 1\n"},
        {"a file cut short is not believed: written afresh", "music.volume = 70\nsound.on = 0",
         "# Ferrovox settings: written by the Options screen\n"
         "sound.on = 1\nsound.volume = 35\ntanks.colours = standard\nwindow.width = 0\n"
         "net.meetingService = \nalone.level = veteran\nmusic.on = 1\nmusic.volume = 80\n"
         "arena = \nlanguage = auto\nladder.server = \nladder.watchable = 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.file("settings.cfg");
        if (c.file)
            folder.write("settings.cfg", c.file);
        SettingsStore store;
        store.open(path);
        // Taken before the change, because the level differs by case: 2 where the file says ace,
        // the default elsewhere.
        const int level = store.get().aloneLevel;
        ASSERT_TRUE(store.change([](UserSettings& s) { s.effectsVolume = 35; }));
        EXPECT_EQ(folder.read("settings.cfg"), c.written);
        EXPECT_EQ(store.get().effectsVolume, 35);
        EXPECT_EQ(store.get().aloneLevel, level); // the others as read
        struct stat info;
        EXPECT_NE(::stat((path + ".tmp").c_str(), &info), 0); // no temporary file left
        // Written again, the file stays as it is.
        ASSERT_TRUE(store.set(store.get()));
        // Settings added at the end by the first write must now be found there and not added
        // again.
        EXPECT_EQ(folder.read("settings.cfg"), c.written);
    }
}

// Read once: the store is the settings from then on; what it found is told
// to the log when asked; a file that cannot be written leaves the settings
// taken and says so.
TEST(SettingsStore, ReadOnceLoggedOnceAndAFailedWriteSaysSo) {
    TempFolder folder;
    const std::string path = folder.write("settings.cfg", "sound.volume = 20\nvolume.master = 3\n");
    SettingsStore store;
    store.open(path);
    EXPECT_EQ(store.get().effectsVolume, 20);
    // Changes the file behind the store's back; the 20 below shows that get() does not read it
    // again.
    folder.write("settings.cfg", "sound.volume = 80\n");
    EXPECT_EQ(store.get().effectsVolume, 20);
    Logger logger(folder.file("log.txt"), "test");
    // The file was read before this logger existed, so the store has to keep its notes until
    // asked. The second call must add nothing, which the search from first + 1 confirms.
    store.logNotes(&logger);
    store.logNotes(&logger);
    const std::string log = folder.read("log.txt");
    const std::size_t first = log.find("line 2: 'volume.master'");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("line 2: 'volume.master'", first + 1), std::string::npos) << log;

    TempFolder other;
    // A folder standing at the file's path makes the write fail even for a user whom permission
    // bits would not stop.
    ASSERT_EQ(::mkdir(other.file("settings.cfg").c_str(), 0700), 0);
    SettingsStore blocked;
    blocked.open(other.file("settings.cfg"));
    EXPECT_FALSE(blocked.change([](UserSettings& s) { s.soundOn = false; }));
    EXPECT_FALSE(blocked.get().soundOn);
}

} // namespace
