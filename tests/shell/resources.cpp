// Loading the game's images and samples: every log line in its order, the
// stop at the first missing image, and a missing sample leaving the rest empty.
#include "ShellFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace {

// Runs the game's resource loader in throwaway data folders and checks its return value, the
// filled slots and the log. Each test passes its checks as a body to inDataFolder, which builds a
// folder of links, makes it the current directory, runs the body and removes the folder. The
// loader reads ./gfx and ./sfx, and logEntries reads errorLog.txt by relative path, so both work
// only while that folder is current. The entries come back without their 22-character prefix, and
// lines lacking a colon in third place are dropped, so they can be compared as fixed text.
std::vector<std::string> logEntries() {
    std::ifstream in("errorLog.txt");
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        if (line.size() > 22 && line[2] == ':')
            out.push_back(line.substr(22));
    }
    return out;
}

// Runs the body inside a fresh folder whose gfx/ and sfx/ link to the game's
// files, all but the named ones.
template <typename F> void inDataFolder(std::vector<std::string> missing, F body) {
    startAllegroWithoutDisplay();
    char original[4096];
    ASSERT_NE(getcwd(original, sizeof original), nullptr);
    // The array must be writable: mkdtemp replaces the X characters in place, and the result is
    // used for chdir and again for the removal.
    char pattern[] = "/tmp/ferrovox-resources-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    ASSERT_EQ(chdir(pattern), 0);
    for (const char* dir : {"gfx", "sfx"}) {
        mkdir(dir, 0755);
        // A link's relative target is resolved from the link's own folder, so FERROVOX_GAME_DIR
        // has to be an absolute path.
        const std::string from = std::string(FERROVOX_GAME_DIR) + "/" + dir + "/";
        std::vector<std::string> names;
        // Comparing with a std::string compares the text; two char pointers would compare
        // addresses.
        if (dir == std::string("gfx"))
            names.assign(graphicFileNames, graphicFileNames + GFX_COUNT);
        else
            names.assign(sampleFileNames, sampleFileNames + SFX_COUNT);
        for (const std::string& name : names) {
            bool skip = false;
            for (const std::string& m : missing)
                skip = skip || m == name;
            // A name listed twice makes the second symlink call fail, which does no harm because
            // the first link stays.
            if (!skip)
                symlink((from + name).c_str(), (std::string(dir) + "/" + name).c_str());
        }
    }
    // A failed ASSERT in the body returns from the body only, so the way back and the removal
    // below still run.
    body();
    ASSERT_EQ(chdir(original), 0);
    std::system((std::string("rm -rf ") + pattern).c_str());
}

// The colour depth is set before the GameState exists, so its colours and images are made for 32
// bits.
std::unique_ptr<GameState> gameWithSound() {
    set_color_depth(32);
    auto game = std::make_unique<GameState>();
    game->stage().sound().enabled = true; // samples load without a driver; nothing plays here
    return game;
}

} // namespace

TEST(Resources, AllImagesAndSamplesLoadWithTheirLogLinesInOrder) {
    inDataFolder({}, [] {
        auto game = gameWithSound();
        EXPECT_EQ(game->loadResources(), 0);
        for (BITMAP* b : game->resources().images())
            EXPECT_NE(b, nullptr);
        for (SAMPLE* s : game->resources().samples())
            EXPECT_NE(s, nullptr);
        // The two players' track sounds must be separate SAMPLE objects, not one shared pointer.
        EXPECT_NE(game->resources().sample(SFX_TRACKBASE_P1),
                  game->resources().sample(SFX_TRACKBASE_P2));

        std::vector<std::string> expected = {"[{..] loading graphic resources..."};
        for (int id = 0; id < GFX_COUNT; ++id) {
            std::string path = std::string("./gfx/") + graphicFileNames[id];
            expected.push_back("[{..] loading bitmap resource: " + path);
            expected.push_back("[}ok] bitmap resource loaded: " + path);
        }
        expected.push_back("[}ok] graphic resources successfully loaded.");
        expected.push_back("[{..] loading sample resources...");
        // The expected log is built from the same name tables in slot order, with the extra
        // message placed just before sample 9.
        for (int id = 0; id < SFX_COUNT; ++id) {
            if (id == 9)
                expected.push_back(
                    "[msg] loading individual copies of track sounds for second player");
            std::string path = std::string("./sfx/") + sampleFileNames[id];
            expected.push_back("[{..] loading sample resource: " + path);
            expected.push_back("[}ok] sample resource loaded: " + path);
        }
        expected.push_back("[}ok] sample resources successfully loaded.");
        EXPECT_EQ(logEntries(), expected);

        // The collision masks come from the rock images: bedrock is mostly solid.
        int solid = 0;
        for (auto& row : game->stage().masks().solid[MASK_ROCKSOLID])
            for (auto pixel : row)
                solid += pixel;
        // 512 is half the pixels of a 32x32 tile.
        EXPECT_GT(solid, 512);
        // Releasing writes log lines as well, so it happens while the temporary folder is still
        // current.
        game->releaseResources();
    });
}

TEST(Resources, AMissingImageStopsLoadingThere) {
    inDataFolder({"ROCK3.PCX"}, [] {
        auto game = gameWithSound();
        EXPECT_EQ(game->loadResources(), -1);
        // Images before the missing one stay loaded and everything from it onward is null, which
        // pins both the order and the stop.
        for (int id = 0; id < GFX_COUNT; ++id)
            EXPECT_EQ(game->resources().image(id) != nullptr, id < GFX_ROCK3) << id;
        for (SAMPLE* s : game->resources().samples())
            EXPECT_EQ(s, nullptr);
        std::vector<std::string> log = logEntries();
        // The size is asserted first because the next check indexes two entries back from the end.
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 2],
                  "[}!!] failed to load a needed bitmap resource: ./gfx/ROCK3.PCX");
        EXPECT_EQ(log.back(), "[}!!] failed to load graphic resources.");
        game->releaseResources();
        log = logEntries();
        // With sound enabled the sample release is logged last, even though no sample was loaded.
        EXPECT_EQ(log.back(), "[}ok] all sample resources released.");
    });
}

TEST(Resources, AMissingSampleLeavesItAndTheRestEmpty) {
    inDataFolder({"switch.wav"}, [] {
        auto game = gameWithSound();
        // Unlike a missing image, a missing sample does not fail the load: the result is still 0.
        EXPECT_EQ(game->loadResources(), 0);
        for (int id = 0; id < SFX_COUNT; ++id)
            EXPECT_EQ(game->resources().sample(id) != nullptr, id < SFX_SWITCH) << id;
        std::vector<std::string> log = logEntries();
        EXPECT_EQ(log[log.size() - 2],
                  "[}!!] failed to load a needed sample resource: ./sfx/switch.wav");
        EXPECT_EQ(log.back(), "[}!!] failed to load sample resources.");
        // Every sample call on an empty slot is silence.
        EXPECT_FALSE(game->stage().sound().output->hasSample(SFX_SWITCH));
        // The first player's track sound comes after the missing switch sound in slot order, so
        // its slot is empty and play answers -1.
        EXPECT_EQ(game->stage().sound().output->play(SFX_TRACKBASE_P1, 255, 128, 1000, true), -1);
        game->releaseResources();
    });
}

TEST(Resources, WithoutSoundNoSampleIsLoadedOrLogged) {
    inDataFolder({}, [] {
        set_color_depth(32);
        // A plain GameState has sound off, so loading and releasing both end with the graphics
        // line.
        GameState game;
        EXPECT_EQ(game.loadResources(), 0);
        for (SAMPLE* s : game.resources().samples())
            EXPECT_EQ(s, nullptr);
        EXPECT_EQ(logEntries().back(), "[}ok] graphic resources successfully loaded.");
        game.releaseResources();
        EXPECT_EQ(logEntries().back(), "[}ok] all graphic resources released.");
    });
}

TEST(Resources, EightBitColourUsesTheArmourBarPalette) {
    inDataFolder({}, [] {
        set_color_depth(8);
        GameState game;
        EXPECT_EQ(game.loadResources(), 0);
        EXPECT_EQ(game.palette().background, 0);
        // The palette holds the menu's colours exactly.
        for (int c : {game.palette().white, game.palette().yellow, game.palette().black}) {
            RGB rgb;
            get_color(c, &rgb);
            // Allegro palette entries run from 0 to 63, so full or zero components mean an exact
            // match: yellow, for example, is 63, 63, 0 and not a near shade.
            EXPECT_TRUE((rgb.r == 63 || rgb.r == 0) && (rgb.g == 63 || rgb.g == 0) &&
                        (rgb.b == 63 || rgb.b == 0))
                << c;
        }
        game.releaseResources();
        // The colour depth is global to the process and would otherwise carry over into later
        // tests.
        set_color_depth(32);
    });
}
