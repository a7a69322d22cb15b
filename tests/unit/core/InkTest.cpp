// The contrast rule text is written by: the outline around a line over the
// picture, and the ink on a solid plate.
#include "core/Ink.h"

#include <gtest/gtest.h>

// The ratio is the lighter luminance plus 0.05 over the darker plus 0.05: white and black give
// 1.05 / 0.05 = 21, equal colours give 1, and the order of the two does not matter.
TEST(Ink, ContrastOfKnownPairs) {
    struct Case {
        const char* what;
        Rgb a, b;
        double ratio;
    } cases[] = {
        {"black and white", {0, 0, 0}, {255, 255, 255}, 21.0},
        {"white and black, either order", {255, 255, 255}, {0, 0, 0}, 21.0},
        {"a colour and itself", {162, 81, 24}, {162, 81, 24}, 1.0},
        {"mid grey on black", {128, 128, 128}, {0, 0, 0}, 5.32},
        {"the old red ink on black", {192, 64, 64}, {0, 0, 0}, 4.04},
        {"black on the arena's earth", {0, 0, 0}, {162, 81, 24}, 3.73},
        {"yellow on white", {255, 255, 0}, {255, 255, 255}, 1.07},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(contrastRatio(c.a, c.b), c.ratio, 0.01) << c.what;
}

// An ink's ratios to black and to white multiply to 21, so the old red's 4.04 on black means 21 /
// 4.04 = 5.2 on white, and white wins.
TEST(Ink, TheOutlineIsBlackOrWhiteWhicheverStandsOut) {
    struct Case {
        const char* what;
        Rgb ink, outline;
    } cases[] = {
        {"white", {255, 255, 255}, {0, 0, 0}},
        {"yellow", {255, 255, 0}, {0, 0, 0}},
        {"the old purple", {115, 29, 115}, {255, 255, 255}},
        {"black", {0, 0, 0}, {255, 255, 255}},
        {"the old red (4.04 on black, 5.2 on white)", {192, 64, 64}, {255, 255, 255}},
        {"mid grey", {128, 128, 128}, {0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outlineFor(c.ink), c.outline) << c.what;
}

TEST(Ink, EveryInkReadsAgainstItsOutline) {
    // Across the whole colour cube in steps of 15: black or white is always
    // at least 4.58 to 1 away (the worst ink is the grey between them).
    double worst = 21.0;
    // 17 steps of 15 end exactly on 255, so both ends of a channel are covered: 18 values each,
    // 5832 inks.
    for (int r = 0; r <= 255; r += 15)
        for (int g = 0; g <= 255; g += 15)
            for (int b = 0; b <= 255; b += 15) {
                const Rgb ink{r, g, b};
                const double ratio = contrastRatio(ink, outlineFor(ink));
                worst = ratio < worst ? ratio : worst;
                // As the two ratios multiply to 21, the larger is at least the square root of 21,
                // about 4.58; a threshold above that would fail here.
                ASSERT_GE(ratio, READABLE_CONTRAST) << r << "," << g << "," << b;
            }
    EXPECT_LT(worst, 4.7); // the sweep did reach the hard middle
}

// The wanted ink stays if it is readable, even where another would stand out more: yellow on black
// is kept although white would reach 21. Black on the red row gives way to white because 4.04 is
// too little.
TEST(Ink, OnAPlateTheWantedInkStaysWhereItReads) {
    struct Case {
        const char* what;
        Rgb plate, wanted, written;
    } cases[] = {
        {"black on white", {255, 255, 255}, {0, 0, 0}, {0, 0, 0}},
        {"black on the green tank's row", {32, 192, 32}, {0, 0, 0}, {0, 0, 0}},
        {"black on the red tank's row (4.04): white", {192, 64, 64}, {0, 0, 0}, {255, 255, 255}},
        {"black on the colour-safe red row", {78, 18, 13}, {0, 0, 0}, {255, 255, 255}},
        {"black on the colour-safe green row", {110, 175, 108}, {0, 0, 0}, {0, 0, 0}},
        {"yellow on black", {0, 0, 0}, {255, 255, 0}, {255, 255, 0}},
        {"white on the clock's dark red alarm plate",
         {128, 0, 0},
         {255, 255, 255},
         {255, 255, 255}},
        {"yellow on white: black", {255, 255, 255}, {255, 255, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inkOn(c.plate, c.wanted), c.written) << c.what;
}
