// The runner's clips, decoded with giflib: the frame count, size and timing
// of the span asked for, one frame against the game's own drawing of that
// update, and the size of a 10-second clip at half scale.
#include "ShellFixture.h"

#include "GifClip.h"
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

// Runs the runner on the golden replay in the test's folder (which links
// ./gfx to the game's), its standard output into `out`.
int runSimTo(const std::string& args, const char* out) {
    startAllegroWithoutDisplay();
    const std::string command = std::string(FERROVOX_GAME_DIR) + "/ferrovox-sim --replay " +
                                GOLDEN + "/match.fvr --gfx " + GOLDEN + "/gfx " + args + " > " +
                                out + " 2> progress.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runSim(const std::string& args) {
    return runSimTo("--every 100000 " + args, "/dev/null");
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
    static TileMasks masks;
    std::string failed;
    EXPECT_TRUE(loadTileMasks(GOLDEN + "/gfx/", masks, &failed)) << failed;
    auto game = makeDrawingGameState(32, true);
    game->players().greenName() = replay.players[0].name;
    game->players().redName() = replay.players[1].name;
    MatchWorld& world = game->stage().world();
    world.masks = &masks;
    world.sound = nullptr;
    applyReplayStart(replay, game->stage().tuning(), game->stage().arena(), world);
    world.resetTanks();
    world.createShots();
    world.createParticles();
    MatchRun run;
    run.start(world);
    startReplayRandom(replay);
    ReplaySource green(replay), red(replay);
    for (std::int64_t u = 0; u <= last; ++u)
        driveUpdate(run, world, green, red);
    game->composeMatchFrame(run.matchOver, run.timeUp, run.winner);
    std::vector<std::uint32_t> pixels(800 * 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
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

// With --gif the runner prints what the clip needs: the progress on standard
// error and the verdict on the recording, not a line for every update (875
// lines for a 29-second clip once).
TEST(GifClip, AClipPrintsNoTickLinesUnlessAsked) {
    ASSERT_EQ(runSimTo("--gif quiet.gif --from 20 --to 21", "quiet.txt"), 0)
        << readText("progress.txt");
    EXPECT_EQ(readText("quiet.txt"), "result over 1 timeup 1 winner 0 flawless 0 updates 9300\n");
    ASSERT_EQ(runSimTo("--gif asked.gif --from 20 --to 21 --every 3000", "asked.txt"), 0);
    EXPECT_EQ(readText("asked.txt").substr(0, 12), "tick 0 left ");
    EXPECT_NE(readText("asked.txt").find("\ntick 6000 left "), std::string::npos);
}

// A clip stops at its limit of frames or bytes, says which, and is still a
// whole GIF of what it holds; the bytes it counts are the file's.
TEST(GifClip, StopsAtItsLimitOfFramesOrBytesAndSaysWhich) {
    startAllegroWithoutDisplay();
    BITMAP* frame = create_bitmap_ex(32, 64, 48);
    ASSERT_NE(frame, nullptr);
    const struct {
        const char* name;
        ClipLimits limits;
        const char* message; // null: never reached
    } cases[] = {
        {"frames", {3, 1u << 30}, "the clip holds 3 frames, the most a clip takes"},
        {"bytes", {1000, 5000}, "the clip holds 5000 bytes, the most a clip takes"},
        {"megabytes", {1000, 1u << 20}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GifClip clip;
        std::string why;
        ASSERT_TRUE(clip.open("limits.gif", 64, 48, 1, &why, c.limits)) << why;
        unsigned noise = 12345;
        int added = 0;
        std::uint64_t beforeLast = 0;
        while (!clip.full(&why) && added < 20) {
            // Noise that LZW cannot shrink much: each frame a few KB.
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x) {
                    noise = noise * 1103515245u + 12345u;
                    putpixel(frame, x, y, makecol32((noise >> 16) & 0xC0, (noise >> 20) & 0xC0, 0));
                }
            beforeLast = clip.bytes();
            ASSERT_TRUE(clip.add(frame, 7, &why)) << why;
            ++added;
        }
        if (!c.message) {
            EXPECT_EQ(added, 20);
        } else {
            EXPECT_EQ(why, c.message);
            if (c.limits.frames < 20)
                EXPECT_EQ(added, c.limits.frames);
            else // the last frame was begun below the limit and reached it
                EXPECT_TRUE(beforeLast < c.limits.bytes && clip.bytes() >= c.limits.bytes)
                    << beforeLast << " " << clip.bytes();
        }
        ASSERT_TRUE(clip.close(&why)) << why;
        struct stat info;
        ASSERT_EQ(stat("limits.gif", &info), 0);
        EXPECT_EQ(static_cast<std::uint64_t>(info.st_size), clip.bytes());
        DecodedClip decoded;
        ASSERT_TRUE(decode("limits.gif", decoded));
        EXPECT_EQ(static_cast<int>(decoded.frames.size()), added);
    }
    destroy_bitmap(frame);
}
