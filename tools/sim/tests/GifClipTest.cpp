// The runner's clips, decoded with giflib: the frame count, size and timing
// of the span asked for, one frame against the game's own drawing of that
// update, and the size of a 10-second clip at half scale.
#include "ShellFixture.h"

#include "replay/Replay.h"
#include "replay/ReplaySource.h"
#include "shell/TileMasksAllegro.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Runs the ferrovox-sim program on the golden replay, decodes the GIF it writes and checks frame
// count, size, delays and pixels. The tests go through runSim first, since it leaves both the clip
// and progress.txt in the current directory for decode and readText to pick up. For the picture
// check, drawingAfter replays the same match inside the test process, and sameShare compares the
// two pictures, both held as 0xRRGGBB rows from the top.
const std::string GOLDEN = std::string(FERROVOX_SOURCE_DIR) + "/tests/golden";

// Runs the runner in the test's folder (which links ./gfx to the game's).
int runSim(const std::string& args) {
    startAllegroWithoutDisplay();
    // The shell empties progress.txt on each run, so the text read afterwards belongs to the
    // latest run only.
    const std::string command = std::string(FERROVOX_GAME_DIR) + "/ferrovox-sim --replay " +
                                GOLDEN + "/match.fvr --gfx " + GOLDEN + "/gfx --every 100000 " +
                                args + " > /dev/null 2> progress.txt";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code. An abnormal end gives -1, which
    // matches neither the 0 nor the 2 the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that can't be opened reads as empty text.
std::string readText(const char* path) {
    std::string text;
    if (std::FILE* in = std::fopen(path, "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
            text.append(buffer, n);
        std::fclose(in);
    }
    return text;
}

struct DecodedClip {
    int width = 0, height = 0;
    std::vector<std::vector<std::uint32_t>> frames; // 0xRRGGBB, composed as a viewer shows them
    std::vector<int> delays;
};

// Decodes the whole clip with giflib and composes every frame over the
// ones before (the clip's frames are kept, not disposed).
bool decode(const char* path, DecodedClip& out) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path, &error);
    if (!gif)
        return false;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return false;
    }
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    // The canvas has the size of the whole clip and starts black, since a single frame may cover
    // only part of it.
    std::vector<std::uint32_t> canvas(static_cast<std::size_t>(out.width) * out.height, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock control;
        // These defaults hold for a frame without a graphics control block, where giflib leaves
        // the struct as it was. No pixel index can equal NO_TRANSPARENT_COLOR, so such a frame is
        // drawn whole.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        control.DelayTime = 0;
        DGifSavedExtensionToGCB(gif, i, &control);
        // A frame's own colour table takes precedence over the clip's shared one.
        const ColorMapObject* map =
            image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& d = image.ImageDesc;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                // A transparent pixel keeps what earlier frames left there.
                if (index == control.TransparentColor)
                    continue;
                const GifColorType c = map->Colors[index];
                // The frame's offset is added first: in an 800-wide clip with Top 10 and Left 5,
                // pixel x 3, y 2 lands at 12 * 800 + 8 = 9608.
                canvas[static_cast<std::size_t>(d.Top + y) * out.width + d.Left + x] =
                    (c.Red << 16) | (c.Green << 8) | c.Blue;
            }
        // Stores a copy, so later frames drawn on the canvas don't alter it.
        out.frames.push_back(canvas);
        out.delays.push_back(control.DelayTime);
    }
    DGifCloseFile(gif, &error);
    return true;
}

// The game's drawing of the golden replay after update `last`.
std::vector<std::uint32_t> drawingAfter(std::int64_t last) {
    Replay replay;
    EXPECT_TRUE(readReplayFile(GOLDEN + "/match.fvr", replay).ok);
    // Static, so the masks outlive the call that hands their address to the world.
    static TileMasks masks;
    std::string failed;
    EXPECT_TRUE(loadTileMasks(GOLDEN + "/gfx/", masks, &failed)) << failed;
    auto game = makeDrawingGameState(32, true);
    game->greenPlayerName = replay.players[0].name;
    game->redPlayerName = replay.players[1].name;
    MatchWorld& world = game->world;
    world.masks = &masks;
    world.sound = nullptr;
    applyReplayStart(replay, game->constants, game->arena, world);
    world.resetTanks();
    world.createShots();
    world.createParticles();
    MatchRun run;
    run.start(world);
    startReplayRandom(replay);
    ReplaySource green(replay), red(replay);
    // Updates count from 0 and `last` is included: 634 runs 635 updates.
    for (std::int64_t u = 0; u <= last; ++u)
        driveUpdate(run, world, green, red);
    game->composeMatchFrame(run.matchOver, run.timeUp, run.winner);
    std::vector<std::uint32_t> pixels(800 * 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            // Unpacked with Allegro's own getters, because the channel order of a 32-bit pixel can
            // vary, and repacked in the layout decode uses.
            const int c = getpixel(game->canvas().bitmap(), x, y);
            pixels[y * 800 + x] = (getr32(c) << 16) | (getg32(c) << 8) | getb32(c);
        }
    world.destroyStores();
    releaseDrawingGameState(*game);
    return pixels;
}

// The share is taken of a's pixels, so a must not be empty; places missing from b count as
// different.
double sameShare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    std::size_t same = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        same += a[i] == b[i];
    return static_cast<double>(same) / static_cast<double>(a.size());
}

} // namespace

TEST(GifClip, TwoSecondsAtFullSizeShowTheGamesDrawingOfEachUpdate) {
    ASSERT_EQ(runSim("--gif clip.gif --from 20 --to 22 --scale 1"), 0) << readText("progress.txt");
    EXPECT_NE(readText("progress.txt").find("clip.gif: frame 30 of 30"), std::string::npos);
    DecodedClip clip;
    ASSERT_TRUE(decode("clip.gif", clip));
    EXPECT_EQ(clip.width, 800);
    EXPECT_EQ(clip.height, 600);
    ASSERT_EQ(clip.frames.size(), 30u); // 15 frames a second
    int total = 0;
    for (int d : clip.delays)
        total += d;
    // Only the sum is checked: 200 / 30 is no whole number, so the delays can't all be equal.
    EXPECT_EQ(total, 200); // hundredths: two seconds

    // Frame 17 shows the match after update 600 + 2 * 17.
    const std::vector<std::uint32_t>& frame = clip.frames[17];
    const double right = sameShare(frame, drawingAfter(634));
    // Update 604 belongs to frame 2; a lower share here shows that the comparison can tell moments
    // of the match apart.
    const double earlier = sameShare(frame, drawingAfter(604));
    RecordProperty("same_share", std::to_string(right));
    // Of 480000 pixels, fewer than 4800 may differ.
    EXPECT_GT(right, 0.99); // the rest: colours beyond the clip's 255
    EXPECT_LT(earlier, right);
}

TEST(GifClip, TenSecondsAtHalfSizeStayUnderFourMegabytes) {
    // No --scale is given, so the 400 x 300 expected below also pins the default of one half.
    ASSERT_EQ(runSim("--gif half.gif --from 100 --to 110"), 0) << readText("progress.txt");
    struct stat info;
    ASSERT_EQ(stat("half.gif", &info), 0);
    RecordProperty("bytes", static_cast<int>(info.st_size));
    std::printf("a 10-second clip at scale 0.5: %lld bytes\n",
                static_cast<long long>(info.st_size));
    EXPECT_LT(info.st_size, 4 * 1024 * 1024);
    DecodedClip clip;
    ASSERT_TRUE(decode("half.gif", clip));
    EXPECT_EQ(clip.width, 400);
    EXPECT_EQ(clip.height, 300);
    EXPECT_EQ(clip.frames.size(), 150u);
}

TEST(GifClip, ASpanPastTheEndStopsAtTheLastUpdate) {
    // The golden match has 9300 updates (310 s): 309..400 s gives 30 updates.
    ASSERT_EQ(runSim("--gif tail.gif --from 309 --to 400"), 0) << readText("progress.txt");
    DecodedClip clip;
    ASSERT_TRUE(decode("tail.gif", clip));
    // 309 s is update 9270, leaving 9270 to 9299; at two updates a frame that makes 15.
    EXPECT_EQ(clip.frames.size(), 15u);
    // 400 s would be update 12000, past the end, so there is nothing to show and the runner exits
    // with 2.
    EXPECT_EQ(runSim("--gif none.gif --from 400"), 2);
}
