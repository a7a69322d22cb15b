/*
 * Measures contrast on linearised sRGB channels and picks text colours by it; outlineFor and inkOn
 * share one black-or-white choice.
 */
#include "core/Ink.h"

#include <cmath>

namespace {

// An sRGB channel (0..255) as linear light (0..1).
double linear(int channel) {
    // Clamped first, so 300 counts as 255 and pow never gets a negative base.
    const double c = static_cast<double>(channel < 0 ? 0 : (channel > 255 ? 255 : channel)) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

constexpr Rgb BLACK{0, 0, 0};
constexpr Rgb WHITE{255, 255, 255};

// Black or white, whichever stands out more against c.
Rgb blackOrWhiteOn(Rgb c) {
    // Grey 128 has a luminance near 0.216: black gives about 5.3, white about 3.9, so black is
    // taken.
    return contrastRatio(c, BLACK) >= contrastRatio(c, WHITE) ? BLACK : WHITE;
}

} // namespace

double relativeLuminance(Rgb c) {
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrastRatio(Rgb a, Rgb b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

Rgb outlineFor(Rgb ink) {
    return blackOrWhiteOn(ink);
}

Rgb inkOn(Rgb plate, Rgb wanted) {
    return contrastRatio(plate, wanted) >= READABLE_CONTRAST ? wanted : blackOrWhiteOn(plate);
}
