/*
 * Runs scoreboard startup, saving and reloading against players files in different states:
 * missing, empty, broken, short of players or blocked by a folder. Most startup tests prepare a
 * PlayersFolder, call runStartup and compare the Outcome with the expected log, player list, first
 * pair and files left behind. The expected logs come from three shared base logs, and helpers add
 * entries to them by position, so reordering a base log affects several tests. The last tests call
 * saveScoreboardReported and reloadForScores directly and check what remains in memory and on disk
 * after a failure.
 */
#include "players/ScoreboardStartup.h"
#include "PlayersTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using Lines = std::vector<std::string>;

namespace {
// A saved line pads the name to 16 characters and writes a dot for each space, so "Player One"
// becomes "Player.One" plus six spaces. Comparisons with this text are exact, padding included.
const std::string DEFAULTS_FILE = "0 0 0 Player.One      \n0 0 0 Player.Two      \n";

// The two entries about reading must stay first: the helpers below insert at index 2, between the
// ERROR and the creation of the default players.
const Lines DEFAULT_PLAYERS_LOG = {
    "MSG trying to read Scoreboard from file: \"players.fvs\"...",
    "ERROR error reading expected Scoreboard file: \"players.fvs\"",
    "BEGIN creating default players...",
    "OK default players successfully created.",
    "BEGIN saving default players to \"players.fvs\"...",
    "OK default players successfully saved.",
};
// A first start: no file yet is a note, not a failure.
const Lines FIRST_START_LOG = {
    "MSG trying to read Scoreboard from file: \"players.fvs\"...",
    "MSG no players file yet: the default players are made.",
    "BEGIN creating default players...",
    "OK default players successfully created.",
    "BEGIN saving default players to \"players.fvs\"...",
    "OK default players successfully saved.",
};

// The log of an unreadable file: its first bad line, then where it was kept.
Lines withBackupLine(Lines log, const std::string& badLine,
                     const std::string& backup = "players.fvs.bak") {
    // The log is a by-value copy, so the shared constant stays unchanged. begin() is fetched again
    // for the second insert because the first may have reallocated the vector.
    log.insert(log.begin() + 2, "MSG \"players.fvs\" " + badLine);
    log.insert(log.begin() + 3, "MSG kept the unreadable players file as \"" + backup + "\".");
    return log;
}

// For a file that is reported as a problem but holds nothing worth keeping: the reason is logged,
// with no entry about a backup.
Lines withProblemLine(Lines log, const std::string& problem) {
    log.insert(log.begin() + 2, "MSG \"players.fvs\" " + problem);
    return log;
}

// The log of a file that was read well but named fewer than two people. The save result must stay
// last, since the save failure test swaps it through back().
const Lines REPAIRED_LOG = {
    "MSG trying to read Scoreboard from file: \"players.fvs\"...",
    "MSG Scoreboard file successfully read.",
    "BEGIN there were not at least two players available, creating additional players...",
    "OK additionally needed players(s) created successfully.",
    "BEGIN saving fixed players file...",
    "OK fixed players file saved.",
};

// What one startup left behind, with names instead of record pointers so that it can be compared
// with plain lists.
struct Outcome {
    // The return value of startScoreboard. It has no default, so runStartup must set it before
    // anyone reads it.
    bool quit;
    Lines log;
    std::vector<std::string> listed;
    std::string green, red;
};

// The board belongs to the caller, who can go on inspecting it after the startup. The file name is
// fixed, so a test that needs another name or the message argument calls startScoreboard itself.
Outcome runStartup(PlayersFolder& folder, Scoreboard& board) {
    Outcome outcome;
    std::vector<PlayerRecord*> playerList;
    {
        CapturedLog log(folder);
        outcome.quit = startScoreboard(board, log.get(), folder.file("players.fvs"), playerList,
                                       outcome.green, outcome.red);
        // Copied inside the block, because the log is gone once the block ends.
        outcome.log = log.entries();
    }
    outcome.listed = namesOf(playerList);
    return outcome;
}
} // namespace

TEST(ScoreboardStartup, EachStartingFileGivesItsLogPlayersAndFile) {
    const char* NO_FILE = nullptr;
    struct Case {
        const char* what;
        const char* file; // null: no players file
        Lines log;
        // In name order, not file order: the repaired Zed file has Zed before Player.One, yet
        // Player One is listed first.
        Lines listed;
        // The first two people in name order, so with Bea, Carl and Zoe the pair is Bea and Carl,
        // although Zoe has the highest counters.
        std::string green, red;
        // Shows whether the file was rewritten: saved names are padded, so unpadded text means the
        // original was left alone. For the doubled Zed it also shows that the first line wins,
        // with "1 0 1" kept and "3 0 3" dropped.
        std::string fileAfter;
        const char* backup; // expected "players.fvs.bak", null when none
    } cases[] = {
        {"no file",
         NO_FILE,
         FIRST_START_LOG,
         {"Player One", "Player Two"},
         "Player One",
         "Player Two",
         DEFAULTS_FILE,
         nullptr},
        {"empty file",
         "",
         withProblemLine(DEFAULT_PLAYERS_LOG, "line 1: the file holds no players"),
         {"Player One", "Player Two"},
         "Player One",
         "Player Two",
         DEFAULTS_FILE,
         nullptr},
        {"a bad third line",
         "5 1 6 Ann\n2 0 3 Bob\nx 1 1 Cid\n",
         withBackupLine(DEFAULT_PLAYERS_LOG, "line 3: a counter is not a number"),
         {"Player One", "Player Two"},
         "Player One",
         "Player Two",
         DEFAULTS_FILE,
         "5 1 6 Ann\n2 0 3 Bob\nx 1 1 Cid\n"},
        {"a single Alice",
         "4 1 5 Alice\n",
         REPAIRED_LOG,
         {"Alice", "Player One"},
         "Alice",
         "Player One",
         "4 1 5 Alice           \n0 0 0 Player.One      \n",
         nullptr},
        {"a single Player One",
         "2 0 3 Player.One\n",
         REPAIRED_LOG,
         {"Player One", "Player Two"},
         "Player One",
         "Player Two",
         "2 0 3 Player.One      \n0 0 0 Player.Two      \n",
         nullptr},
        {"one name twice",
         "1 0 1 Zed\n3 0 3 Zed\n",
         REPAIRED_LOG,
         {"Player One", "Zed"},
         "Player One",
         "Zed",
         "1 0 1 Zed             \n0 0 0 Player.One      \n",
         nullptr},
        {"more than two players",
         "9 9 9 Zoe\n0 0 0 Carl\n5 0 5 Bea\n",
         {"MSG trying to read Scoreboard from file: \"players.fvs\"...",
          "MSG Scoreboard file successfully read."},
         {"Bea", "Carl", "Zoe"},
         "Bea",
         "Carl",
         "9 9 9 Zoe\n0 0 0 Carl\n5 0 5 Bea\n", // not rewritten
         nullptr},
    };
    for (const Case& c : cases) {
        PlayersFolder folder;
        // Null and "" are different cases: null leaves the folder without a file, while "" creates
        // an empty one, and the two give different logs.
        if (c.file)
            folder.write("players.fvs", c.file);
        Scoreboard board;
        Outcome got = runStartup(folder, board);
        EXPECT_FALSE(got.quit) << c.what;
        EXPECT_EQ(got.log, c.log) << c.what;
        EXPECT_EQ(got.listed, c.listed) << c.what;
        EXPECT_EQ(namesOf(board.playersByName()), c.listed) << c.what;
        EXPECT_EQ(got.green, c.green) << c.what;
        EXPECT_EQ(got.red, c.red) << c.what;
        EXPECT_EQ(folder.read("players.fvs"), c.fileAfter) << c.what;
        EXPECT_EQ(folder.exists("players.fvs.bak"), c.backup != nullptr) << c.what;
        // The guard is needed because comparing a std::string with a null pointer is undefined.
        if (c.backup) {
            EXPECT_EQ(folder.read("players.fvs.bak"), c.backup) << c.what;
        }
        // Saving uses this temporary name, and a finished startup must not leave it behind.
        EXPECT_FALSE(folder.exists("players.fvs.tmp")) << c.what;
    }
}

TEST(ScoreboardStartup, AnUnreadableFileNeverReplacesAnOlderBackup) {
    PlayersFolder folder;
    folder.write("players.fvs.bak", "an older backup\n");
    // Two good lines come before the bad one. They are not salvaged: the whole text goes to the
    // backup and the players file gets the defaults.
    const std::string broken = "12 4 20 Champion\n3 0 9 Second\n1 1 oops\n";
    folder.write("players.fvs", broken);
    Scoreboard board;
    Outcome got = runStartup(folder, board);
    EXPECT_EQ(folder.read("players.fvs.bak"), "an older backup\n");
    EXPECT_EQ(folder.read("players.fvs.bak.1"), broken);
    EXPECT_EQ(folder.read("players.fvs"), DEFAULTS_FILE);
    EXPECT_EQ(got.log, withBackupLine(DEFAULT_PLAYERS_LOG, "line 3: a counter is not a number",
                                      "players.fvs.bak.1"));

    // Broken again: the next free name.
    folder.write("players.fvs", "-1 0 0 Again\n");
    // A fresh board stands for the next program start, so no players from the first run are
    // carried over.
    Scoreboard again;
    got = runStartup(folder, again);
    EXPECT_EQ(folder.read("players.fvs.bak"), "an older backup\n");
    EXPECT_EQ(folder.read("players.fvs.bak.1"), broken);
    EXPECT_EQ(folder.read("players.fvs.bak.2"), "-1 0 0 Again\n");
    EXPECT_EQ(got.log, withBackupLine(DEFAULT_PLAYERS_LOG, "line 1: a counter is negative",
                                      "players.fvs.bak.2"));
}

// The plain ".bak" is tried first, then ".1", ".2" and so on, and the first free name wins. Gaps
// are therefore filled: with ".bak" and ".bak.2" taken, the answer is ".bak.1".
TEST(ScoreboardStartup, BackupNamesCountUpPastTakenOnes) {
    struct Case {
        std::vector<std::string> taken;
        std::string chosen;
    } cases[] = {
        {{}, "p.fvs.bak"},
        {{"p.fvs.bak"}, "p.fvs.bak.1"},
        {{"p.fvs.bak", "p.fvs.bak.1", "p.fvs.bak.2"}, "p.fvs.bak.3"},
        {{"p.fvs.bak.1"}, "p.fvs.bak"},
        {{"p.fvs.bak", "p.fvs.bak.2"}, "p.fvs.bak.1"},
    };
    for (const Case& c : cases) {
        // backupName learns which names are taken only through this callback, so the rule can be
        // tested without creating files.
        auto taken = [&](const std::string& name) {
            return std::find(c.taken.begin(), c.taken.end(), name) != c.taken.end();
        };
        EXPECT_EQ(backupName("p.fvs", taken), c.chosen);
    }
}

TEST(ScoreboardStartup, ThePlayersAreToldWhenTheFileWasKept) {
    struct Case {
        const char* what;
        const char* file; // null: no players file
        std::string message;
    } cases[] = {
        {"no file", nullptr, ""},
        {"a good file", "1 0 1 Ann\n2 0 2 Bob\n", ""},
        {"an empty file", "", ""},
        {"an over-long name", "1 0 1 Ann\n2 0 2 ABCDEFGHIJKLMNOPQ\n",
         "! - \"players.fvs\" could not be read; it was kept as \"players.fvs.bak\" - !"},
    };
    for (const Case& c : cases) {
        PlayersFolder folder;
        if (c.file)
            folder.write("players.fvs", c.file);
        Scoreboard board;
        std::vector<PlayerRecord*> list;
        // Starts with old text to prove that startup clears the message when there is nothing to
        // tell. The last case has a 17-letter name, one over the limit of 16.
        std::string green, red, message = "stale";
        startScoreboard(board, nullptr, folder.file("players.fvs"), list, green, red, &message);
        EXPECT_EQ(message, c.message) << c.what;
    }
}

TEST(ScoreboardStartup, OneBadLineAmongThousandsIsNamedInTheLog) {
    std::string file;
    for (int i = 0; i < 5000; ++i)
        file +=
            std::to_string(i % 7) + " 0 " + std::to_string(i % 7) + " P" + std::to_string(i) + "\n";
    const std::size_t at = file.find(" P4321\n");
    file.replace(at, 7, " P4321-is-a-name-too-long\n");
    PlayersFolder folder;
    folder.write("players.fvs", file);
    Scoreboard board;
    Outcome got = runStartup(folder, board);
    EXPECT_EQ(got.log, withBackupLine(DEFAULT_PLAYERS_LOG,
                                      "line 4322: the name is longer than 16 characters"));
    EXPECT_EQ(folder.read("players.fvs.bak"), file);
}

TEST(ScoreboardStartup, AnEmptyFileDoesNotReplaceAnOlderBackup) {
    PlayersFolder folder;
    folder.write("players.fvs.bak", "3 0 3 Saved\n");
    // A lone newline counts as a file without players, so it is replaced by the defaults without
    // being backed up.
    folder.write("players.fvs", "\n");
    Scoreboard board;
    runStartup(folder, board);
    EXPECT_EQ(folder.read("players.fvs.bak"), "3 0 3 Saved\n");
    EXPECT_EQ(folder.read("players.fvs"), DEFAULTS_FILE);
}

TEST(ScoreboardStartup, AFileThatCannotBeCopiedIsMovedAside) {
    // A folder where the players file belongs cannot be read as a file.
    PlayersFolder folder;
    // The folder holds a file "keep" with the text "x". Finding it under the backup name
    // afterwards shows that the folder was moved with its contents.
    folder.makeBusyFolder("players.fvs");
    Scoreboard board;
    Outcome got = runStartup(folder, board);
    EXPECT_FALSE(got.quit);
    EXPECT_EQ(folder.read("players.fvs.bak/keep"), "x");
    EXPECT_EQ(folder.read("players.fvs"), DEFAULTS_FILE);
    // Only the backup entry at index 3 is wanted from the helper. The entry at index 2 is
    // overwritten next, because the message for a folder has no line number and is worded
    // differently.
    Lines log = withBackupLine(DEFAULT_PLAYERS_LOG, "");
    log[2] = "MSG \"players.fvs\": it is a folder, not a regular file";
    EXPECT_EQ(got.log, log);
}

TEST(ScoreboardStartup, AFileThatCannotBeKeptIsNotOverwritten) {
    // A name so long that no backup name beside it is allowed.
    PlayersFolder folder;
    // Common file systems allow 255 bytes in a name: 252 fits, but adding ".bak" makes 256.
    const std::string name(252, 'p');
    const std::string broken = "12 4 20 Champion\nbroken\n";
    folder.write(name, broken);
    Scoreboard board;
    std::vector<PlayerRecord*> playerList;
    std::string green, red, message;
    Lines entries;
    {
        CapturedLog log(folder);
        EXPECT_FALSE(
            startScoreboard(board, log.get(), folder.file(name), playerList, green, red, &message));
        entries = log.entries();
    }
    // The rule under test: if no backup can be made, the unreadable file stays as it is and the
    // default players exist in memory only.
    EXPECT_EQ(folder.read(name), broken);
    EXPECT_EQ(namesOf(playerList), (Lines{"Player One", "Player Two"}));
    EXPECT_EQ(message,
              "! - \"" + name + "\" could not be read and could not be kept as a backup - !");
    EXPECT_EQ(entries, (Lines{
                           "MSG trying to read Scoreboard from file: \"players.fvs\"...",
                           "ERROR error reading expected Scoreboard file: \"players.fvs\"",
                           "MSG \"" + name + "\" line 2: a counter is not a number",
                           "ERROR could not keep the unreadable players file as \"" + name +
                               ".bak\"; it will not be replaced.",
                           "BEGIN creating default players...",
                           "OK default players successfully created.",
                           "BEGIN saving default players to \"players.fvs\"...",
                           "FAILED default players could not be saved but I will use players "
                           "in memory.",
                       }));
}

TEST(ScoreboardStartup, SaveFailuresKeepThePlayersInMemory) {
    {
        PlayersFolder folder;
        // A folder at the temporary name makes the save fail while reading "players.fvs" is
        // unaffected.
        folder.makeBusyFolder("players.fvs.tmp");
        Scoreboard board;
        Outcome got = runStartup(folder, board);
        EXPECT_FALSE(got.quit);
        Lines log = FIRST_START_LOG;
        log.back() = "FAILED default players could not be saved but I will use players in memory.";
        EXPECT_EQ(got.log, log);
        EXPECT_EQ(got.green, "Player One");
        EXPECT_EQ(got.red, "Player Two");
    }
    {
        PlayersFolder folder;
        folder.write("players.fvs", "4 1 5 Alice\n");
        folder.makeBusyFolder("players.fvs.tmp");
        Scoreboard board;
        Outcome got = runStartup(folder, board);
        EXPECT_FALSE(got.quit);
        Lines log = REPAIRED_LOG;
        log.back() = "FAILED failed to save fixed players file.";
        EXPECT_EQ(got.log, log);
        // The failed repair leaves the original line, still unpadded, while the added player is
        // available in memory.
        EXPECT_EQ(folder.read("players.fvs"), "4 1 5 Alice\n");
        EXPECT_EQ(got.listed, (Lines{"Alice", "Player One"}));
    }
}

// Both the logger and the message may be left out; the defaults are still created and saved.
TEST(ScoreboardStartup, WorksWithoutALogger) {
    PlayersFolder folder;
    Scoreboard board;
    std::vector<PlayerRecord*> playerList;
    std::string green, red;
    EXPECT_FALSE(
        startScoreboard(board, nullptr, folder.file("players.fvs"), playerList, green, red));
    EXPECT_EQ(folder.read("players.fvs"), DEFAULTS_FILE);
    EXPECT_EQ(green, "Player One");
}

TEST(SaveScoreboardReported, LogsSuccessAndShowsTheBandBeforeLoggingAFailure) {
    PlayersFolder folder;
    Scoreboard board;
    addWithResults(board, "Ann", 1, 0, 1);
    std::vector<std::string> shown;
    Lines logBeforeBand;
    {
        CapturedLog log(folder);
        // Takes a snapshot of the log at the moment the band is shown, which is how the order of
        // band and log entry is checked. It refers to the local log, so it must not be called
        // after this block.
        auto show = [&](const std::string& text) {
            shown.push_back(text);
            logBeforeBand = log.entries();
        };
        EXPECT_TRUE(saveScoreboardReported(board, log.get(), folder.file("players.fvs"), show));
        EXPECT_EQ(folder.read("players.fvs"), "1 0 1 Ann             \n");
        // Placed after the first save, which has to succeed; from here on saving fails.
        folder.makeBusyFolder("players.fvs.tmp");
        // Changes the board so that the final check means something: had the second save reached
        // the file, Bob would be in it.
        addWithResults(board, "Bob", 0, 0, 1);
        EXPECT_FALSE(saveScoreboardReported(board, log.get(), folder.file("players.fvs"), show));
        EXPECT_EQ(log.entries(),
                  (Lines{"MSG Scoreboard saved to \"players.fvs\" after changes.",
                         "ERROR Failed to save Scoreboard to \"players.fvs\" after changes."}));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"! - error saving scoreboard changes to file - !"}));
    // The failure entry is absent from the snapshot, so it was logged after the band was shown.
    EXPECT_EQ(logBeforeBand, (Lines{"MSG Scoreboard saved to \"players.fvs\" after changes."}));
    EXPECT_EQ(folder.read("players.fvs"), "1 0 1 Ann             \n");
}

TEST(ReloadForScores, ReadsTheFileAfreshAndRanksIt) {
    PlayersFolder folder;
    folder.write("players.fvs", "1 0 1 Ann\n2 0 2 Bob\n0 0 5 Cid\n1 1 1 Dan\n");
    Scoreboard board;
    // Must be gone after the reload, which replaces the register instead of merging the file into
    // it.
    addWithResults(board, "Only In Memory", 9, 9, 9);
    std::vector<PlayerRecord*> playerList;
    CapturedLog log(folder);
    EXPECT_TRUE(reloadForScores(board, log.get(), folder.file("players.fvs"), playerList));
    // File order and name order are both Ann, Bob, Cid, Dan, so this order can only come from the
    // ranking.
    EXPECT_EQ(namesOf(playerList), (Lines{"Dan", "Bob", "Ann", "Cid"}));
    EXPECT_EQ(board.findPlayer("Only In Memory"), nullptr);
    EXPECT_TRUE(log.entries().empty());
}

// Unlike at startup, a missing file is an error here, and no default players are made. The two
// good lines before the bad one must not reach the register either.
TEST(ReloadForScores, AFileThatCannotBeReadLeavesTheRegisterAsItWas) {
    struct Case {
        const char* what;
        const char* file; // null: the file is gone
    } cases[] = {
        {"file deleted", nullptr},
        {"empty file", ""},
        {"a bad third line", "1 0 1 Ann\n2 0 2 Bob\nbad line\n"},
    };
    for (const Case& c : cases) {
        PlayersFolder folder;
        if (c.file)
            folder.write("players.fvs", c.file);
        Scoreboard board;
        addWithResults(board, "Green", 4, 2, 6);
        addWithResults(board, "Red", 1, 0, 6);
        addWithResults(board, "Third", 0, 0, 0);
        // Taken before the reload, so that names and counters can be compared with the state
        // afterwards.
        const std::vector<Counters> before = contents(board.playersByName());
        std::vector<PlayerRecord*> playerList;
        CapturedLog log(folder);
        EXPECT_FALSE(reloadForScores(board, log.get(), folder.file("players.fvs"), playerList))
            << c.what;
        EXPECT_EQ(contents(board.playersByName()), before) << c.what;
        EXPECT_EQ(namesOf(playerList), (Lines{"Green", "Red", "Third"})) << c.what;
        EXPECT_EQ(log.entries(),
                  (Lines{"ERROR error reading expected Scoreboard file: \"players.fvs\""}))
            << c.what;
        // A save after the failed visit writes the whole register.
        ASSERT_TRUE(board.save(folder.file("players.fvs").c_str()));
        // Reading into an empty board proves that the players came from the saved file and not
        // from memory.
        Scoreboard reread;
        ASSERT_TRUE(reread.load(folder.file("players.fvs").c_str()));
        EXPECT_EQ(contents(reread.playersByName()), before) << c.what;
    }
}

// A computer opponent that has played has a line in the file, but the tanks
// still start with two people, and it does not count as one of the two.
TEST(ScoreboardStartup, TheTanksStartWithPeopleNotComputers) {
    {
        PlayersFolder folder;
        // CPU Ace comes first by name but is passed over for the tanks. Zed stands before Yan in
        // the file, yet Yan gets green, because the people are taken in name order.
        folder.write("players.fvs", "3 1 4 CPU.Ace\n0 0 2 Zed\n0 0 2 Yan\n");
        Scoreboard board;
        Outcome got = runStartup(folder, board);
        EXPECT_FALSE(got.quit);
        EXPECT_EQ(got.green, "Yan");
        EXPECT_EQ(got.red, "Zed");
        EXPECT_EQ(got.listed, (Lines{"CPU Ace", "Yan", "Zed"}));
        EXPECT_EQ(folder.read("players.fvs"), "3 1 4 CPU.Ace\n0 0 2 Zed\n0 0 2 Yan\n");
    }
    {
        PlayersFolder folder;
        // Two records but only one person, so the file is repaired and Player One is added as the
        // second.
        folder.write("players.fvs", "3 1 4 CPU.Veteran\n0 0 2 Ann\n");
        Scoreboard board;
        Outcome got = runStartup(folder, board);
        EXPECT_FALSE(got.quit);
        EXPECT_EQ(got.log, REPAIRED_LOG);
        EXPECT_EQ(got.green, "Ann");
        EXPECT_EQ(got.red, "Player One");
    }
}
