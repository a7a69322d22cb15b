// Start-up and shutdown through the library seam: every step can be made to
// fail, and shutdown must undo exactly what start-up reached.
#include "net/Protocol.h"
#include "shell/GameState.h"
#include "shell/LibraryPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Only its address is used: it stands in for a backbuffer as a non-null BITMAP*. It holds no
// pixels or size, so code under test may pass the pointer around and hand it back, but must not
// read through it.
struct FakeBitmap {};

// Stands in for the library under GameState. Each call adds its name to one list in the order it
// arrives, and the tests compare that list or slices of it. A step is made to fail by putting its
// recorded name in failing, so those names and the ones in the tests' tables have to stay the
// same.
class FakePort : public LibraryPort {
  public:
    std::string failing; // name of the step that fails
    // Makes just the fullscreen request fail and lets the windowed one through, which naming
    // set_gfx_mode in failing cannot do, as that refuses both.
    bool refuseFullscreenOnly = false;
    std::vector<std::string> calls;
    FakeBitmap bitmap;

    // The call is recorded before its outcome is decided, so a step that fails still shows up in
    // calls. The result follows the library's convention of 0 for success and non-zero for
    // failure.
    int result(const char* step) {
        calls.push_back(step);
        return failing == step ? -1 : 0;
    }
    void setUformatAscii() override { calls.push_back("set_uformat"); }
    int allegroInit() override { return result("allegro_init"); }
    void setColorDepth(int depth) override {
        calls.push_back("set_color_depth " + std::to_string(depth));
    }
    int setGfxMode(bool fullscreen) override {
        calls.push_back(fullscreen ? "set_gfx_mode fullscreen" : "set_gfx_mode windowed");
        // Tested before the mode is looked at, so the fallback to a window fails too. The
        // "alternative set_gfx_mode() failed as well" case depends on this.
        if (failing == "set_gfx_mode")
            return -1;
        return refuseFullscreenOnly && fullscreen ? -1 : 0;
    }
    BITMAP* createBackbuffer(int) override {
        calls.push_back("create_bitmap");
        return failing == "create_bitmap" ? nullptr : reinterpret_cast<BITMAP*>(&bitmap);
    }
    void setClipAndTitle(BITMAP*, const char* title) override {
        calls.push_back(std::string("title ") + title);
    }
    int installKeyboard() override { return result("install_keyboard"); }
    int installMouse() override { return result("install_mouse"); }
    int installTimer() override { return result("install_timer"); }
    int installSound() override { return result("install_sound"); }
    void removeSound() override { calls.push_back("remove_sound"); }
    void removeTimer() override { calls.push_back("remove_timer"); }
    void removeMouse() override { calls.push_back("remove_mouse"); }
    void removeKeyboard() override { calls.push_back("remove_keyboard"); }
    void destroyBackbuffer(BITMAP*) override { calls.push_back("destroy_bitmap"); }
    void setTextMode() override { calls.push_back("GFX_TEXT"); }
    void allegroExit() override { calls.push_back("allegro_exit"); }

    // Calls made from the given index on.
    std::vector<std::string> since(size_t index) const {
        // An index equal to the number of calls gives an empty list, which is how a shutdown that
        // had nothing to undo appears.
        return {calls.begin() + static_cast<long>(index), calls.end()};
    }
};

std::string readLog() {
    std::ifstream in("errorLog.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The texts of the log's entries (markers included), without times.
std::vector<std::string> entries(const std::string& log) {
    std::vector<std::string> out;
    std::stringstream in(log);
    for (std::string line; std::getline(in, line);) {
        // Timed entries have a colon as their third character, while the log's start and finish
        // lines begin with a date and have a dot there, so those two are dropped. The length is
        // tested first, which keeps both the index and the cut at 22 within the line.
        if (line.size() > 22 && line[2] == ':')
            out.push_back(line.substr(22));
    }
    return out;
}

// Gives each test an empty working directory of its own. The log is opened by the relative name
// errorLog.txt, so without this the tests would read each other's entries.
class Startup : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array and not a pointer to a literal, because mkdtemp replaces the X
        // characters in place.
        char pattern[] = "/tmp/ferrovox-startup-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        ASSERT_EQ(chdir(folder_.c_str()), 0);
        // Startup works once per process and answers -1 after that, so the mark left by an earlier
        // test has to be cleared or this one could not start a game.
        allowStartupAgain();
    }
    // Steps out of the folder first, so that the process is not left standing in a deleted
    // directory.
    void TearDown() override {
        (void)chdir("/");
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }
    std::string folder_;
};

} // namespace

TEST_F(Startup, AllStepsSucceedAndShutdownUndoesThemInReverse) {
    FakePort port;
    std::vector<std::string> log;
    {
        // The inner block ends the game's life before the log is read below.
        GameState game(&port);
        game.stage().tuning().preferredColorDepth = 16;
        EXPECT_EQ(game.startup(), 0);
        EXPECT_EQ(game.startupStage(), 5);
        EXPECT_TRUE(game.soundEnabled());
        // The refused second call must leave the running game as it was: the shutdown after it
        // still undoes all the steps, and the expected log has no entry for it.
        EXPECT_EQ(game.startup(), -1); // once per process
        // Taken after both startup calls, so the comparison below sees what shutdown did and
        // nothing else.
        size_t mark = port.calls.size();
        game.shutdown();
        EXPECT_EQ(port.since(mark),
                  (std::vector<std::string>{"remove_sound", "remove_timer", "remove_mouse",
                                            "remove_keyboard", "destroy_bitmap", "GFX_TEXT",
                                            "allegro_exit"}));
        EXPECT_FALSE(game.soundEnabled());
    }
    EXPECT_EQ(port.calls[0], "set_uformat");
    EXPECT_EQ(port.calls[2], "set_color_depth 16");
    EXPECT_EQ(port.calls[5], "title Ferrovox 1.0e, Build: 4th Jan 2010");
    // The version recordings and greetings carry is the window's.
    EXPECT_EQ(port.calls[5].find(std::string("title Ferrovox ") + GAME_VERSION + ", "), 0u);
    // The colour depth of 16 set above comes back in the backbuffer entries. Removing the sound
    // driver is among the port's calls but has no entry here, so the shutdown part starts with the
    // timer.
    std::vector<std::string> expected = {
        "[{..] GameState starting up...",
        "[{..] allegro_init()...",
        "[}ok] allegro_init() succeeded.",
        "[{..] set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0)...",
        "[}ok] set_gfx_mode() succeeded.",
        "[{..] creating 800x600x16 backbuffer...",
        "[}ok] creating 800x600x16 backbuffer succeeded.",
        "[{..] install_keyboard()...",
        "[}ok] install_keyboard() succeeded.",
        "[{..] install_mouse()...",
        "[}ok] install_mouse() succeeded.",
        "[{..] install_timer()...",
        "[}ok] install_timer() succeeded.",
        "[{..] install_sound()...",
        "[}ok] install_sound() succeeded. Sound enabled.",
        "[}ok] GameState started up.",
        "[{..] GameState shutting down...",
        "[{..] remove_timer()...",
        "[}ok] remove_timer() succeeded.",
        "[{..] remove_mouse()...",
        "[}ok] remove_mouse() succeeded.",
        "[{..] remove_keyboard()...",
        "[}ok] remove_keyboard() succeeded.",
        "[{..] releasing backbuffer...",
        "[}ok] backbuffer released.",
        "[{..] set_gfx_mode(GFX_TEXT, 80, 25, 0, 0)...",
        "[}ok] set_gfx_mode() succeeded.",
        "[{..] allegro_exit()...",
        "[}ok] allegro_exit() succeeded.",
        "[}ok] GameState shut down.",
    };
    EXPECT_EQ(entries(readLog()), expected);
}

// Code and stage are separate numbers. A refused mode and a failed backbuffer both return 2, but
// reach stages 1 and 2. A failed backbuffer and a failed keyboard both stop at stage 2, yet only
// the second has a bitmap to destroy, so the stage alone does not tell shutdown what to release.
TEST_F(Startup, AFailingStepStopsStartupAndShutdownUndoesOnlyWhatWasReached) {
    struct Case {
        const char* failing;
        bool fullscreen;
        int code;
        int stage;
        const char* failureLine;
        std::vector<std::string> shutdownCalls;
    } cases[] = {
        {"allegro_init", false, 1, 0, "[}!!] allegro_init() failed.", {}},
        {"set_gfx_mode", false, 2, 1, "[}!!] set_gfx_mode() failed.", {"allegro_exit"}},
        {"set_gfx_mode",
         true,
         2,
         1,
         "[}!!] alternative set_gfx_mode() failed as well.",
         {"allegro_exit"}},
        {"create_bitmap",
         false,
         2,
         2,
         "[}!!] creating 800x600x32 backbuffer failed.",
         {"GFX_TEXT", "allegro_exit"}},
        {"install_keyboard",
         false,
         3,
         2,
         "[}!!] install_keyboard() failed.",
         {"destroy_bitmap", "GFX_TEXT", "allegro_exit"}},
        {"install_mouse",
         false,
         4,
         3,
         "[}!!] install_mouse() failed.",
         {"remove_keyboard", "destroy_bitmap", "GFX_TEXT", "allegro_exit"}},
        {"install_timer",
         false,
         5,
         4,
         "[}!!] install_timer() failed.",
         {"remove_mouse", "remove_keyboard", "destroy_bitmap", "GFX_TEXT", "allegro_exit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        // The cases share one process and one test, so SetUp's clearing covers the first of them
        // only.
        allowStartupAgain();
        FakePort port;
        port.failing = c.failing;
        std::string log;
        {
            GameState game(&port);
            game.stage().tuning().preferFullscreen = c.fullscreen;
            EXPECT_EQ(game.startup(), c.code);
            EXPECT_EQ(game.startupStage(), c.stage);
            EXPECT_FALSE(game.soundEnabled());
            size_t mark = port.calls.size();
            game.shutdown();
            EXPECT_EQ(port.since(mark), c.shutdownCalls);
        }
        std::vector<std::string> lines = entries(readLog());
        bool found = false;
        for (const std::string& line : lines)
            found = found || line == c.failureLine;
        EXPECT_TRUE(found);
        // Holds even when allegro_init failed and shutdown made no library call: it still writes
        // its closing entry. The dated finish line comes later in the file but has been filtered
        // out by entries.
        EXPECT_EQ(lines.back(), "[}ok] GameState shut down.");
        bool released = false;
        for (const std::string& line : lines)
            released = released || line == "[{..] releasing backbuffer...";
        // The release is logged just when a backbuffer existed, which is for failures after its
        // creation. A failed create_bitmap must not announce one.
        EXPECT_EQ(released, std::string(c.failing) == "install_keyboard" ||
                                std::string(c.failing) == "install_mouse" ||
                                std::string(c.failing) == "install_timer");
    }
}

TEST_F(Startup, ARefusedFullscreenFallsBackToAWindow) {
    FakePort port;
    port.refuseFullscreenOnly = true;
    {
        GameState game(&port);
        game.stage().tuning().preferFullscreen = true;
        EXPECT_EQ(game.startup(), 0);
        EXPECT_EQ(game.startupStage(), 5);
    }
    std::vector<std::string> lines = entries(readLog());
    // Entries 0 to 2 are the starting line and the two of allegro_init, so 3 to 6 are the two
    // attempts at a mode with their outcomes.
    std::vector<std::string> gfx(lines.begin() + 3, lines.begin() + 7);
    EXPECT_EQ(gfx, (std::vector<std::string>{
                       "[{..] set_gfx_mode(GFX_AUTODETECT_FULLSCREEN, 800, 600, 0, 0)...",
                       "[}!!] set_gfx_mode() failed.",
                       "[{..] alternative set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0)...",
                       "[}ok] alternative set_gfx_mode() succeeded."}));
}

// Unlike the steps before it, a failed install_sound leaves the return code at 0. The game runs on
// with sound off, both in its own flag and in the stage's sound object.
TEST_F(Startup, NoSoundDeviceIsNotFatal) {
    FakePort port;
    port.failing = "install_sound";
    {
        GameState game(&port);
        EXPECT_EQ(game.startup(), 0);
        EXPECT_FALSE(game.soundEnabled());
        EXPECT_FALSE(game.stage().sound().enabled);
        size_t mark = port.calls.size();
        game.shutdown();
        EXPECT_EQ(port.since(mark).front(), "remove_timer"); // no sound driver to remove
    }
    std::string log = readLog();
    EXPECT_NE(log.find("[}!!] install_sound() failed. Sound output disabled."), std::string::npos);
}

TEST_F(Startup, ConstructionLeavesAnEmptyGameAndDestructionWritesTheFinishLineLast) {
    FakePort port;
    {
        GameState game(&port);
        EXPECT_EQ(game.players().greenName(), "error");
        EXPECT_EQ(game.players().redName(), "error");
        EXPECT_EQ(game.startupStage(), 0);
        EXPECT_FALSE(game.soundEnabled());
        EXPECT_FALSE(game.stage().tuning().reverseStereo);
        EXPECT_EQ(game.canvas().bitmap(), nullptr);
        for (BITMAP* image : game.resources().images())
            EXPECT_EQ(image, nullptr);
        for (SAMPLE* sample : game.resources().samples())
            EXPECT_EQ(sample, nullptr);
        EXPECT_TRUE(game.players().board().playersByName().empty());
        EXPECT_TRUE(game.players().byName().empty());
        EXPECT_TRUE(game.players().byRank().empty());
        EXPECT_TRUE(game.arenas().names().empty());
        EXPECT_EQ(game.arenas().current(), 0);
        EXPECT_TRUE(port.calls.empty()); // construction touches no library object
        ASSERT_NE(game.logger(), nullptr);
        EXPECT_EQ(game.logger()->fileName(), "errorLog.txt");
        // Only the start line so far.
        const std::string log = readLog();
        // The file is read while the game is alive, so the start line must already have been
        // written out and not be waiting in a buffer.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(" [msg] 'Ferrovox' log started\n"), std::string::npos) << log;
        game.startup();
        game.shutdown();
    }
    std::stringstream log(readLog());
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    // Guards the index of the last line but one used next.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines[lines.size() - 2].find("[}ok] GameState shut down."), std::string::npos);
    EXPECT_NE(lines.back().find(" [msg] 'Ferrovox' log finished"), std::string::npos)
        << lines.back();
    EXPECT_EQ(lines.back()[2], '.'); // the date, no time of day with milliseconds
}

// Compares the complete call lists of two games, so a library step that depended on the logger
// would show as a difference.
TEST_F(Startup, WithoutALoggerStartupAndShutdownRunTheSameSteps) {
    FakePort withLog, withoutLog;
    {
        GameState game(&withLog);
        EXPECT_EQ(game.startup(), 0);
        game.shutdown();
    }
    // The second game starts in the same process and would otherwise get -1.
    allowStartupAgain();
    std::remove("errorLog.txt");
    {
        GameState game(&withoutLog, nullptr); // keeps no log
        // Removed again once the game is constructed, so the last check tells whether startup,
        // shutdown or destruction wrote a log.
        std::remove("errorLog.txt");
        EXPECT_EQ(game.startup(), 0);
        EXPECT_EQ(game.startupStage(), 5);
        game.shutdown();
    }
    EXPECT_EQ(withoutLog.calls, withLog.calls);
    EXPECT_FALSE(std::ifstream("errorLog.txt").good());
}
