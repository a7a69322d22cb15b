// A busy match frame with the game's own images at every colour depth the
// game can run in: every shot and particle slot live, smoke of every size,
// the end box shown. The clock and the result line must come out exactly as
// plain text drawn over the same picture.
#include "render_kit.h"

namespace {

class DepthTest : public ::testing::TestWithParam<int> {};

void fillStores(MatchWorld& world) {
    for (int i = 0; i < world.shotCount; ++i) {
        Shot& s = world.shots[i];
        s.owner = i % 2;
        s.position = {static_cast<float>(20 + (i * 37) % 760),
                      static_cast<float>(120 + (i * 53) % 460)};
        s.angle = static_cast<float>((i * 29) % 360);
    }
    const int kinds[] = {PARTICLE_TRACK, PARTICLE_TRAIL,        PARTICLE_SMOKE,
                         PARTICLE_SMOKE, PARTICLE_MUZZLE_FLASH, PARTICLE_EXPLOSION};
    for (int i = 0; i < world.particleCount; ++i) {
        Particle& p = world.particles[i];
        p = Particle{};
        p.kind = kinds[i % 6];
        p.position = {static_cast<float>((i * 41) % 800), static_cast<float>(120 + (i * 67) % 480)};
        p.angle = static_cast<float>((i * 13) % 360);
        p.lifetime = 10;
        p.size = p.kind == PARTICLE_SMOKE ? static_cast<float>(i % 30) : 1.0f + (i % 3) * 0.5f;
        p.animation.frame = p.kind == PARTICLE_EXPLOSION ? i % 8 : -1;
    }
}

TEST_P(DepthTest, BusyFrameWithTheGameImages) {
    const int depth = GetParam();
    auto game = makeDrawingGameState(depth, true);
    int loaded = 0;
    for (BITMAP* image : game->resources().images())
        loaded += image != nullptr;
    ASSERT_EQ(loaded, GFX_COUNT) << "the game's images (build game_data)";
    ASSERT_EQ(bitmap_color_depth(game->canvas().bitmap()), depth);

    for (int column = 0; column < ARENA_COLUMNS; ++column)
        game->stage().arena().setTile(12, column, 1 + column % 7);
    game->stage().arena().setTile(5, 3, TILE_GREEN_START_MARKER);
    game->stage().arena().setTile(5, 20, TILE_RED_START_MARKER);
    game->stage().world().resetTanks();
    game->players().greenName() = "Player One";
    game->players().redName() = "Player Two";
    game->stage().world().redTank.armor = 0.0f;
    game->stage().world().ticksLeft = 30 * 75 + 12; // 01:15
    ASSERT_TRUE(game->stage().world().createShots());
    ASSERT_TRUE(game->stage().world().createParticles());
    fillStores(game->stage().world());

    game->drawMatchFrame(true, false, 0);

    // The same picture without the texts, then the texts as the text rule
    // writes them (white, outlined in black).
    BITMAP* reference = create_bitmap_ex(depth, 800, 600);
    BITMAP* drawn = game->canvas().bitmap();
    game->canvas().attach(reference);
    clear_to_color(reference, game->palette().background);
    BITMAP* time = game->resources().image(GFX_TIME);
    draw_sprite(reference, time, 400 - time->w / 2, 0);
    outlinedReference(reference, "01:15", 401, 12, game->palette().white, game->palette().black);
    game->canvas().attach(drawn);
    int differing = 0;
    for (int y = 11; y < 21; ++y)
        for (int x = 380; x < 421; ++x)
            differing += getpixel(drawn, x, y) != getpixel(reference, x, y);
    EXPECT_EQ(differing, 0) << "clock at depth " << depth;

    // The result line's white pixels are exactly those of the text.
    clear_to_color(reference, game->palette().background);
    textout_centre_ex(reference, font, "Player One wins the match (flawless)!", 400, 60,
                      game->palette().white, -1);
    differing = 0;
    for (int y = 60; y < 68; ++y)
        for (int x = 201; x < 600; ++x)
            differing += (getpixel(drawn, x, y) == game->palette().white) !=
                         (getpixel(reference, x, y) == game->palette().white);
    EXPECT_EQ(differing, 0) << "result line at depth " << depth;

    destroy_bitmap(reference);
    game->stage().world().destroyStores();
    releaseDrawingGameState(*game);
}

INSTANTIATE_TEST_SUITE_P(ColourDepths, DepthTest, ::testing::Values(8, 16, 24, 32));

} // namespace
