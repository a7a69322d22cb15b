// The status panels and the match clock, drawn into a memory bitmap.
#include "render_kit.h"
#include "shell/GameStateRender.h"

#include <cstring>

namespace {

using PanelTest = RenderTest;

TEST_F(PanelTest, ClockTextAndColoursAsDrawn) {
    // Every face reads: light inks with a black outline on the plate, and
    // the alarm's white digits on a red plate one pixel larger than them.
    struct Drawn {
        std::int32_t ticksLeft;
        const char* text;
        int textColour;
        int background; // -1: an outline instead
    };
    const GameState& g = *game;
    const Drawn cases[] = {
        {9000, "05:00", g.palette().white, -1},
        {899, "00:29", g.palette().lightRed, -1},
        {870, "00:29", g.palette().lightRed, -1},
        {840, "00:28", g.palette().white, g.palette().red},
        {-5, "00:00", g.palette().white, g.palette().red},
    };
    for (const Drawn& c : cases) {
        clear_to_color(game->canvas().bitmap(), game->palette().background);
        clear_to_color(reference, game->palette().background);
        game->stage().world().ticksLeft = c.ticksLeft;
        game->drawPanel(true);
        if (c.background == -1)
            outlinedReference(reference, c.text, 401, 12, c.textColour, g.palette().black);
        else
            platedReference(reference, c.text, 401, 12, c.textColour, c.background);
        EXPECT_EQ(differences(340, 8, 460, 24), 0) << "ticksLeft " << c.ticksLeft;
    }
}

TEST_F(PanelTest, TimeImageCentredAtTheTopAndNoClockOnTheMenuPanel) {
    makeImage(GFX_TIME, 60, 30, makecol(0, 0, 200));
    game->stage().world().ticksLeft = 9000;
    game->drawPanel(false);
    EXPECT_EQ(changed(300, 0, 500, 40), 0);

    game->drawPanel(true);
    EXPECT_EQ(pixel(370, 0), makecol(0, 0, 200));
    EXPECT_EQ(pixel(429, 29), makecol(0, 0, 200));
    EXPECT_EQ(pixel(369, 0), game->palette().background);
    EXPECT_EQ(pixel(430, 0), game->palette().background);
}

TEST_F(PanelTest, AlarmSoundsOncePerEvenSecondOfTheLastThirty) {
    RecordingOutput recorder;
    game->stage().sound().output = &recorder;
    game->stage().sound().enabled = true;
    int frames = 0;
    // Count down from 00:35 to past 00:00 with two frames per tick.
    for (std::int32_t ticks = 35 * 30; ticks >= -40; --ticks) {
        game->stage().world().ticksLeft = ticks;
        game->drawPanel(true);
        game->drawPanel(true);
        frames += 2;
    }
    ASSERT_GT(frames, 0);
    // 30, 28, ..., 2, 0: sixteen alarms.
    EXPECT_EQ(recorder.playsOf(SFX_ALARM), 16);
    EXPECT_EQ(recorder.plays.size(), 16u);
    for (const RecordingOutput::Play& p : recorder.plays) {
        EXPECT_EQ(p.pan, 127); // x 320: the middle
        EXPECT_EQ(p.volume, 255);
        EXPECT_EQ(p.frequency, 1000);
        EXPECT_FALSE(p.loop);
    }
    // The menu panel never sounds it.
    recorder.plays.clear();
    game->stage().world().ticksLeft = 840;
    game->drawPanel(false);
    EXPECT_TRUE(recorder.plays.empty());
    game->stage().sound().output = nullptr;
}

// Rows of column x from y 35 to 134 that hold colour.
int rowsOf(const GameState& game, int x, int colour) {
    int rows = 0;
    for (int y = 35; y < 135; ++y)
        rows += getpixel(game.canvas().bitmap(), x, y) == colour;
    return rows;
}

TEST_F(PanelTest, BarsAreTheLowerPartOfTheirImageAndRedOnesAreMirrored) {
    // 100-pixel bars whose leftmost column is marked, to see the mirroring.
    const int heat = makecol(250, 120, 0);
    const int armour = makecol(0, 120, 250);
    const int mark = makecol(1, 2, 3);
    for (int id : {GFX_HEATBAR, GFX_ARMORBAR}) {
        BITMAP* bar = makeImage(id, 6, 100, id == GFX_HEATBAR ? heat : armour);
        vline(bar, 0, 0, 99, mark);
    }
    game->stage().world().greenTank.heat = 50.9f;
    game->stage().world().greenTank.armor = 100.0f;
    game->stage().world().redTank.heat = 0.0f;
    game->stage().world().redTank.armor = 30.0f;
    game->drawPanel(false);

    // Green heat: the lower 50 rows, from y 85 to 134.
    EXPECT_EQ(rowsOf(*game, 73, heat), 50);
    EXPECT_EQ(pixel(73, 84), game->palette().background);
    EXPECT_EQ(pixel(73, 85), heat);
    EXPECT_EQ(pixel(73, 134), heat);
    EXPECT_EQ(pixel(73, 135), game->palette().background);
    EXPECT_EQ(pixel(72, 100), mark);
    // Green armour full: the whole image with its top at 35.
    EXPECT_EQ(rowsOf(*game, 105, armour), 100);
    EXPECT_EQ(pixel(105, 34), game->palette().background);
    // Red heat 0: nothing.
    EXPECT_EQ(changed(693, 30, 698, 140), 0);
    // Red armour 30: the lower 30 rows, mirrored (the mark on the right).
    EXPECT_EQ(rowsOf(*game, 662, armour), 30);
    EXPECT_EQ(pixel(662, 104), game->palette().background);
    EXPECT_EQ(pixel(666, 120), mark);
    EXPECT_EQ(pixel(661, 120), armour);
}

TEST_F(PanelTest, LeverImageOnlyForTheThreeLeverPositions) {
    const int colours[3] = {makecol(200, 0, 0), makecol(0, 200, 0), makecol(0, 0, 200)};
    makeImage(GFX_LEVER0, 10, 20, colours[0]);
    makeImage(GFX_LEVER1, 10, 20, colours[1]);
    makeImage(GFX_LEVER2, 10, 20, colours[2]);
    struct Case {
        float lever;
        int colour; // -1: no lever image
    } cases[] = {{1.0f, colours[0]}, {0.0f, colours[1]}, {-1.0f, colours[2]},
                 {0.5f, -1},         {2.0f, -1},         {-0.999f, -1}};
    for (const Case& c : cases) {
        clear_to_color(game->canvas().bitmap(), game->palette().background);
        game->stage().world().greenTank.lever = c.lever;
        game->stage().world().redTank.lever = c.lever;
        game->drawPanel(false);
        if (c.colour < 0) {
            EXPECT_EQ(changed(32, 114, 41, 133), 0) << c.lever;
            EXPECT_EQ(changed(749, 114, 758, 133), 0) << c.lever;
        } else {
            EXPECT_EQ(pixel(32, 114), c.colour) << c.lever;
            EXPECT_EQ(pixel(41, 133), c.colour) << c.lever;
            EXPECT_EQ(pixel(749, 114), c.colour) << c.lever;
            EXPECT_EQ(pixel(758, 133), c.colour) << c.lever;
        }
    }
}

TEST_F(PanelTest, LampShowsWhetherTheGunIsReady) {
    const int waiting = makecol(90, 0, 0), ready = makecol(0, 250, 0);
    makeImage(GFX_LAMP0, 8, 8, waiting);
    makeImage(GFX_LAMP1, 8, 8, ready);
    game->stage().world().greenTank.reloadCounter = 0;
    game->stage().world().redTank.reloadCounter = 12;
    game->drawPanel(false);
    EXPECT_EQ(pixel(82, 123), ready);
    EXPECT_EQ(pixel(703, 123), waiting);
}

// Each image marked in its leftmost column: on the right panel the mark
// moves to the right edge of every image but the lamp's.
TEST_F(PanelTest, RightPanelMirrorsEverythingButTheLamp) {
    game->players().greenName().clear();
    game->players().redName().clear();
    const int mark = makecol(1, 2, 3);
    struct Part {
        int id, w, h, colour;
    } parts[] = {
        {GFX_STATUS, 152, 140, makecol(0, 60, 0)},    {GFX_HEATBAR, 6, 100, makecol(250, 120, 0)},
        {GFX_ARMORBAR, 6, 100, makecol(0, 120, 250)}, {GFX_LEVER1, 10, 20, makecol(0, 200, 0)},
        {GFX_LAMP1, 8, 8, makecol(0, 250, 0)},
    };
    for (const Part& p : parts) {
        BITMAP* image = makeImage(p.id, p.w, p.h, p.colour);
        vline(image, 0, 0, p.h - 1, mark);
    }
    for (Tank* tank : {&game->stage().world().greenTank, &game->stage().world().redTank}) {
        tank->heat = game->stage().tuning().maxHeat;
        tank->armor = game->stage().tuning().maxArmor;
        tank->lever = 0.0f;
        tank->reloadCounter = 0;
    }
    game->drawPanel(false);
    struct Where {
        const char* what;
        int x, y; // a pixel in the image's leftmost column on the left panel
        int w;
        int rightX; // where that image stands on the right panel
        bool mirrored;
    } places[] = {
        {"status", 0, 3, 152, 800 - 152, true}, {"heat bar", 72, 40, 6, 693, true},
        {"armour bar", 104, 40, 6, 661, true},  {"lever", 32, 120, 10, 749, true},
        {"lamp", 82, 125, 8, 703, false},
    };
    for (const Where& p : places) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(pixel(p.x, p.y), mark);
        EXPECT_NE(pixel(p.x + p.w - 1, p.y), mark);
        const int markX = p.mirrored ? p.rightX + p.w - 1 : p.rightX;
        const int plainX = p.mirrored ? p.rightX : p.rightX + p.w - 1;
        EXPECT_EQ(pixel(markX, p.y), mark);
        EXPECT_NE(pixel(plainX, p.y), mark);
        EXPECT_NE(pixel(plainX, p.y), game->palette().background);
    }
}

TEST_F(PanelTest, TankPicturesCentredInTheirPanels) {
    game->players().greenName().clear();
    game->players().redName().clear();
    const int green = makecol(0, 250, 0), red = makecol(250, 0, 250);
    makeImage(GFX_GTANKB, 31, 31, green);
    makeImage(GFX_RTANKB, 31, 31, red);
    game->stage().world().greenTank.position = {100.0f, 300.0f};
    game->stage().world().redTank.position = {100.0f, 200.0f}; // dots straight up and down
    game->drawPanel(false);
    for (auto [centre, colour] : {std::pair<int, int>{42, green}, {758, red}}) {
        SCOPED_TRACE(centre);
        EXPECT_EQ(pixel(centre - 14, 67), colour);
        EXPECT_EQ(pixel(centre + 14, 67), colour);
        EXPECT_EQ(pixel(centre, 53), colour);
        EXPECT_EQ(pixel(centre, 81), colour);
        EXPECT_EQ(pixel(centre - 17, 67), game->palette().background);
        EXPECT_EQ(pixel(centre + 17, 67), game->palette().background);
    }
    // Nothing turned up on the field: the panel draws only the pictures.
    EXPECT_EQ(changed(60, 150, 140, 340), 0);
}

TEST_F(PanelTest, EnemyDotsPointAtTheOtherTank) {
    game->players().greenName().clear();
    game->players().redName().clear();
    struct Case {
        Vec2 green, red;
        int gx, gy; // expected centre of the red dot in the green panel
        int rx, ry; // and of the green dot in the red panel
    } cases[] = {
        {{300, 300}, {300, 300}, 70, 67, 786, 67}, // one point: both straight right
        {{100, 300}, {500, 300}, 70, 67, 730, 67},
        {{100, 100}, {100, 400}, 42, 95, 758, 39},
    };
    for (const Case& c : cases) {
        clear_to_color(game->canvas().bitmap(), game->palette().background);
        game->stage().world().greenTank.position = c.green;
        game->stage().world().redTank.position = c.red;
        game->drawPanel(false);
        EXPECT_EQ(pixel(c.gx, c.gy), game->palette().red) << c.gx << "," << c.gy;
        EXPECT_EQ(pixel(c.rx, c.ry), game->palette().green) << c.rx << "," << c.ry;
        // A radius-2 disc: nothing 4 pixels away.
        EXPECT_NE(pixel(c.gx + 4, c.gy), game->palette().red);
        EXPECT_NE(pixel(c.gx - 4, c.gy), game->palette().red);
        EXPECT_EQ(changed(0, 0, 799, 599), 42) << "two discs of 21 pixels";
    }
}

// The dots name the tanks by colour: in the colour-safe colours when those
// tanks are loaded, in the standard ones again after.
TEST_F(PanelTest, EnemyDotsFollowTheTanksColours) {
    game->players().greenName().clear();
    game->players().redName().clear();
    game->stage().world().greenTank.position = {300, 300};
    game->stage().world().redTank.position = {300, 300}; // both dots straight right
    for (bool safe : {true, false}) {
        SCOPED_TRACE(safe);
        ASSERT_TRUE(game->resources().loadTankImages(FERROVOX_GAME_DIR, safe, nullptr));
        clear_to_color(game->canvas().bitmap(), game->palette().background);
        game->drawPanel(false);
        EXPECT_EQ(pixel(70, 67), safe ? makecol(78, 18, 13) : game->palette().red);
        EXPECT_EQ(pixel(786, 67), safe ? makecol(110, 175, 108) : game->palette().green);
    }
}

TEST_F(PanelTest, NamesDrawnAsTypedEvenWithPercentSigns) {
    game->players().greenName() = "100%s%d%%";
    game->players().redName() = "Bob %n";
    game->drawPanel(false);
    outlinedReference(reference, "100%s%d%%", 76, 9, game->palette().white, game->palette().black);
    outlinedReference(reference, "Bob %n", 726, 9, game->palette().white, game->palette().black);
    EXPECT_GT(changed(0, 9, 160, 16), 0);
    EXPECT_EQ(differences(0, 0, 799, 20), 0);
}

TEST_F(PanelTest, PanelTanksTurnedAsOnTheField) {
    // A gun image pointing right from its pivot (6, 4): after a quarter
    // turn clockwise it points down from the panel's tank picture.
    const int gun = makecol(10, 200, 200);
    makeMaskedImage(GFX_GTANKG, 20, 9, gun, [](int x, int y) { return y == 4 && x >= 6; });
    game->stage().world().greenTank.gunAngle = 90.0f;
    game->drawPanel(false);
    int below = 0, right = 0;
    for (int d = 4; d < 12; ++d)
        for (int side = -2; side <= 2; ++side) {
            below += pixel(42 + side, 67 + d) == gun;
            right += pixel(42 + d, 67 + side) == gun;
        }
    EXPECT_GE(below, 8);
    EXPECT_EQ(right, 0);
    EXPECT_EQ(allegroAngle(90.0f), itofix(64));
    EXPECT_EQ(allegroAngle(0.0f), 0);
    EXPECT_EQ(allegroAngle(180.0f), ftofix(180.0f * 0.7111111f));
}

TEST(AllegroAngle, ProductRoundedToAFloatBeforeTheFixedPointConversion) {
    // 7.25 and 3.03125 degrees round up by one step only when degrees x
    // 0.7111111 is rounded to a float first (in double they give 337874 and
    // 141266, as does the exact 256 / 360).
    struct Case {
        float degrees;
        std::int32_t angle;
    } cases[] = {
        {0.0f, 0},          {90.0f, 4194304}, {180.0f, 8388608},  {270.0f, 12582912},
        {359.9f, 16772556}, {7.25f, 337875},  {3.03125f, 141267},
    };
    for (const Case& c : cases)
        EXPECT_EQ(allegroAngle(c.degrees), c.angle) << c.degrees;
}

} // namespace
