#include "menu/VersusComputer.h"
#include "TempFolder.h"
#include "players/Scoreboard.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// One pass's keys: U D L R up, down, left, right; N enter; E esc.
ScreenKeys keys(const char* down) {
    ScreenKeys k;
    for (const char* p = down; *p; ++p) {
        switch (*p) {
        case 'U':
            k.up = true;
            break;
        case 'D':
            k.down = true;
            break;
        case 'L':
            k.left = true;
            break;
        case 'R':
            k.right = true;
            break;
        case 'N':
            k.enter = true;
            break;
        case 'E':
            k.esc = true;
            break;
        }
    }
    return k;
}

// The level settings.cfg holding this text preselects.
int preselectedFrom(TempFolder& folder, const char* text) {
    const std::string path = settingsFileIn(folder.path());
    if (text)
        folder.write("settings.cfg", text);
    UserSettings s;
    readSettingsFile(path, s, nullptr);
    return VersusComputer(s.aloneLevel, "Ann").selection();
}

TEST(VersusComputer, TheRememberedLevelIsPreselected) {
    for (int level = 0; level < COMPUTER_PLAYER_COUNT; ++level)
        EXPECT_EQ(VersusComputer(level, "Ann").selection(), level);
    // Anything else is the settings' default: CPU Veteran.
    ASSERT_EQ(UserSettings().aloneLevel, 1);
    for (int level : {-1, COMPUTER_PLAYER_COUNT, 99})
        EXPECT_EQ(VersusComputer(level, "Ann").selection(), 1) << level;
}

TEST(VersusComputer, TheLevelComesFromSettingsCfgOrItsDefault) {
    struct Case {
        const char* text; // null: no file
        int level;
    } cases[] = {
        {nullptr, 1},                                        // missing
        {"alone.level = master\n", 3},                       // every level has its word
        {"alone.level = rookie\n", 0},                       //
        {"sound.on = 0\nalone.level = ace\n", 2},            // among other settings
        {"alone.level = grandmaster\n", 1},                  // unknown word
        {"alone.level = 2\n", 1},                            // a number is not a level
        {"alone.level = ace", 1},                            // cut short
        {"", 1},                                             // empty
        {"\x01\xff\xfe garbage\nalone.level = rookie\n", 0}, // a bad line is skipped
    };
    for (const Case& c : cases) {
        TempFolder folder;
        EXPECT_EQ(preselectedFrom(folder, c.text), c.level) << (c.text ? c.text : "(missing)");
    }
    // A folder where the file should be cannot be read: the default.
    TempFolder folder;
    ASSERT_EQ(::mkdir(folder.file("settings.cfg").c_str(), 0700), 0);
    EXPECT_EQ(preselectedFrom(folder, nullptr), 1);
}

TEST(VersusComputer, CursorKeysMoveTheChoiceWhenTheyGoDownAndWrap) {
    struct Case {
        int from;
        std::vector<const char*> passes;
        int selection;
    } cases[] = {
        {1, {"D"}, 2},
        {1, {"R"}, 2},
        {1, {"U"}, 0},
        {1, {"L"}, 0},
        {3, {"D"}, 0},                   // past CPU Master: CPU Rookie
        {3, {"R"}, 0},                   //
        {0, {"U"}, 3},                   // before CPU Rookie: CPU Master
        {0, {"L"}, 3},                   //
        {1, {"D", "D", "D"}, 2},         // held: moves once
        {1, {"D", "", "D", "", "D"}, 0}, // three presses
        {2, {"UD"}, 2},                  // both in one pass cancel out
        {2, {"LR"}, 2},                  //
    };
    for (const Case& c : cases) {
        VersusComputer chooser(c.from, "Ann");
        bool drew = false;
        for (const char* keysDown : c.passes) {
            const VersusPass pass = chooser.pass(keys(keysDown));
            EXPECT_FALSE(pass.start);
            EXPECT_FALSE(pass.leave);
            drew = drew || pass.draw;
        }
        EXPECT_EQ(chooser.selection(), c.selection) << c.from << " " << c.passes.size();
        EXPECT_EQ(drew, c.selection != c.from);
    }
}

TEST(VersusComputer, EnterReleasedStartsThePersonOnGreenAgainstTheChosenComputer) {
    for (int level = 0; level < COMPUTER_PLAYER_COUNT; ++level) {
        VersusComputer chooser(level, "Ann");
        EXPECT_FALSE(chooser.pass(keys("N")).start);
        EXPECT_FALSE(chooser.pass(keys("N")).start); // held: nothing yet
        const VersusPass pass = chooser.pass(keys(""));
        ASSERT_TRUE(pass.start);
        EXPECT_FALSE(pass.leave);
        EXPECT_EQ(pass.match.level, level);
        EXPECT_EQ(pass.match.greenName, "Ann");
        EXPECT_EQ(pass.match.redName, computerPlayerName(level));
        EXPECT_EQ(computerPlayerLevel(pass.match.redName), level);
    }
    // The choice moved first, then ENTER: the moved-to level plays.
    VersusComputer chooser(1, "Ann");
    chooser.pass(keys("D"));
    chooser.pass(keys("N"));
    EXPECT_EQ(chooser.pass(keys("")).match.redName, "CPU Ace");
}

TEST(VersusComputer, EscReleasedGoesBackAndAMatchGivesBackTheKeys) {
    VersusComputer chooser(1, "Ann");
    EXPECT_FALSE(chooser.pass(keys("E")).leave);
    EXPECT_FALSE(chooser.pass(keys("E")).leave); // held
    EXPECT_TRUE(chooser.pass(keys("")).leave);

    // ENTER released starts a match; ESC released while it ran (it ends a
    // match) does nothing here, and the same level is still chosen.
    VersusComputer again(2, "Ann");
    again.pass(keys("N"));
    ASSERT_TRUE(again.pass(keys("")).start);
    again.matchPlayed();
    const VersusPass after = again.pass(keys(""));
    EXPECT_FALSE(after.leave);
    EXPECT_FALSE(after.start);
    EXPECT_EQ(again.selection(), 2);
    // A key still held as the match ends counts as newly pressed.
    VersusComputer held(2, "Ann");
    held.pass(keys("D"));
    held.matchPlayed();
    held.pass(keys("D"));
    EXPECT_EQ(held.selection(), 0);
}

TEST(VersusComputer, RememberingChangesOnlyTheLevel) {
    UserSettings s;
    s.soundOn = false;
    s.effectsVolume = 40;
    s.tankColours = TankColours::ColourSafe;
    s.windowWidth = 1200;
    s.meetingService = "meet.example.org";
    for (int level = 0; level < COMPUTER_PLAYER_COUNT; ++level) {
        UserSettings expected = s;
        expected.aloneLevel = level;
        EXPECT_EQ(VersusComputer::remembering(s, level), expected);
        // And the file keeps it, in its own words.
        UserSettings back;
        EXPECT_TRUE(parseSettings(settingsText(expected), back, nullptr));
        EXPECT_EQ(back, expected);
    }
    EXPECT_NE(settingsText(VersusComputer::remembering(s, 3)).find("alone.level = master\n"),
              std::string::npos);
    EXPECT_EQ(VersusComputer::remembering(s, 7), s); // no such level: nothing changes
}

TEST(VersusComputer, ThePersonAloneIsNeverAComputer) {
    Scoreboard board;
    ASSERT_TRUE(board.addPlayer("Ann"));
    ASSERT_TRUE(board.addPlayer("Bob"));
    ASSERT_TRUE(board.addPlayer("CPU Ace")); // a computer that has played has a record
    const std::vector<PlayerRecord*> byName = board.playersByName();
    struct Case {
        const char* green;
        const char* red;
        const char* person;
    } cases[] = {
        {"Bob", "Ann", "Bob"},              // green's player
        {"Bob", "CPU Rookie", "Bob"},       //
        {"CPU Rookie", "Bob", "Bob"},       // green is a computer: red's player
        {"CPU Ace", "CPU Master", "Ann"},   // both computers: the first person by name
        {"cpu ace ", "CPU Veteran", "Ann"}, // as the names are compared
    };
    for (const Case& c : cases)
        EXPECT_EQ(alonePlayerName(c.green, c.red, byName), c.person) << c.green << "/" << c.red;
    Scoreboard computersOnly;
    ASSERT_TRUE(computersOnly.addPlayer("CPU Ace"));
    EXPECT_EQ(alonePlayerName("CPU Ace", "CPU Rookie", computersOnly.playersByName()), "");
}

// Every line fits the place it is drawn in, at one screen pixel per game
// pixel and 8 pixels per character.
TEST(VersusComputer, EveryTextFitsItsBox) {
    auto fits = [](const std::string& text, int chars) {
        EXPECT_LE(static_cast<int>(text.size()), chars) << text;
    };
    fits(VersusComputer::TITLE, VersusComputer::LINE_CHARS);
    fits(VersusComputer::playerLine(std::string(MAX_PLAYER_NAME, 'W')), VersusComputer::LINE_CHARS);
    for (int level = 0; level < COMPUTER_PLAYER_COUNT; ++level) {
        const std::string line = VersusComputer::levelLine(level);
        fits(line, VersusComputer::LINE_CHARS);
        // Each line names its computer as the other screens do.
        EXPECT_EQ(line.rfind(computerPlayerName(level), 0), 0u) << line;
    }
    fits(VersusComputer::HINT_1, VersusComputer::FOOTER_CHARS);
    fits(VersusComputer::HINT_2, VersusComputer::FOOTER_CHARS);
    fits(VersusComputer::SAVE_FAILED, VersusComputer::MESSAGE_CHARS);
}

} // namespace
