// The collision masks built from images: the transparent colour of 8-bit and
// true-colour images, small images, and that the runner's 8-bit loading and
// the game's 32-bit loading of the same rock images give the same masks.
#include "core/ResourceIds.h"
#include "shell/TileMasksAllegro.h"

#include <allegro.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

class TileMaskImages : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0);
    }
};

int solidCount(const TileMasks& m, int index) {
    int n = 0;
    for (int v = 0; v < 32; ++v)
        for (int u = 0; u < 32; ++u)
            n += m.solid[index][v][u];
    return n;
}

// The rock images loaded the way the game loads them (expanded to 32 bits,
// palette index 0 turned into the mask colour).
bool loadLikeTheGame(const std::string& dir, TileMasks& masks) {
    const int depth = get_color_depth();
    const int conversion = get_color_conversion();
    set_color_depth(32);
    set_color_conversion(COLORCONV_EXPAND_256 | COLORCONV_KEEP_TRANS);
    bool ok = true;
    for (int i = 0; i < MASK_COUNT && ok; ++i) {
        std::string path = dir + graphicFileNames[tileMaskGraphics[i]];
        PALETTE palette;
        BITMAP* image = load_pcx(path.c_str(), palette);
        ok = image && bitmap_color_depth(image) == 32;
        if (image) {
            buildTileMask(image, masks, i);
            destroy_bitmap(image);
        }
    }
    set_color_conversion(conversion);
    set_color_depth(depth);
    return ok;
}

} // namespace

TEST_F(TileMaskImages, PaletteIndexZeroIsTransparentIn8BitImages) {
    BITMAP* b = create_bitmap_ex(8, 32, 32);
    clear_to_color(b, 0);
    putpixel(b, 3, 4, 5);
    putpixel(b, 31, 31, 255);
    TileMasks m;
    std::memset(m.solid, 1, sizeof m.solid);
    buildTileMask(b, m, MASK_ROCK2);
    EXPECT_EQ(solidCount(m, MASK_ROCK2), 2);
    EXPECT_EQ(m.solid[MASK_ROCK2][4][3], 1); // [v][u]
    EXPECT_EQ(m.solid[MASK_ROCK2][31][31], 1);
    EXPECT_EQ(solidCount(m, MASK_ROCK1), 32 * 32); // other masks untouched
    destroy_bitmap(b);
}

TEST_F(TileMaskImages, MaskColourIsTransparentInTrueColourAndSmallImagesArePadded) {
    BITMAP* b = create_bitmap_ex(32, 16, 20);
    clear_to_color(b, bitmap_mask_color(b));
    rectfill(b, 0, 0, 9, 1, makecol32(10, 200, 30)); // 10 x 2 solid
    putpixel(b, 15, 19, makecol32(0, 0, 0));         // black is solid
    TileMasks m;
    std::memset(m.solid, 1, sizeof m.solid);
    buildTileMask(b, m, MASK_ROCKSOLID);
    EXPECT_EQ(solidCount(m, MASK_ROCKSOLID), 21);
    EXPECT_EQ(m.solid[MASK_ROCKSOLID][19][15], 1);
    EXPECT_EQ(m.solid[MASK_ROCKSOLID][25][25], 0); // beyond the image
    destroy_bitmap(b);
}

TEST_F(TileMaskImages, RunnerAndGameReadTheSameMasks) {
    std::string dirs[] = {std::string(FERROVOX_SOURCE_DIR) + "/tests/golden/gfx/",
                          std::string(FERROVOX_GAME_DIR) + "/gfx/"};
    for (const std::string& dir : dirs) {
        std::string probe = dir + "ROCK0.PCX";
        if (!exists(probe.c_str()))
            continue; // the game's images exist once game_data is built
        TileMasks runner, game;
        std::string failed;
        ASSERT_TRUE(loadTileMasks(dir, runner, &failed)) << failed;
        ASSERT_TRUE(loadLikeTheGame(dir, game)) << dir;
        for (int i = 0; i < MASK_COUNT; ++i) {
            EXPECT_EQ(std::memcmp(runner.solid[i], game.solid[i], sizeof runner.solid[i]), 0)
                << dir << " mask " << i;
            EXPECT_GT(solidCount(runner, i), 0) << dir << " mask " << i;
        }
    }
    TileMasks none;
    std::string failed;
    EXPECT_FALSE(loadTileMasks("/nonexistent/", none, &failed));
    EXPECT_EQ(failed, "/nonexistent/ROCK0.PCX");
}
