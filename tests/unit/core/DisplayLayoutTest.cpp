// The window's scale, the full-screen placement, the picture rows and columns
// a scaled screen shows, and the display settings file.
#include "core/DisplayLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(DisplayLayout, WindowScaleForTheDesktop) {
    struct Case {
        int w, h, largest, next1, next3, start0, start4, start2;
    } cases[] = {
        {3840, 2160, 3, 2, 1, 3, 3, 2}, // 4x is 3200x2400: too tall
        {3840, 2400, 4, 2, 4, 4, 4, 2},
        {1920, 1080, 1, 1, 1, 1, 1, 1},
        {1600, 1200, 2, 2, 1, 2, 2, 2},
        {1599, 1200, 1, 1, 1, 1, 1, 1},
        {1024, 768, 1, 1, 1, 1, 1, 1},
        {640, 480, 1, 1, 1, 1, 1, 1}, // smaller than the picture: still 1x
        {0, 0, 1, 1, 1, 1, 1, 1},     // unknown desktop
        {10000, 10000, 4, 2, 4, 4, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(largestWindowScale(c.w, c.h), c.largest);
        EXPECT_EQ(nextWindowScale(1, c.w, c.h), c.next1);
        EXPECT_EQ(nextWindowScale(3, c.w, c.h), c.next3);
        EXPECT_EQ(nextWindowScale(c.largest, c.w, c.h), 1); // wraps after the largest
        EXPECT_EQ(startWindowScale(0, c.w, c.h), c.start0);
        EXPECT_EQ(startWindowScale(4, c.w, c.h), c.start4);
        EXPECT_EQ(startWindowScale(2, c.w, c.h), c.start2);
    }
}

// A desktop smaller than the picture cannot show a window of it whole (a
// 640x480 one cut off the red player's panel and the help lines): the game
// is shown full screen there, whatever was asked, and scaled to fit.
TEST(DisplayLayout, ADesktopThatCannotHoldTheWindowIsFullScreen) {
    const struct {
        int w, h;
        bool holds;
    } cases[] = {
        {640, 480, false}, {799, 600, false},  {800, 599, false}, {800, 600, true},
        {1024, 768, true}, {600, 1024, false}, {0, 0, true}, // unknown: a window, as ever
        {-1, 768, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(desktopHoldsWindow(c.w, c.h), c.holds);
        EXPECT_TRUE(showFullScreen(true, c.w, c.h));
        EXPECT_EQ(showFullScreen(false, c.w, c.h), !c.holds);
    }
    // Full screen on 640x480: the whole picture, scaled to the screen.
    const Placement p = fullScreenPlacement(640, 480);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.w, 640);
    EXPECT_EQ(p.h, 480);
    EXPECT_EQ(pictureColumnAt(p, 639), 798);
    EXPECT_EQ(pictureRowAt(p, 479), 598);
}

TEST(DisplayLayout, PlacementsKeepTheShape) {
    struct Case {
        int w, h, x, y, pw, ph;
    } cases[] = {
        {3840, 2160, 480, 0, 2880, 2160}, // wide: bars at the sides
        {1920, 1080, 240, 0, 1440, 1080},
        {1024, 768, 0, 0, 1024, 768},   // 4:3: no bars
        {1280, 1024, 0, 32, 1280, 960}, // 5:4: bars above and below
        {800, 600, 0, 0, 800, 600},
        {1366, 768, 171, 0, 1024, 768}, // odd margin: the extra pixel on the right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const Placement p = fullScreenPlacement(c.w, c.h);
        EXPECT_EQ(p.screenW, c.w);
        EXPECT_EQ(p.screenH, c.h);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.w, c.pw);
        EXPECT_EQ(p.h, c.ph);
    }
    EXPECT_TRUE(fullScreenPlacement(0, 0).identity());
    for (int s = 1; s <= 4; ++s) {
        const Placement p = windowPlacement(s);
        EXPECT_EQ(p.screenW, 800 * s);
        EXPECT_EQ(p.screenH, 600 * s);
        EXPECT_EQ(p.w, 800 * s);
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.identity(), s == 1);
    }
    EXPECT_TRUE(windowPlacement(7).identity());
}

TEST(DisplayLayout, EveryPictureRowAndColumnIsShownAndFoundAgain) {
    for (const Placement& p :
         {windowPlacement(1), windowPlacement(3), fullScreenPlacement(1024, 768),
          fullScreenPlacement(3840, 2160), fullScreenPlacement(1280, 1024)}) {
        SCOPED_TRACE(std::to_string(p.w) + "x" + std::to_string(p.h));
        int previous = -1;
        for (int r = 0; r < p.h; ++r) {
            const int source = pictureRowAt(p, r);
            ASSERT_TRUE(source == previous || source == previous + 1) << r;
            previous = source;
        }
        EXPECT_EQ(previous, GAME_PICTURE_H - 1);
        for (int row = 0; row < GAME_PICTURE_H; ++row) {
            const int first = firstRowShowing(p, row);
            ASSERT_EQ(pictureRowAt(p, first), row);
            ASSERT_TRUE(first == 0 || pictureRowAt(p, first - 1) == row - 1);
        }
        EXPECT_EQ(pictureColumnAt(p, p.w - 1), GAME_PICTURE_W - 1);
        for (int column = 0; column < GAME_PICTURE_W; ++column) {
            const int first = firstColumnShowing(p, column);
            ASSERT_EQ(pictureColumnAt(p, first), column);
            ASSERT_TRUE(first == 0 || pictureColumnAt(p, first - 1) == column - 1);
        }
        EXPECT_EQ(firstColumnShowing(p, GAME_PICTURE_W), p.w);
    }
    const Placement three = windowPlacement(3);
    EXPECT_EQ(pictureColumnAt(three, 5), 1); // a 3x3 block per picture pixel
    EXPECT_EQ(firstRowShowing(three, 285), 855);
}

TEST(DisplayLayout, SettingsFileReadsWhatItWrites) {
    for (int scale = 1; scale <= 4; ++scale) {
        for (bool full : {false, true}) {
            const DisplaySettings s = parseDisplaySettings(formatDisplaySettings({scale, full}));
            EXPECT_EQ(s.scale, scale);
            EXPECT_EQ(s.fullscreen, full);
        }
    }
    EXPECT_EQ(formatDisplaySettings({3, true}), "scale = 3\nfullscreen = 1\n");
    struct Case {
        const char* text;
        int scale;
        bool full;
        std::vector<std::string> complaints; // each bad value gets a log line
    } cases[] = {
        {"", 0, false, {}},
        {"scale = 9\nfullscreen = 1\n",
         0,
         true,
         {"display.cfg: scale = '9' is not a window scale from 1 to 4; it is left unset"}},
        {"scale = 0\n", 0, false, {}},
        {"scale=2", 2, false, {}},
        {"fullscreen = yes\nscale = x\n",
         0,
         false,
         {"display.cfg: fullscreen = 'yes' is not 0 or 1; it is left unset",
          "display.cfg: scale = 'x' is not a window scale from 1 to 4; it is left unset"}},
        {"# note\nwidth = 3\nscale = 4\r\n", 4, false, {}},
        {"scale = -3\nfullscreen = 2\n",
         0,
         false,
         {"display.cfg: scale = '-3' is not a window scale from 1 to 4; it is left unset",
          "display.cfg: fullscreen = '2' is not 0 or 1; it is left unset"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> complaints;
        const DisplaySettings s = parseDisplaySettings(c.text, &complaints);
        EXPECT_EQ(s.scale, c.scale);
        EXPECT_EQ(s.fullscreen, c.full);
        EXPECT_EQ(complaints, c.complaints);
    }
}

TEST(DisplayLayout, WindowSizesForTheDesktop) {
    struct Case {
        int w, h;
        std::vector<int> widths; // the sizes F10 steps through
    } cases[] = {
        {1920, 1080, {800, 1200}},       // 1.5x: 1200x900
        {2560, 1440, {800, 1200, 1600}}, // 2x: 1600x1200
        {1366, 768, {800}},              // the 800x600 window as before
        {3840, 2160, {800, 1200, 1600, 2000, 2400}},
        {1920, 1200, {800, 1200}},
        {5000, 4000, {800, 1200, 1600, 2000, 2400, 2800, 3200}}, // at most 4x
        {640, 480, {800}},                                       // smaller: still 800x600
        {0, 0, {800}},                                           // unknown desktop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        int uw = 0, uh = 0;
        usableArea(c.w, c.h, uw, uh);
        int widths[MAX_WINDOW_SIZES];
        const int n = windowWidthsThatFit(uw, uh, widths);
        EXPECT_EQ(std::vector<int>(widths, widths + n), c.widths);
        EXPECT_EQ(largestWindowWidth(uw, uh), c.widths.back());
        for (int i = 0; i < n; ++i) {
            EXPECT_LE(widths[i] * 3 / 4, std::max(uh, 600));
            EXPECT_EQ(nextWindowWidth(widths[i], uw, uh), i + 1 < n ? widths[i + 1] : 800);
        }
        // The first start: the largest; a saved size while it fits.
        EXPECT_EQ(startWindowWidth(0, 0, uw, uh), c.widths.back());
        EXPECT_EQ(startWindowWidth(800, 3, uw, uh), 800);
        EXPECT_EQ(startWindowWidth(3200, 0, uw, uh), c.widths.back()); // no longer fits
        EXPECT_EQ(startWindowWidth(1000, 0, uw, uh), c.widths.back()); // not a size
    }
    // A whole scale kept in display.cfg by an earlier version still counts.
    EXPECT_EQ(startWindowWidth(0, 2, 2560, 1296), 1600);
    EXPECT_EQ(startWindowWidth(0, 1, 2560, 1296), 800);
    EXPECT_EQ(startWindowWidth(0, 3, 2560, 1296), 1600);    // 3x does not fit
    EXPECT_EQ(startWindowWidth(1200, 2, 2560, 1296), 1200); // the width wins
}

TEST(DisplayLayout, WindowOfAWidthKeepsTheShape) {
    for (int w : {800, 1200, 1600, 2000, 3200}) {
        const Placement p = windowPlacementOfWidth(w);
        EXPECT_EQ(p.screenW, w);
        EXPECT_EQ(p.w, w);
        EXPECT_EQ(p.screenH * 4, w * 3);
        EXPECT_EQ(p.h, p.screenH);
        EXPECT_TRUE(isWindowWidth(w));
    }
    for (int w : {0, 799, 1000, 3600, -400})
        EXPECT_TRUE(windowPlacementOfWidth(w).identity()) << w;
}
