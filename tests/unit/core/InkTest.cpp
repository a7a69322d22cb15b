// Black ink stays on the screens' coloured rows unless the row is too dark
// to read it, as the colour-safe red tank's rows are.
#include "core/Ink.h"

#include <gtest/gtest.h>

TEST(Ink, BlackReadsOnAllButDarkBackgrounds) {
    struct Case {
        const char* what;
        int r, g, b;
        bool black;
    } cases[] = {
        {"white", 255, 255, 255, true},
        {"the green tank's row", 32, 192, 32, true},
        {"the red tank's row", 192, 64, 64, true},
        {"the colour-safe green tank's row", 110, 175, 108, true},
        {"the colour-safe red tank's row", 78, 18, 13, false},
        {"black", 0, 0, 0, false},
        {"mid grey (contrast about 4.5)", 118, 118, 118, true},
        {"dark grey (contrast under 3)", 70, 70, 70, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blackInkReadsOn(c.r, c.g, c.b), c.black) << c.what;
}
