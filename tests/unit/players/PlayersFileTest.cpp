/*
 * Exercises saving and loading of the player register against real files in a temporary folder
 * that lasts for one test. Tests fill a Scoreboard through addWithResults, call save or load, then
 * compare either the raw bytes on disk or the counters copied out by contents. A save goes through
 * a neighbouring ".tmp" file, so several tests also check that none is left behind. The tests with
 * a failing writer share one global countdown, which has to be set before each save.
 */
#include "PlayersTestSupport.h"
#include "players/Scoreboard.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using Names = std::vector<std::string>;

// Calls writeRecord directly, without a Scoreboard, so names reach it exactly as given in the
// table. Spaces inside the name become dots, while the padding up to 16 characters stays as
// spaces: "Player One" gives 10 characters and 6 spaces. The "100%s" case would show a name being
// used as a format string.
TEST(PlayersFile, WritesOneLinePerPlayerWithDotsAndAPaddedName) {
    struct Case {
        std::string name;
        std::uint32_t won, flawless, played;
        std::string line;
    } cases[] = {
        {"Player One", 3, 1, 7, "3 1 7 Player.One      \n"},
        {"Al", 0, 0, 0, "0 0 0 Al              \n"},
        {"a b c d e f g h ", 1, 2, 3, "1 2 3 a.b.c.d.e.f.g.h.\n"},
        {"ABCDEFGHIJKLMNOPQRS", 1, 1, 1, "1 1 1 ABCDEFGHIJKLMNOP\n"}, // cut at 16
        {"100%s", 4294967295u, 0, 1, "4294967295 0 1 100%s           \n"},
    };
    PlayersFolder folder;
    for (const Case& c : cases) {
        PlayerRecord r;
        r.name = c.name;
        r.gamesWon = c.won;
        r.flawlessVictories = c.flawless;
        r.gamesPlayed = c.played;
        // Mode "w" empties the file, so each case reads back only its own line.
        std::FILE* out = std::fopen(folder.file("line").c_str(), "w");
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(r.writeRecord(out));
        // Closing flushes the stream's buffer; without it the read below could find an empty file.
        std::fclose(out);
        EXPECT_EQ(folder.read("line"), c.line) << c.name;
    }
}

// A false result does not mean an empty register: players from the lines before the bad one are
// kept, and reading stops there.
TEST(PlayersFile, LoadReadsWhatItCanAndReportsTheRest) {
    struct Case {
        const char* what;
        // The case with a NUL byte passes its length, as construction from a plain literal would
        // stop at the NUL. The 21 bytes are 10 for Ann's line, 6 for the counters and their
        // spaces, 1 NUL, 3 letters and a line break.
        std::string file;
        bool ok;
        // Compared in order, so new cases must list players in the order playersByName returns
        // them.
        std::vector<Counters> players; // by name
    } cases[] = {
        {"empty file", "", false, {}},
        {"white space only", "  \n\n\t\n", false, {}},
        {"two lines",
         "3 1 7 Player.One      \n0 0 2 Zed             \n",
         true,
         {{"Player One", 3, 1, 7}, {"Zed", 0, 0, 2}}},
        {"last line without a line break",
         "1 0 2 Ann\n2 1 3 Bob",
         true,
         {{"Ann", 1, 0, 2}, {"Bob", 2, 1, 3}}},
        {"windows line ends",
         "1 0 2 Ann\r\n2 1 3 Bob\r\n",
         true,
         {{"Ann", 1, 0, 2}, {"Bob", 2, 1, 3}}},
        {"a letter where the third line's first number belongs",
         "1 0 2 Ann\n2 1 3 Bob\nx 1 1 Cid\n",
         false,
         {{"Ann", 1, 0, 2}, {"Bob", 2, 1, 3}}},
        {"last line ends after its third number",
         "1 0 2 Ann\n2 1 3 Bob\n4 4 4\n",
         false,
         {{"Ann", 1, 0, 2}, {"Bob", 2, 1, 3}}},
        {"a repeated name keeps the first line",
         "1 0 2 Ann\n9 9 9 Ann\n",
         true,
         {{"Ann", 1, 0, 2}}},
        {"a dot reads back as a space", "0 0 1 J.R.\n", true, {{"J R ", 0, 0, 1}}},
        {"counters above the ceiling are taken as they are",
         "2000000 0 3000000 Max\n",
         true,
         {{"Max", 2000000, 0, 3000000}}},
        {"a name longer than 16 makes its line bad",
         "1 2 3 Ann\n1 2 3 ABCDEFGHIJKLMNOPQ\n",
         false,
         {{"Ann", 1, 2, 3}}},
        {"a name starting with a NUL byte",
         std::string("1 0 2 Ann\n1 2 3 \0abc\n", 21),
         false,
         {{"Ann", 1, 0, 2}}},
        {"a percent sign is only a character", "5 0 5 100%s%n\n", true, {{"100%s%n", 5, 0, 5}}},
    };
    PlayersFolder folder;
    for (const Case& c : cases) {
        folder.write("players.fvs", c.file);
        Scoreboard board;
        addWithResults(board, "Earlier", 1, 1, 1); // a load replaces the register
        EXPECT_EQ(board.load(folder.file("players.fvs").c_str()), c.ok) << c.what;
        EXPECT_EQ(contents(board.playersByName()), c.players) << c.what;
    }
}

// Differs from the empty file above, which also gives false but clears the register. A caller
// cannot tell from the result alone whether the old players are still there.
TEST(PlayersFile, LoadOfAMissingFileLeavesTheRegisterAlone) {
    PlayersFolder folder;
    Scoreboard board;
    addWithResults(board, "Kept", 2, 1, 3);
    EXPECT_FALSE(board.load(folder.file("players.fvs").c_str()));
    EXPECT_EQ(contents(board.playersByName()), (std::vector<Counters>{{"Kept", 2, 1, 3}}));
}

// The names cover a space, dots, a percent sign and a full 16 characters without padding. The
// expected order is by byte value, so "a%d" comes after the names starting with a capital.
TEST(PlayersFile, RoundTripKeepsNamesAndCountersExceptDots) {
    PlayersFolder folder;
    Scoreboard board;
    addWithResults(board, "Player One", 3, 1, 7);
    addWithResults(board, "J.R.", 2, 0, 4);
    addWithResults(board, "a%d", 0, 0, 1);
    addWithResults(board, "Sixteen Chars Ok", 1000000, 999999, 1000000);
    ASSERT_TRUE(board.save(folder.file("players.fvs").c_str()));
    Scoreboard again;
    ASSERT_TRUE(again.load(folder.file("players.fvs").c_str()));
    EXPECT_EQ(contents(again.playersByName()), (std::vector<Counters>{
                                                   // registered as "J R" already
                                                   {"J R", 2, 0, 4},
                                                   {"Player One", 3, 1, 7},
                                                   {"Sixteen Chars Ok", 1000000, 999999, 1000000},
                                                   {"a%d", 0, 0, 1},
                                               }));
}

// The numbers beside the players are their scores: Zoe's single flawless win counts 3 and beats
// Ann's two ordinary wins. Bob and Abe tie at 0, and Abe comes first although he was registered
// later, so ties do not follow the order of registration.
TEST(PlayersFile, SaveWritesTheBestPlayerFirst) {
    PlayersFolder folder;
    Scoreboard board;
    addWithResults(board, "Ann", 2, 0, 2); // 2
    addWithResults(board, "Zoe", 1, 1, 1); // 3
    addWithResults(board, "Bob", 0, 0, 9); // 0
    addWithResults(board, "Abe", 0, 0, 0); // 0
    ASSERT_TRUE(board.save(folder.file("players.fvs").c_str()));
    EXPECT_EQ(folder.read("players.fvs"), "1 1 1 Zoe             \n"
                                          "2 0 2 Ann             \n"
                                          "0 0 0 Abe             \n"
                                          "0 0 9 Bob             \n");
    EXPECT_FALSE(folder.exists("players.fvs.tmp"));
}

// Saving no players succeeds and replaces the old content, although loading the resulting empty
// file returns false.
TEST(PlayersFile, SaveOfAnEmptyRegisterWritesAnEmptyFile) {
    PlayersFolder folder;
    folder.write("players.fvs", "1 1 1 Old\n");
    Scoreboard board;
    EXPECT_TRUE(board.save(folder.file("players.fvs").c_str()));
    EXPECT_EQ(folder.read("players.fvs"), "");
}

namespace {
// Shares no player with threePlayers, so a new line that reached the file would show up in the
// comparison.
const std::string OLD_FILE = "7 3 9 Veteran         \n1 0 4 Rookie          \n";

// Number of records failingWriter still lets through. It is global because a plain function has no
// state of its own.
int writesBeforeFailure = 0;
// Stands in for the normal record writer in save. With the countdown at 2, the first two calls see
// 2 and 1 and write, and the third sees 0 and fails. The failing call also decrements, so later
// calls keep failing until the countdown is set again.
bool failingWriter(const PlayerRecord& record, std::FILE* out) {
    if (writesBeforeFailure-- <= 0)
        return false;
    // Writes real lines before the failure, so the save is interrupted with partial output.
    return record.writeRecord(out);
}

// Three records, so that a countdown of 0, 1 or 2 always fails before the last one is written.
Scoreboard threePlayers() {
    Scoreboard board;
    addWithResults(board, "New One", 1, 0, 1);
    addWithResults(board, "New Two", 2, 0, 2);
    addWithResults(board, "New Three", 3, 0, 3);
    return board;
}
} // namespace

TEST(PlayersFileSafety, AFailedWriteLeavesTheOldFileByteForByte) {
    // The failure hits the first, middle and last record in turn; 3 would let the save succeed.
    for (int written : {0, 1, 2}) {
        PlayersFolder folder;
        folder.write("players.fvs", OLD_FILE);
        Scoreboard board = threePlayers();
        // Set in each round, since the previous failed save left the countdown below zero.
        writesBeforeFailure = written;
        EXPECT_FALSE(board.save(folder.file("players.fvs").c_str(), &failingWriter)) << written;
        EXPECT_EQ(folder.read("players.fvs"), OLD_FILE) << written;
        EXPECT_FALSE(folder.exists("players.fvs.tmp")) << written;
    }
}

TEST(PlayersFileSafety, ARenameThatCannotHappenLeavesNoTemporaryFile) {
    // A folder holding a file stands where the players file goes: nothing can
    // replace it, as root neither.
    PlayersFolder folder;
    folder.makeBusyFolder("players.fvs");
    Scoreboard board = threePlayers();
    EXPECT_FALSE(board.save(folder.file("players.fvs").c_str()));
    // The file inside must survive too: save may not clear the folder to make room for its own
    // file.
    EXPECT_EQ(folder.read("players.fvs/keep"), "x");
    EXPECT_FALSE(folder.exists("players.fvs.tmp"));
}

TEST(PlayersFileSafety, ATemporaryFileThatCannotBeMadeLeavesTheOldFile) {
    PlayersFolder folder;
    folder.write("players.fvs", OLD_FILE);
    // The folder holds a file because an empty one could be deleted by a plain remove(), which
    // would free the name for the temporary file.
    folder.makeBusyFolder("players.fvs.tmp");
    Scoreboard board = threePlayers();
    EXPECT_FALSE(board.save(folder.file("players.fvs").c_str()));
    EXPECT_EQ(folder.read("players.fvs"), OLD_FILE);
}

TEST(PlayersFileSafety, ASaveIntoAMissingFolderFails) {
    PlayersFolder folder;
    Scoreboard board = threePlayers();
    EXPECT_FALSE(board.save(folder.file("no-such-folder/players.fvs").c_str()));
}

TEST(PlayersFile, TheFirstBadLineAndItsFaultAreReported) {
    struct Case {
        const char* what;
        // The byte-order mark is a separate literal where a digit follows, because a hex escape
        // takes in every hex digit after it and "\xBF1" would be read as one escape.
        std::string file;
        bool ok;
        std::vector<Counters> players;
        int line;
        std::string reason;
    } cases[] = {
        {"a byte-order mark is skipped",
         "\xEF\xBB\xBF"
         "1 0 2 Ann\n2 1 3 Bob\n",
         true,
         {{"Ann", 1, 0, 2}, {"Bob", 2, 1, 3}},
         0,
         ""},
        {"half a byte-order mark",
         "\xEF\xBB 1 0 2 Ann\n",
         false,
         {},
         1,
         "it starts with bytes that are not a number"},
        {"a mark further on is no mark",
         "1 0 2 Ann\n\xEF\xBB\xBF 2 1 3 Bob\n",
         false,
         {{"Ann", 1, 0, 2}},
         2,
         "a counter is not a number"},
        {"the largest counter",
         "4294967295 4294967295 4294967295 Max\n",
         true,
         {{"Max", 4294967295u, 4294967295u, 4294967295u}},
         0,
         ""},
        {"one past the largest",
         "1 0 1 Ann\n4294967296 0 0 Max\n",
         false,
         {{"Ann", 1, 0, 1}},
         2,
         "a counter is larger than 4294967295"},
        {"far past the largest",
         "0 99999999999 0 Max\n",
         false,
         {},
         1,
         "a counter is larger than 4294967295"},
        {"leading zeros still fit", "000000000000004 0 4 Zed\n", true, {{"Zed", 4, 0, 4}}, 0, ""},
        {"a negative counter",
         "1 0 1 Ann\n\n\n0 0 -1 Neg\n",
         false,
         {{"Ann", 1, 0, 1}},
         4,
         "a counter is negative"},
        {"a letter for a counter",
         "1 0 1 Ann\nx 0 1 Bob\n",
         false,
         {{"Ann", 1, 0, 1}},
         2,
         "a counter is not a number"},
        {"a line without its name",
         "1 0 1 Ann\n2 2 2\n",
         false,
         {{"Ann", 1, 0, 1}},
         2,
         "the name is missing"},
        {"a line cut after two counters",
         "1 0 1 Ann\n2 2",
         false,
         {{"Ann", 1, 0, 1}},
         2,
         "the line ends before its three counters and name"},
        {"an over-long name",
         "1 0 1 Ann\n1 0 1 Bob\n1 0 1 SeventeenCharsXXX\n",
         false,
         {{"Ann", 1, 0, 1}, {"Bob", 1, 0, 1}},
         3,
         "the name is longer than 16 characters"},
        {"sixteen characters are fine",
         "1 0 1 SixteenCharsXXXX\n",
         true,
         {{"SixteenCharsXXXX", 1, 0, 1}},
         0,
         ""},
        {"nothing at all", "\n \n", false, {}, 3, "the file holds no players"},
    };
    PlayersFolder folder;
    for (const Case& c : cases) {
        folder.write("players.fvs", c.file);
        Scoreboard board;
        // Fresh for each case, so a reason from an earlier file cannot satisfy a later check.
        LoadProblem problem;
        EXPECT_EQ(board.load(folder.file("players.fvs").c_str(), &problem), c.ok) << c.what;
        EXPECT_EQ(contents(board.playersByName()), c.players) << c.what;
        // Line and reason are compared only after a failed load; the 0 and "" in the passing cases
        // just fill the table.
        if (!c.ok) {
            EXPECT_EQ(problem.line, c.line) << c.what;
            EXPECT_EQ(problem.reason, c.reason) << c.what;
        }
    }
}

// Renaming over a file needs write permission on the folder, not on the file, so save has to
// respect a read-only file by itself. A replacement is also a new file, whose mode would otherwise
// come from the umask: with 022 that gives 0644, and the 0600, 0640 and 0604 cases would fail.
TEST(PlayersFile, AReadOnlyFileIsLeftAsItIsAndAReplacedOneKeepsItsMode) {
    struct Case {
        mode_t mode;
        bool saved;
    } cases[] = {
        {0444, false}, {0400, false}, {0644, true}, {0600, true}, {0640, true}, {0604, true},
    };
    for (const Case& c : cases) {
        PlayersFolder folder;
        const std::string path = folder.file("players.fvs");
        folder.write("players.fvs", "1 0 1 Old\n");
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        Scoreboard board;
        addWithResults(board, "New", 2, 0, 2);
        // Octal output makes a failure show 444 rather than 292.
        EXPECT_EQ(board.save(path.c_str()), c.saved) << std::oct << c.mode;
        EXPECT_EQ(folder.read("players.fvs"), c.saved ? "2 0 2 New             \n" : "1 0 1 Old\n")
            << std::oct << c.mode;
        struct stat info;
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // The mask drops the file type bits, which st_mode holds along with the permissions.
        EXPECT_EQ(info.st_mode & 07777, c.mode) << std::oct << c.mode;
        EXPECT_FALSE(folder.exists("players.fvs.tmp"));
    }
}

TEST(PlayersFile, PipesAndFoldersAreNeitherReadNorWrittenThrough) {
    PlayersFolder folder;
    const std::string path = folder.file("players.fvs");
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so a load that simply opened the path would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    Scoreboard board;
    LoadProblem problem;
    EXPECT_FALSE(board.load(path.c_str(), &problem)); // returns at once
    EXPECT_EQ(problem.reason, "it is a named pipe, not a regular file");
    // A pipe where the temporary file goes: the save fails instead of waiting.
    ::unlink(path.c_str());
    // The first pipe is gone by now, so only the temporary name is blocked and the failure can be
    // put down to it.
    ASSERT_EQ(::mkfifo((path + ".tmp").c_str(), 0644), 0);
    addWithResults(board, "Ann", 1, 0, 1);
    EXPECT_FALSE(board.save(path.c_str()));
    EXPECT_FALSE(folder.exists("players.fvs"));
}
