#include "screens/ScreenText.h"

#include "core/TextGlyphs.h"

#include <algorithm>

int textWidth(std::string_view text, int scale) {
    return glyphCount(text) * GLYPH_SIZE * scale;
}

namespace {
// The first pixel a line of width pixels takes at place (a centred line
// starts half its width before the middle, as the font writes it).
int lineLeft(const TextPlace& place, int width) {
    return place.centred ? place.x - width / 2 : place.x;
}
} // namespace

bool fitsPlace(const TextPlace& place, std::string_view text) {
    const int width = textWidth(text, place.scale);
    const int left = lineLeft(place, width);
    const int right = left + width - 1;
    const int bottom = place.y + GLYPH_SIZE * place.scale - 1;
    // The outline to the right of the letters lies in the last one's own
    // spacing column, the font's eighth; to the left and up and down it
    // lies outside them.
    const int outline = TEXT_OUTLINE * place.scale;
    const TextBox& box = place.box;
    return left >= box.left + box.padding && right <= box.right - box.padding &&
           left - outline > box.left && right < box.right && place.y - outline > box.top &&
           bottom + outline < box.bottom;
}

int placeChars(const TextPlace& place) {
    const TextBox& box = place.box;
    const int scale = std::max(place.scale, 1);
    if (!fitsPlace(place, std::string_view()))
        return 0; // the place is not inside the box at all
    const int glyph = GLYPH_SIZE * scale;
    const int lastPixel = box.right - box.padding; // the last pixel a line may take
    if (!place.centred)
        return (lastPixel - place.x + 1) / glyph;
    // A centred line of n characters runs from x - n*glyph/2 to x + n*glyph/2 - 1.
    const int leftRoom = place.x - (box.left + box.padding);
    const int rightRoom = lastPixel - place.x + 1;
    return std::min(leftRoom, rightRoom) * 2 / glyph;
}

std::string fitToPlace(const TextPlace& place, std::string_view text) {
    return shortenText(text, placeChars(place));
}
