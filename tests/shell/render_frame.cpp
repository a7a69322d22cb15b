// A whole match frame, the particles and the end-of-match box, drawn into a
// memory bitmap.
#include "render_kit.h"
#include "shell/GameStateRender.h"

#include <cstring>
#include <string>

namespace {

// Draws particles, complete match frames and the end-of-match box through a real GameState and
// checks the resulting pixels. A test stores plain images it made itself, fills in world state by
// hand, calls a draw method, and then samples the back buffer against known colours or against a
// reference bitmap holding the expected picture. FrameTest adds particle and shot stores to the
// shared fixture, while EndBoxTest adds names, armour values and a helper that paints the expected
// box. The canvas keeps its pixels between direct draw calls, so a test that needs an empty
// background for its next drawing clears it first.
class FrameTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        // Empty names keep text out of the frame, so the pixel counts see only what a test placed.
        game->players().greenName().clear();
        game->players().redName().clear();
        // Park the tanks where nothing else is drawn.
        game->stage().world().greenTank.position = {600.0f, 500.0f};
        game->stage().world().redTank.position = {700.0f, 500.0f};
        // Patterns: PATTERN fully opaque, PATTERN2 a checkerboard, PATTERN3
        // every fourth column, PATTERN4 every fourth row (all 8x8).
        const int ink = makecol(255, 255, 255);
        makeMaskedImage(GFX_PATTERN, 8, 8, ink, [](int, int) { return true; });
        makeMaskedImage(GFX_PATTERN2, 8, 8, ink, [](int x, int y) { return (x + y) % 2 == 0; });
        makeMaskedImage(GFX_PATTERN3, 8, 8, ink, [](int x, int) { return x % 4 == 0; });
        makeMaskedImage(GFX_PATTERN4, 8, 8, ink, [](int, int y) { return y % 4 == 0; });
        // The limits are set before the stores are created. The tests touch particle slots 0 to 4
        // and shots 1 to 3, so a lower limit would put those indices out of range.
        game->stage().tuning().maxParticles = 8;
        game->stage().tuning().maxShots = 4;
        ASSERT_TRUE(game->stage().world().createParticles());
        ASSERT_TRUE(game->stage().world().createShots());
    }
    void TearDown() override {
        // The stores made in SetUp are given back before the base class releases the game and its
        // canvas.
        game->stage().world().destroyStores();
        RenderTest::TearDown();
    }
    Particle& slot(int i) { return game->stage().world().particles[i]; }
    // Resets the whole slot before filling it, so nothing from an earlier put, such as an
    // animation frame, carries over into the next drawing.
    void put(int i, int kind, Vec2 at, float size) {
        slot(i) = Particle{};
        slot(i).kind = kind;
        slot(i).position = at;
        slot(i).size = size;
        slot(i).lifetime = 10;
    }
};

TEST_F(FrameTest, YoungSmokeIsASolidBlackDisc) {
    // The fractions show that position and size are cut down, not rounded: (200.5, 200.9) with
    // size 4.9 must match a disc at (200, 200) of radius 4. Rounding would give y 201 and radius
    // 5.
    put(0, PARTICLE_SMOKE, {200.5f, 200.9f}, 4.9f);
    game->drawParticles(PARTICLE_SMOKE);
    circlefill(reference, 200, 200, 4, game->palette().black);
    EXPECT_EQ(differences(180, 180, 220, 220), 0);
    EXPECT_EQ(pixel(204, 200), game->palette().black);
    EXPECT_EQ(pixel(205, 200), game->palette().background);
}

TEST_F(FrameTest, OlderSmokeIsAGreyDiscThroughItsPattern) {
    put(0, PARTICLE_SMOKE, {200.0f, 200.0f}, 12.0f);
    game->drawParticles(PARTICLE_SMOKE);
    int grey = 0;
    // The scan covers the square around the radius 12 disc, from 200 - 12 to 200 + 12.
    for (int y = 188; y <= 212; ++y)
        for (int x = 188; x <= 212; ++x) {
            // Grey is demanded only within radius 10, two pixels short of the drawn size, so the
            // exact shape of the rim does not matter. Inked pixels between the two radii are not
            // checked, but pixels without ink must stay background everywhere in the square.
            const bool inside = (x - 200) * (x - 200) + (y - 200) * (y - 200) <= 100;
            const bool ink = (x + y) % 2 == 0;
            if (inside && ink) {
                EXPECT_EQ(pixel(x, y), game->palette().grey) << x << "," << y;
                ++grey;
            } else if (!ink) {
                EXPECT_EQ(pixel(x, y), game->palette().background) << x << "," << y;
            }
        }
    // A radius 10 disc holds 317 pixels and the checkerboard inks about half of them, so more than
    // 100 proves that the loop really met grey pixels.
    EXPECT_GT(grey, 100);
    EXPECT_EQ(pixel(213, 200), game->palette().background);
}

TEST_F(FrameTest, SmokeClassDrawnFromTheLastSlotDownSoLowerSlotsLieOnTop) {
    put(1, PARTICLE_SMOKE, {300.0f, 300.0f}, 7.0f); // dark grey through PATTERN (opaque)
    put(3, PARTICLE_SMOKE, {300.0f, 300.0f}, 4.0f); // black
    game->drawParticles(PARTICLE_SMOKE);
    EXPECT_EQ(pixel(300, 300), game->palette().darkGrey);

    // With the sizes swapped, the small black disc is in the lower slot and is painted last. It
    // covers the centre, while x 306 lies outside its radius of 4 but inside the grey radius of 7.
    put(1, PARTICLE_SMOKE, {300.0f, 300.0f}, 4.0f);
    put(3, PARTICLE_SMOKE, {300.0f, 300.0f}, 7.0f);
    game->drawParticles(PARTICLE_SMOKE);
    EXPECT_EQ(pixel(300, 300), game->palette().black);
    EXPECT_EQ(pixel(306, 300), game->palette().darkGrey);
}

TEST_F(FrameTest, ExplosionFrameCentredOnItsPosition) {
    // Each frame gets its own red value, so the colour tells which one was drawn: frame 5 gives 20
    // * 5 + 10 = 110.
    for (int f = 0; f < 8; ++f)
        makeImage(GFX_EXPL0 + f, 20, 10, makecol(20 * f + 10, 0, 0));
    put(2, PARTICLE_EXPLOSION, {400.0f, 300.0f}, 1.0f);
    slot(2).animation.frame = 5;
    // Explosions have no pass of their own here; the smoke class draws them too. The 20x10 image
    // centred on (400, 300) spans x 390 to 409 and y 295 to 304, and the samples sit on two
    // opposite corners and just outside the first.
    game->drawParticles(PARTICLE_SMOKE);
    EXPECT_EQ(pixel(390, 295), makecol(110, 0, 0));
    EXPECT_EQ(pixel(409, 304), makecol(110, 0, 0));
    EXPECT_EQ(pixel(389, 295), game->palette().background);
    EXPECT_EQ(pixel(390, 294), game->palette().background);
}

TEST_F(FrameTest, EachClassDrawsOnlyItsOwnKinds) {
    const int track = makecol(0, 0, 90);
    const int flash = makecol(250, 250, 0);
    makeImage(GFX_TANKTRACK, 4, 5, track);
    makeImage(GFX_MUZZLE, 6, 11, flash);
    // One particle of each kind, 100 pixels apart on one row, so a pass that draws a foreign kind
    // shows up in a strip that should be empty.
    put(0, PARTICLE_TRACK, {100.0f, 400.0f}, 1.0f);
    put(1, PARTICLE_TRAIL, {200.0f, 400.0f}, 3.0f);
    put(2, PARTICLE_MUZZLE_FLASH, {300.0f, 400.0f}, 1.0f);
    put(3, PARTICLE_SMOKE, {400.0f, 400.0f}, 2.0f);

    game->drawParticles(PARTICLE_TRACK);
    // With pivot (0, 2) the mark covers x 100 to 103 and y 398 to 402, which makes the 20 pixels.
    EXPECT_EQ(changed(90, 390, 110, 410), 20); // the 4x5 mark, pivot (0, 2)
    EXPECT_EQ(pixel(100, 398), track);
    EXPECT_EQ(changed(150, 380, 450, 420), 0);

    clear_to_color(game->canvas().bitmap(), game->palette().background);
    game->drawParticles(PARTICLE_TRAIL);
    EXPECT_EQ(pixel(203, 400), game->palette().white); // an outline of radius 3
    EXPECT_EQ(pixel(200, 400), game->palette().background);
    EXPECT_EQ(changed(0, 380, 150, 420) + changed(250, 380, 450, 420), 0);

    clear_to_color(game->canvas().bitmap(), game->palette().background);
    game->drawParticles(PARTICLE_MUZZLE_FLASH);
    EXPECT_EQ(pixel(302, 400), flash); // scale 1, pivot (0, 5)
    EXPECT_EQ(changed(0, 380, 250, 420) + changed(350, 380, 450, 420), 0);

    // No particles at all when the store is off.
    game->stage().world().particlesEnabled = false;
    // Starting from an empty canvas, the four passes together must leave the whole 800x600 picture
    // untouched.
    clear_to_color(game->canvas().bitmap(), game->palette().background);
    for (int c : {PARTICLE_TRACK, PARTICLE_TRAIL, PARTICLE_MUZZLE_FLASH, PARTICLE_SMOKE})
        game->drawParticles(c);
    EXPECT_EQ(changed(0, 0, 799, 599), 0);
}

TEST_F(FrameTest, MuzzleFlashScaledBySize) {
    const int flash = makecol(250, 250, 0);
    makeImage(GFX_MUZZLE, 6, 11, flash);
    put(0, PARTICLE_MUZZLE_FLASH, {300.0f, 400.0f}, 2.0f);
    game->drawParticles(PARTICLE_MUZZLE_FLASH);
    // The six-pixel image doubled reaches from x 300 to 311. Sampling at 310 and 313 leaves a
    // pixel of slack on either side of the edge for the scaling.
    EXPECT_EQ(pixel(310, 400), flash); // 12 pixels long at scale 2
    EXPECT_EQ(pixel(313, 400), game->palette().background);
    // The second flash is 50 pixels lower, clear of the first, so no clearing is needed. At half
    // scale it is 3 pixels long and x 304 must be empty.
    put(0, PARTICLE_MUZZLE_FLASH, {300.0f, 450.0f}, 0.5f);
    game->drawParticles(PARTICLE_MUZZLE_FLASH);
    EXPECT_EQ(pixel(304, 450), game->palette().background);
}

TEST_F(FrameTest, WholeFrameLayersInOrder) {
    // A rock tile at cell (row 5, column 5): pixels 160..191.
    const int rock = makecol(100, 100, 100);
    makeImage(GFX_ROCK3, 32, 32, rock);
    game->stage().arena().setTile(5, 5, TILE_ROCK3);
    const int track = makecol(0, 0, 90);
    makeImage(GFX_TANKTRACK, 4, 5, track);
    const int shotColour = makecol(255, 0, 0);
    makeImage(GFX_SHOT, 15, 7, shotColour);
    const int status = makecol(0, 60, 0);
    makeImage(GFX_STATUS, 152, 140, status);
    const int body = makecol(0, 150, 0);
    makeImage(GFX_GTANKB, 31, 31, body);

    put(0, PARTICLE_TRACK, {170.0f, 170.0f}, 1.0f); // under the rock: hidden
    put(1, PARTICLE_TRACK, {100.0f, 300.0f}, 1.0f); // on the floor: seen
    put(2, PARTICLE_TRAIL, {176.0f, 176.0f}, 4.0f); // over the rock
    put(3, PARTICLE_SMOKE, {20.0f, 20.0f}, 4.0f);   // under the panel
    put(4, PARTICLE_SMOKE, {250.0f, 250.0f}, 4.0f); // over the shot
    // Owners 0 and 1 are both drawn; the owner alone decides, since shot 3 has a valid position as
    // well.
    game->stage().world().shots[1].owner = 0;
    game->stage().world().shots[1].position = {250.0f, 250.0f};
    game->stage().world().shots[2].owner = 1;
    game->stage().world().shots[2].position = {300.0f, 100.0f};
    game->stage().world().shots[3].owner = -1; // free: not drawn
    game->stage().world().shots[3].position = {350.0f, 100.0f};
    game->stage().world().ticksLeft = 9000;

    // Each pair of overlapping objects below is sampled where both would put a pixel, so the
    // colour found names the upper layer.
    game->drawMatchFrame(false, false, -1);
    EXPECT_EQ(pixel(171, 170), rock);
    EXPECT_EQ(pixel(101, 300), track);
    EXPECT_EQ(pixel(180, 176), game->palette().white);
    EXPECT_EQ(pixel(20, 20), status);
    EXPECT_EQ(pixel(250, 250), game->palette().black);
    EXPECT_EQ(pixel(256, 250), shotColour); // the shot's 15 pixels, pivot (7, 3)
    EXPECT_EQ(pixel(300, 100), shotColour);
    // A drawn shot at (350, 100) would cover x 343 to 357 and y 97 to 103, all inside this area.
    EXPECT_EQ(changed(340, 95, 360, 105), 0);
    EXPECT_EQ(pixel(600, 500), body); // the green tank on the field
    EXPECT_EQ(pixel(42, 67), body);   // and in its panel
    // No end box before the match is over.
    EXPECT_EQ(changed(200, 40, 330, 80), 0);
}

// Fixture for the box at the end of a match. Both sides start with full armour, so whichever tank
// wins is flawless until a test lowers its value.
class EndBoxTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        makeMaskedImage(GFX_PATTERN, 2, 2, makecol(255, 255, 255),
                        [](int x, int y) { return x == y; });
        game->players().greenName() = "Ann";
        game->players().redName() = "Bob";
        game->stage().world().greenTank.armor = 100.0f;
        game->stage().world().redTank.armor = 100.0f;
    }
    // The expected box: drawn with the box helper and the lines as the text
    // rule writes them (white, outlined in black).
    void expectBox(const char* line, bool timeUp) {
        BITMAP* drawn = game->canvas().bitmap();
        // The canvas is pointed at the reference for one call, so the expected box goes through
        // the same helper and the same pattern image as the real one. What is compared is
        // therefore the box's place, size and colours, and the text on it.
        game->canvas().attach(reference);
        game->canvas().box(400, 60, 200, 12, game->palette().white, game->palette().grey);
        // The back buffer has to be attached again before the comparison, or later draw calls
        // would land in the reference.
        game->canvas().attach(drawn);
        const int white = game->palette().white;
        const int black = game->palette().black;
        outlinedReference(reference, line, 400, 60, white, black);
        if (timeUp)
            outlinedReference(reference, "Time is up! (press esc or wait)", 400, 50, white, black);
    }
};

TEST_F(EndBoxTest, ResultLineForDrawWinAndFlawlessWin) {
    // Winner is -1 for a draw, 0 for green and 1 for red. Only the winner's own armour counts, and
    // it must be exactly 100: 99.5 already loses the "(flawless)", while a loser with 100 changes
    // nothing.
    struct Case {
        int winner;
        float greenArmor, redArmor;
        bool timeUp;
        const char* line;
    } cases[] = {
        {-1, 40.0f, 40.0f, true, "Well fought, but neither of you is victorious!"},
        {-1, 0.0f, 0.0f, false, "Well fought, but neither of you is victorious!"},
        {0, 100.0f, 0.0f, false, "Ann wins the match (flawless)!"},
        {0, 99.5f, 0.0f, false, "Ann wins the match!"},
        {0, 60.0f, 20.0f, true, "Ann wins the match!"},
        {1, 0.0f, 100.0f, false, "Bob wins the match (flawless)!"},
        {1, 100.0f, 100.0f, true, "Bob wins the match (flawless)!"},
        {1, 0.0f, 80.0f, false, "Bob wins the match!"},
    };
    for (const Case& c : cases) {
        char composed[128];
        // The line is checked twice: here with the flawless flag worked out by the test, and below
        // through drawEndOfMatch, which has to derive it from the tanks.
        composeResultLine(composed, sizeof composed, c.winner, "Ann", "Bob",
                          c.winner >= 0 && (c.winner == 0 ? c.greenArmor : c.redArmor) == 100.0f);
        EXPECT_STREQ(composed, c.line);

        clear_to_color(game->canvas().bitmap(), game->palette().background);
        clear_to_color(reference, game->palette().background);
        game->stage().world().greenTank.armor = c.greenArmor;
        game->stage().world().redTank.armor = c.redArmor;
        game->drawEndOfMatch(c.timeUp, c.winner);
        expectBox(c.line, c.timeUp);
        // The area reaches 10 pixels past the box's sides at x 200 and 600, so text or fill
        // running over the edge is caught too.
        EXPECT_EQ(differences(190, 40, 610, 80), 0) << c.line;
    }
}

TEST_F(EndBoxTest, LineComposedAfreshEveryFrame) {
    game->drawEndOfMatch(false, 0);
    // The winner is hit during the run-out: the next frame drops "(flawless)".
    game->stage().world().greenTank.armor = 80.0f;
    clear_to_color(game->canvas().bitmap(), game->palette().background);
    game->drawEndOfMatch(false, 0);
    expectBox("Ann wins the match!", false);
    EXPECT_EQ(differences(190, 40, 610, 80), 0);
}

TEST_F(EndBoxTest, NamesWithPercentSignsAndLongNamesShownAsTyped) {
    // Two of the names hold printf conversions; they must appear letter for letter, as text and
    // not as a format.
    for (const char* name : {"100%s%d%%", "%n%n%n%n", "1234567890123456"}) {
        game->players().greenName() = name;
        game->players().redName() = "6543210987654321";
        clear_to_color(game->canvas().bitmap(), game->palette().background);
        clear_to_color(reference, game->palette().background);
        game->drawEndOfMatch(false, 0);
        expectBox((std::string(name) + " wins the match (flawless)!").c_str(), false);
        EXPECT_EQ(differences(190, 40, 610, 80), 0) << name;
    }
    // The longest line, 43 characters, stays inside the box.
    game->players().greenName() = "1234567890123456";
    // The box is about 400 pixels wide, and 398 leaves a pixel free on each side.
    EXPECT_LE(text_length(font, "1234567890123456 wins the match (flawless)!"), 398);
}

TEST_F(EndBoxTest, FrameShowsTheBoxOnlyOnceTheMatchIsOver) {
    game->stage().world().ticksLeft = 100;
    game->drawMatchFrame(true, true, -1);
    EXPECT_GT(changed(200, 48, 600, 72), 0);
    const int boxPixels = changed(200, 48, 600, 72);
    clear_to_color(reference, game->palette().background);
    expectBox("Well fought, but neither of you is victorious!", true);
    EXPECT_EQ(differences(200, 40, 600, 80), 0);
    // The canvas is deliberately not cleared here: the frame itself has to paint over the box left
    // by the previous one.
    game->drawMatchFrame(false, false, -1);
    EXPECT_LT(changed(200, 48, 600, 72), boxPixels);
    EXPECT_EQ(changed(200, 48, 330, 72), 0);
}

} // namespace
