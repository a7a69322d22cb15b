#pragma once
// Which colours read against which: the contrast of two colours as it is
// reckoned for text on screens (relative luminance, (L1 + 0.05) / (L2 +
// 0.05)), and the rules every line of text is written by. A line over the
// picture gets an outline in black or white, whichever is farther from its
// ink, so it reads whatever lies behind it; a line on a solid plate keeps its
// ink where the ink reads on the plate and is written in black or white
// where it does not.

// A colour as 0..255 sRGB channels.
struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    constexpr bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The least contrast a line is written with: 4.5 to 1.
constexpr double READABLE_CONTRAST = 4.5;

// Relative luminance, 0 (black) to 1 (white).
double relativeLuminance(Rgb c);
// The contrast of two colours, from 1 (the same) to 21 (black and white).
double contrastRatio(Rgb a, Rgb b);

// The outline drawn around text in the ink: black, or white when the ink is
// so dark that white stands out more. (One of the two is always at least
// 4.58 to 1 from any ink.)
Rgb outlineFor(Rgb ink);
// The ink a line is written in on a solid plate: the wanted ink where it
// reads there (at least READABLE_CONTRAST), black or white otherwise.
Rgb inkOn(Rgb plate, Rgb wanted);
