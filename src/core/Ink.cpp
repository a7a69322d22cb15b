#include "core/Ink.h"

#include <cmath>

namespace {

// An sRGB channel (0..255) as linear light (0..1).
double linear(int channel) {
    const double c = static_cast<double>(channel < 0 ? 0 : (channel > 255 ? 255 : channel)) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

bool blackInkReadsOn(int red, int green, int blue) {
    const double luminance = 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
    // Contrast against black is (L + 0.05) / 0.05.
    return (luminance + 0.05) / 0.05 >= 3.0;
}
