/*
 * Tests the manual from file to screen: readManual splits a file into display lines, and
 * ManualViewer turns the keys held in each pass into a top line, a redraw flag and a leave flag.
 * Reader tests write odd files into a ManualFolder, while viewer tests drive a Visit, which feeds
 * passes and adds up the draws. The last test compares the shipped manual's list of menu entries
 * with the menu's own array, so a change to the menu must be made in the manual text too.
 */
#include "manual/ManualText.h"
#include "menu/MainMenuLogic.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

namespace {
// Holds a single readme.txt in a directory of its own. An empty path_ marks a failed mkdtemp, and
// the destructor then runs no removal command.
class ManualFolder {
  public:
    ManualFolder() {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/ferrovox-manual-XXXXXX";
        path_ = mkdtemp(pattern) ? pattern : "";
    }
    ~ManualFolder() {
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }
    std::string write(const std::string& bytes) const {
        std::ofstream(file(), std::ios::binary) << bytes;
        return file();
    }
    std::string file() const { return path_ + "/readme.txt"; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Every line ends with a break, so readManual returns one line more than count: the closing line
// of one space.
std::string numberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}
} // namespace

TEST(ManualReader, LinesLoseTheirEndsAndTheEndOfTheFileAddsASpaceLine) {
    // A line holds at most 249 characters, so 300 become 249 and 51. With exactly 249 the break is
    // left for the next piece, which comes out as an empty line. Form feeds and carriage returns
    // go only from a line's end, and the line of one space appears only when the file is empty or
    // ends with a break.
    struct Case {
        const char* what;
        std::string file;
        Lines lines;
    } cases[] = {
        {"ends with a line break", "one\ntwo\n", {"one", "two", " "}},
        {"last line without a break", "one\ntwo", {"one", "two"}},
        {"empty file", "", {" "}},
        {"an empty line inside", "a\n\nb", {"a", "", "b"}},
        {"windows line ends", "one\r\ntwo\r\n", {"one", "two", " "}},
        {"form feeds and carriage returns at the end", "page\f\nx\r\f\r\n", {"page", "x", " "}},
        {"only at the end", "\fmid\rdle\n", {"\fmid\rdle", " "}},
        {"a percent sign", "100% sure %s\n", {"100% sure %s", " "}},
        {"300 characters",
         std::string(300, 'x') + "\n",
         {std::string(249, 'x'), std::string(51, 'x'), " "}},
        {"exactly 249 and its break",
         std::string(249, 'y') + "\nz\n",
         {std::string(249, 'y'), "", "z", " "}},
    };
    for (const Case& c : cases) {
        ManualFolder folder;
        // Old content that must be gone afterwards, even when the file is empty.
        Lines lines{"left over"};
        EXPECT_EQ(readManual(folder.write(c.file).c_str(), lines), ManualReadResult::Ok) << c.what;
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST(ManualReader, ReportsAMissingFileAndAFolderOrPipeInItsPlace) {
    ManualFolder folder;
    Lines lines;
    std::string reason;
    EXPECT_EQ(readManual(folder.file().c_str(), lines, &reason), ManualReadResult::CannotOpen);
    EXPECT_EQ(reason, "it does not exist");
    // Anything but a regular file cannot be opened as the manual.
    EXPECT_EQ(readManual(folder.path().c_str(), lines, &reason), ManualReadResult::CannotOpen);
    EXPECT_EQ(reason, "it is a folder, not a regular file");
    EXPECT_TRUE(lines.empty());
    // The pipe takes the name that was missing above. With no writer, a blocking open would never
    // return.
    ASSERT_EQ(::mkfifo(folder.file().c_str(), 0644), 0);
    EXPECT_EQ(readManual(folder.file().c_str(), lines, &reason), ManualReadResult::CannotOpen);
    EXPECT_EQ(reason, "it is a named pipe, not a regular file");
    EXPECT_TRUE(lines.empty());
}

namespace {
using Key = bool ManualKeys::*;

// One viewing of the manual: held keeps its keys from pass to pass until a test changes them, and
// left stays true once any pass has asked to leave.
struct Visit {
    ManualViewer viewer;
    ManualKeys held;
    int draws = 0;
    bool left = false;
    // The first pass runs here with no key down, so draws is already 1 before a test presses
    // anything.
    explicit Visit(int lines) : viewer(lines) { step(); }
    void step() {
        ManualViewer::Pass pass = viewer.pass(held);
        draws += pass.draw ? 1 : 0;
        left = left || pass.leave;
    }
    // Two passes, one with the key down and one with it up, because page keys act on the press but
    // ESC on the release.
    void tap(Key k) {
        held.*k = true;
        step();
        held.*k = false;
        step();
    }
    // First and last line shown, 1-based.
    std::pair<int, int> shown(int count) const {
        return {viewer.top() + 1, std::min(viewer.top() + MANUAL_PAGE_LINES, count)};
    }
};
} // namespace

TEST(ManualViewer, PagesOfAHundredLineManual) {
    ManualFolder folder;
    Lines lines;
    ASSERT_EQ(readManual(folder.write(numberedLines(100)).c_str(), lines), ManualReadResult::Ok);
    const int count = static_cast<int>(lines.size());
    ASSERT_EQ(count, 101);
    // With 101 lines and 45 to a page, the top line (from 0) can be at most 56. A second PGDN
    // would reach 90 and stops at 56, showing 57 to 101; PGUP from there gives 11, showing 12 to
    // 56.
    struct Case {
        const char* what;
        std::vector<Key> keys;
        std::pair<int, int> shown;
    } cases[] = {
        {"first page", {}, {1, 45}},
        {"END", {&ManualKeys::end}, {57, 101}},
        {"PGDN", {&ManualKeys::pgDn}, {46, 90}},
        {"PGDN twice", {&ManualKeys::pgDn, &ManualKeys::pgDn}, {57, 101}},
        {"PGDN, PGUP", {&ManualKeys::pgDn, &ManualKeys::pgUp}, {1, 45}},
        {"END, PGUP", {&ManualKeys::end, &ManualKeys::pgUp}, {12, 56}},
        {"END, HOME", {&ManualKeys::end, &ManualKeys::home}, {1, 45}},
    };
    for (const Case& c : cases) {
        Visit v(count);
        for (Key k : c.keys)
            v.tap(k);
        EXPECT_EQ(v.shown(count), c.shown) << c.what;
    }
    // Index 56 is the first line shown after END, which ties the viewer's numbers to the text.
    EXPECT_EQ(lines[56], "line 57");
}

TEST(ManualViewer, HeldUpAndDownScrollEveryPassWithinThePage) {
    Visit v(101);
    v.held.down = true;
    for (int i = 0; i < 10; ++i)
        v.step();
    EXPECT_EQ(v.viewer.top(), 10);
    for (int i = 0; i < 100; ++i)
        v.step();
    EXPECT_EQ(v.viewer.top(), 56); // the last line at the bottom of the page
    const int draws = v.draws;
    v.step();
    EXPECT_EQ(v.draws, draws); // nothing moved, nothing drawn
    v.held.down = false;
    v.held.up = true;
    for (int i = 0; i < 6; ++i)
        v.step();
    EXPECT_EQ(v.viewer.top(), 50);
    for (int i = 0; i < 100; ++i)
        v.step();
    EXPECT_EQ(v.viewer.top(), 0);
}

TEST(ManualViewer, AShortManualNeverScrollsOrRedraws) {
    // 45 is the edge case: exactly one full page, so the top has nowhere to go.
    for (int count : {1, 30, 45}) {
        Visit v(count);
        EXPECT_EQ(v.draws, 1) << count;
        for (Key k : {&ManualKeys::up, &ManualKeys::down, &ManualKeys::pgUp, &ManualKeys::pgDn,
                      &ManualKeys::home, &ManualKeys::end})
            v.tap(k);
        v.held.down = true;
        for (int i = 0; i < 5; ++i)
            v.step();
        EXPECT_EQ(v.viewer.top(), 0) << count;
        EXPECT_EQ(v.draws, 1) << count;
    }
}

TEST(ManualViewer, PageKeysActOncePerPressAndEscOnRelease) {
    // 500 lines leave room to scroll, so a key that repeated would show as 225 after five passes
    // instead of being hidden by the end of the text.
    Visit v(500);
    v.held.pgDn = true;
    for (int i = 0; i < 5; ++i)
        v.step();
    EXPECT_EQ(v.viewer.top(), 45);
    v.held.pgDn = false;
    v.held.esc = true;
    v.step();
    EXPECT_FALSE(v.left);
    v.held.esc = false;
    v.step();
    EXPECT_TRUE(v.left);
}

// The manual's chapter on the main menu lists the menu's entries as the menu
// has them, in its order (it once left Replays out).
TEST(ManualText, TheMainMenuChapterListsTheMenusEntries) {
    std::ifstream in(std::string(FERROVOX_SOURCE_DIR) + "/tools/assets/manual.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    while (std::getline(in, line) && line.find("entries:") == std::string::npos) {
    }
    ASSERT_TRUE(in.good()) << "no list of the main menu's entries";
    // Without this the loop below would stop at once, as an empty line ends the list.
    std::getline(in, line); // the blank line before the list
    std::vector<std::string> listed;
    while (std::getline(in, line) && !line.empty()) {
        const std::size_t start = line.find_first_not_of(' ');
        // Two spaces end the name, so single spaces inside it are kept. If there are none, gap is
        // npos and substr takes the rest of the line.
        const std::size_t gap = line.find("  ", start);
        listed.push_back(line.substr(start, gap - start));
    }
    std::vector<std::string> entries(mainMenuEntries, mainMenuEntries + MENU_ENTRY_COUNT);
    EXPECT_EQ(listed, entries);
    // Indexed by the count itself, so slot 0 is filler and the menu may have at most nine entries.
    const std::string count[] = {"",     "one", "two",   "three", "four",
                                 "five", "six", "seven", "eight", "nine"};
    std::ifstream again(std::string(FERROVOX_SOURCE_DIR) + "/tools/assets/manual.txt");
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string text((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("box of " + count[MENU_ENTRY_COUNT] + " entries"), std::string::npos);
}
