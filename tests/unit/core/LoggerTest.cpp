/*
 * Runs a Logger against real files in a temporary folder and reads back what it left on disk. The
 * start line and the finish line come from the logger's own lifetime, so the tests keep each
 * logger in an inner block and read the file only after that block has closed. The other cases put
 * a missing folder, a pipe or a directory where the log should go and check that entries are
 * dropped without disturbing what is there.
 */
#include "core/Logger.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <regex>
#include <sys/stat.h>
#include <vector>

namespace {
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    // getline ends a line at its newline, so a newline at the end of the text adds no empty last
    // line, while a blank line in the middle would still count.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
} // namespace

TEST(Logger, WritesStartEntriesAndFinishLinesInTheirFormats) {
    TempFolder folder;
    {
        Logger logger(folder.file("errorLog.txt"), "Ferrovox");
        logger.log(LOG_MSG, "maxShots read from configfile as = 100");
        logger.log(LOG_BEGIN, "install_keyboard()...");
        logger.log(LOG_OK, "install_keyboard() succeeded.");
        logger.log(LOG_FAILED, "install_keyboard() failed.");
        logger.log(LOG_ERROR, "error reading \"readme.txt\"!");
        // Kinds 7 and -1 have no marker of their own; both must come out as [msg], so an unknown
        // kind above or below the named ones still gets its entry written.
        logger.log(7, "a kind without a marker of its own");
        logger.log(-1, "negative kind");
    }
    auto lines = linesOf(folder.read("errorLog.txt"));
    // One start line, seven entries and one finish line.
    ASSERT_EQ(lines.size(), 9u);
    const std::regex date(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d)");
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d \[msg\] 'Ferrovox' log started)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(
        lines[8],
        std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d \[msg\] 'Ferrovox' log finished)")))
        << lines[8];
    const char* expected[] = {
        R"( \[msg\] maxShots read from configfile as = 100)",
        R"( \[\{\.\.\] install_keyboard\(\)\.\.\.)",
        R"( \[\}ok\] install_keyboard\(\) succeeded\.)",
        R"( \[\}!!\] install_keyboard\(\) failed\.)",
        R"( \[!!!\] error reading "readme\.txt"!)",
        R"( \[msg\] a kind without a marker of its own)",
        R"( \[msg\] negative kind)",
    };
    unsigned long previous = 0;
    for (int i = 0; i < 7; ++i) {
        const std::string& line = lines[1 + i];
        EXPECT_TRUE(std::regex_match(
            line, std::regex(std::string(R"(\d\d:\d\d:\d\d \d{12})") + expected[i])))
            << line;
        // An entry starts with hh:mm:ss and a space, nine characters, so the twelve digits begin
        // at index 9. stoul reads base ten by default, so leading zeros are harmless.
        unsigned long ms = std::stoul(line.substr(9, 12));
        // Entries made within the same tick may carry equal counts, hence not strictly greater.
        EXPECT_GE(ms, previous);
        previous = ms;
    }
}

TEST(Logger, ANewLogReplacesThePreviousRun) {
    TempFolder folder;
    { Logger(folder.file("errorLog.txt"), "Ferrovox").log(LOG_MSG, "first run"); }
    { Logger(folder.file("errorLog.txt"), "Ferrovox").log(LOG_MSG, "second run"); }
    std::string text = folder.read("errorLog.txt");
    EXPECT_EQ(text.find("first run"), std::string::npos);
    EXPECT_NE(text.find("second run"), std::string::npos);
    EXPECT_NE(linesOf(text)[0].find("log started"), std::string::npos);
}

TEST(Logger, AnUnwritableFolderDropsEntriesAndChangesNothingElse) {
    TempFolder folder;
    const std::string path = folder.file("missing-folder/errorLog.txt");
    {
        Logger logger(path, "Ferrovox");
        logger.log(LOG_ERROR, "nobody reads this");
        // logTo must cope both with a logger whose file never opened and, below, with a null one.
        logTo(&logger, LOG_OK, "nor this");
    }
    logTo(nullptr, LOG_OK, "no logger at all is fine too");
    std::ifstream in(path);
    EXPECT_FALSE(in.good());
}

TEST(Logger, APipeOrFolderInPlaceOfTheLogIsLeftAloneWithoutWaiting) {
    // Nobody reads the pipe: opening it for writing in the usual way would wait
    // for ever. The entries are dropped like those of a log that cannot be opened.
    TempFolder folder;
    ASSERT_EQ(::mkfifo(folder.file("errorLog.txt").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(folder.file("folderLog.txt").c_str(), 0755), 0);
    for (const char* name : {"errorLog.txt", "folderLog.txt"}) {
        {
            Logger logger(folder.file(name), "Ferrovox");
            logger.log(LOG_MSG, "dropped");
        }
        struct stat info;
        ASSERT_EQ(::stat(folder.file(name).c_str(), &info), 0);
        // The name must still be the pipe or the folder; a logger that had replaced it with a
        // fresh log would leave a regular file here.
        EXPECT_FALSE(S_ISREG(info.st_mode)) << name;
    }
}
