#pragma once
// Where every screen writes its text, and the rule that keeps it inside its
// box. The game writes with Allegro's 8 by 8 font on an 800 by 600 picture,
// so at 1x a line of n characters is 8n pixels wide and 8 high. The boxes
// the screens draw, the places of their lines and their fixed texts are
// here; the screens draw from them, and the tests measure every line a
// screen can write against its box (tests/unit/screens).
#include "core/ShortenText.h"

#include <string>
#include <string_view>

constexpr int GLYPH_SIZE = 8;   // the font's characters, in pixels
constexpr int TEXT_PADDING = 4; // kept clear inside a box's left and right edges
constexpr int TEXT_OUTLINE = 1; // the outline (or plate) round every line's letters

// A box on the picture: its edges (the pixels of its border, both drawn) and
// the pixels kept clear inside the left and right ones.
struct TextBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int padding = TEXT_PADDING;

    constexpr int centreX() const { return (left + right) / 2; }
    constexpr int centreY() const { return (top + bottom) / 2; }
    // The half sizes Canvas::box draws a box centred on centreX(), centreY() with.
    constexpr int halfWidth() const { return (right - left) / 2; }
    constexpr int halfHeight() const { return (bottom - top) / 2; }
};

// The box centred on (cx, cy) with half sizes rx and ry, as Canvas::box draws it.
constexpr TextBox boxAround(int cx, int cy, int rx, int ry, int padding = TEXT_PADDING) {
    return TextBox{cx - rx, cy - ry, cx + rx, cy + ry, padding};
}

// One line's place in its box: x is the middle of a centred line or the left
// of a line written from there, y its top; a line may be written scale times
// the font's size (the room code).
struct TextPlace {
    TextBox box;
    int x = 0;
    int y = 0;
    bool centred = true;
    int scale = 1;
};

constexpr TextPlace centredIn(const TextBox& box, int y) {
    return TextPlace{box, box.centreX(), y, true, 1};
}
constexpr TextPlace leftIn(const TextBox& box, int x, int y) {
    return TextPlace{box, x, y, false, 1};
}

// The pixels a line takes at 1x, as the font writes it.
int textWidth(std::string_view text, int scale = 1);
// Whether text written at place stays inside the box: within the padding
// across, and its outline (TEXT_OUTLINE, scaled with the line) inside the
// border all round.
bool fitsPlace(const TextPlace& place, std::string_view text);
// The most characters a line at place may have.
int placeChars(const TextPlace& place);
// text shortened to what place holds.
std::string fitToPlace(const TextPlace& place, std::string_view text);
