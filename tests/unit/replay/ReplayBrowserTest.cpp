// The Replays screen's decisions: the selection and the rows shown, what ESC
// and ENTER do, the list lines, and a recording that cannot be read.
#include "TempFolder.h"

#include "replay/ReplayBrowser.h"
#include "replay/ReplayLibrary.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <utime.h>

namespace {

using Key = bool ScreenKeys::*;

struct Browse {
    explicit Browse(int count) : browser("replays", names(count), names(count)) {
        browser.open(ScreenKeys{});
    }
    // A count of 0 gives an empty list, which the ENTER test uses.
    static std::vector<std::string> names(int count) {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i)
            out.push_back("r" + std::to_string(i) + ".fvr");
        return out;
    }
    ReplayBrowser::Pass idle() { return browser.pass(ScreenKeys{}); }
    ReplayBrowser::Pass tap(Key k) {
        ScreenKeys keys;
        keys.*k = true;
        const ReplayBrowser::Pass down = browser.pass(keys);
        const ReplayBrowser::Pass up = idle();
        // Returns the pass in which the key acts: the release for ESC and ENTER, the press for the
        // others. The other pass is dropped, so a test that needs both must call pass itself.
        return k == &ScreenKeys::esc || k == &ScreenKeys::enter ? up : down;
    }
    ReplayBrowser browser;
};

TEST(ReplayBrowser, TheSelectionMovesAndTheListScrollsToKeepItShown) {
    struct Step {
        Key key;
        int selected, top;
    };
    Browse b(75);
    // The first pass takes the opening draw; the second shows that an idle screen asks for no
    // more.
    EXPECT_TRUE(b.idle().draw) << "drawn when it opens";
    EXPECT_FALSE(b.idle().draw);
    // The expected values fit 30 visible rows. PGDN from 1 selects 31, so the top becomes 2 to
    // keep it as the last row shown. From 61 a page would reach 91, which stops at 74 with top 45.
    // PGUP then selects 44, just above the top, so the top follows to 44.
    const Step steps[] = {
        {&ScreenKeys::up, 0, 0}, // stops at the first
        {&ScreenKeys::down, 1, 0},   {&ScreenKeys::pgDn, 31, 2},  {&ScreenKeys::pgDn, 61, 32},
        {&ScreenKeys::pgDn, 74, 45}, // stops at the last
        {&ScreenKeys::down, 74, 45}, {&ScreenKeys::pgUp, 44, 44}, {&ScreenKeys::up, 43, 43},
    };
    for (const Step& s : steps) {
        b.tap(s.key);
        EXPECT_EQ(b.browser.selected(), s.selected);
        EXPECT_EQ(b.browser.top(), s.top);
    }
    // The selection goes from 43 to 44, and that change is enough to ask for a draw.
    EXPECT_TRUE(b.tap(&ScreenKeys::down).draw);
    EXPECT_FALSE(b.tap(&ScreenKeys::del).draw) << "DEL does nothing here";
    EXPECT_FALSE(b.tap(&ScreenKeys::del).leave);
}

TEST(ReplayBrowser, EnterChoosesAndEscapeLeavesOnTheirRelease) {
    Browse b(3);
    // Uses up the opening draw, so the draw expected later can only come from returning after the
    // playback.
    b.idle();
    ScreenKeys enter;
    enter.enter = true;
    EXPECT_FALSE(b.browser.pass(enter).play) << "not while held";
    EXPECT_TRUE(b.idle().play);
    b.browser.returned(ScreenKeys{});
    EXPECT_TRUE(b.idle().draw) << "drawn again after the playback";
    EXPECT_TRUE(b.tap(&ScreenKeys::esc).leave);

    Browse empty(0);
    EXPECT_FALSE(empty.tap(&ScreenKeys::enter).play) << "nothing to watch";
    EXPECT_TRUE(empty.tap(&ScreenKeys::esc).leave);
}

TEST(ReplayBrowser, TheListReadsEachRecordingAndChoosingReadsItAgain) {
    TempFolder folder;
    const std::string replays = folder.file("replays");
    Replay r;
    r.date = "2026-12-14 21:30:05";
    r.arenaName = "rock_maze.txt";
    r.players[0].name = "Alice";
    r.players[1].name = "Bob";
    r.arena.setTile(1, 1, TILE_GREEN_START_MARKER);
    r.arena.setTile(2, 2, TILE_RED_START_MARKER);
    std::string name, why;
    ASSERT_TRUE(saveReplay(replays, r, &name, &why)) << why;
    // A newer file that holds no recording (placed by its file's time).
    const std::string unreadable = replays + "/2027-01-01_000000_x_A-vs-B.fvr";
    std::ofstream(unreadable) << "not a replay";
    // tm_year counts from 1900, so 127 is 2027, and the zeroed month is January. The -1 lets
    // mktime work out daylight saving time. The result is local midnight on 1 January 2027, later
    // than the saved recording's date.
    std::tm when{};
    when.tm_year = 127;
    when.tm_mday = 1;
    when.tm_isdst = -1;
    const std::time_t moment = std::mktime(&when);
    const utimbuf times{moment, moment};
    ASSERT_EQ(utime(unreadable.c_str(), &times), 0);

    ReplayBrowser browser(replays);
    // Saving also leaves a last.fvr in this folder; the count of 2 shows that the list leaves it
    // out.
    ASSERT_EQ(browser.files().size(), 2u);
    EXPECT_EQ(browser.lines()[0], "2027-01-01_000000_x_A-vs-B.fvr  (cannot be read)");
    // The first 36 characters end just after the first player's name; the seconds and the arena's
    // suffix are gone by then.
    EXPECT_EQ(browser.lines()[1].substr(0, 36), "2026-12-14 21:30  rock_maze  Alice v");

    Replay chosen;
    std::string message, logLine;
    // The unreadable file is newest, so it is first and selected from the start. Choosing it must
    // fail with one text for the player and another, naming the path, for the log.
    EXPECT_FALSE(browser.choose(chosen, message, logLine));
    // A result of 0 from rfind with position 0 means that the message starts with this text.
    EXPECT_EQ(message.rfind("This replay cannot be read: ", 0), 0u) << message;
    EXPECT_NE(logLine.find("cannot play the replay " + replays + "/2027-01-01"), std::string::npos)
        << logLine;

    browser.open(ScreenKeys{});
    ScreenKeys down;
    down.down = true;
    // DOWN acts on its press, so a single pass moves the selection to the readable recording at
    // index 1.
    browser.pass(down);
    EXPECT_TRUE(browser.choose(chosen, message, logLine));
    EXPECT_EQ(chosen.players[1].name, "Bob");
}

TEST(ReplayBrowser, AListLineIsCutAtNinetyCharacters) {
    Replay r;
    r.date = "2026-12-14 21:30:05";
    r.arenaName = "a_very_long_arena_name_that_goes_on.txt";
    r.players[0].name = "Alexandra Longname";
    r.players[1].name = "Bartholomew Longer";
    ReplayReadResult ok;
    ok.ok = true;
    // The date, the arena and the first name with their gaps take 73 characters, so the 18 of the
    // second name must push the line past 90.
    const std::string line = replayListLine("f.fvr", r, ok);
    EXPECT_EQ(line.size(), 90u);
    EXPECT_EQ(line.substr(87), "...") << "a cut line shows it was cut: " << line;
    EXPECT_EQ(line.find(".txt"), std::string::npos) << "the arena without its suffix";
    // A file that cannot be read is listed by its name, cut the same way.
    const std::string unread =
        replayListLine(std::string(200, 'f') + ".fvr", r, ReplayReadResult{});
    // The name has 204 characters; 87 of them stay, followed by three dots.
    EXPECT_EQ(unread.size(), 90u);
    EXPECT_EQ(unread.substr(87), "...");
}

} // namespace
