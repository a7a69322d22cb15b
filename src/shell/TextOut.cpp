#include "shell/TextOut.h"

#include "core/Ink.h"
#include "core/TextGlyphs.h"

#include <allegro.h>

#include <vector>

namespace {

// text in Allegro's 16-bit Unicode format, with its terminating zero; a
// character beyond 16 bits becomes the caret Allegro draws for one it lacks.
std::vector<unsigned short> unicodeOf(std::string_view text) {
    const std::u32string glyphs = textGlyphs(text);
    std::vector<unsigned short> out;
    out.reserve(glyphs.size() + 1);
    for (const char32_t c : glyphs)
        out.push_back(static_cast<unsigned short>(c <= 0xFFFF ? c : '^'));
    out.push_back(0);
    return out;
}

// Runs draw with Allegro reading its strings as 16-bit Unicode, and puts
// back the format it had (the game's is 8-bit ASCII).
template <typename Draw> void inUnicode(Draw draw) {
    const int before = get_uformat();
    set_uformat(U_UNICODE);
    draw();
    set_uformat(before);
}

// The colour c of target's depth as sRGB, and back.
Rgb rgbOf(BITMAP* target, int c) {
    const int depth = bitmap_color_depth(target);
    return Rgb{getr_depth(depth, c), getg_depth(depth, c), getb_depth(depth, c)};
}
int colourOf(BITMAP* target, Rgb c) {
    return makecol_depth(bitmap_color_depth(target), c.r, c.g, c.b);
}

void write(BITMAP* target, std::string_view text, int x, int y, int colour, int background,
           bool centred) {
    if (!target)
        return;
    const std::vector<unsigned short> unicode = unicodeOf(text);
    const char* s = reinterpret_cast<const char*>(unicode.data());
    inUnicode([&] {
        const int left = centred ? x - text_length(font, s) / 2 : x;
        const int right = left + text_length(font, s);
        const int bottom = y + text_height(font);
        if (background < 0) {
            // Over the picture: the ink's outline first, one pixel all round
            // every stroke, so the line reads on rock, earth or a tank alike.
            const int outline = colourOf(target, outlineFor(rgbOf(target, colour)));
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dx != 0 || dy != 0)
                        textout_ex(target, font, s, left + dx, y + dy, outline, -1);
            textout_ex(target, font, s, left, y, colour, -1);
            return;
        }
        // On a plate one pixel larger than the letters all round, in an
        // ink that reads on it.
        solid_mode();
        rectfill(target, left - 1, y - 1, right, bottom, background);
        const Rgb plate = rgbOf(target, background);
        const Rgb wanted = rgbOf(target, colour);
        const Rgb ink = inkOn(plate, wanted);
        textout_ex(target, font, s, left, y, ink == wanted ? colour : colourOf(target, ink), -1);
    });
}

} // namespace

void writeText(BITMAP* target, std::string_view text, int x, int y, int colour, int background) {
    write(target, text, x, y, colour, background, false);
}

void writeTextCentred(BITMAP* target, std::string_view text, int x, int y, int colour,
                      int background) {
    write(target, text, x, y, colour, background, true);
}

int textPixelWidth(std::string_view text) {
    const std::vector<unsigned short> unicode = unicodeOf(text);
    int width = 0;
    inUnicode([&] { width = text_length(font, reinterpret_cast<const char*>(unicode.data())); });
    return width;
}

int textPixelHeight() {
    return text_height(font);
}

bool fontDraws(char32_t c) {
    if (c == ' ')
        return true;
    if (c > 0xFFFF)
        return false;
    bool inRange = false;
    for (int i = 0; i < get_font_ranges(font); ++i)
        inRange |= static_cast<int>(c) >= get_font_range_begin(font, i) &&
                   static_cast<int>(c) <= get_font_range_end(font, i);
    if (!inRange)
        return false;
    // In the font, and with ink: a blank glyph is as bad as none.
    BITMAP* cell = create_bitmap_ex(8, 16, 16);
    if (!cell)
        return false;
    clear_to_color(cell, 0);
    const std::vector<unsigned short> unicode = unicodeOf(utf8Of(c));
    inUnicode([&] {
        textout_ex(cell, font, reinterpret_cast<const char*>(unicode.data()), 0, 0, 1, -1);
    });
    int ink = 0;
    for (int y = 0; y < cell->h; ++y)
        for (int x = 0; x < cell->w; ++x)
            ink += getpixel(cell, x, y) != 0;
    destroy_bitmap(cell);
    return ink > 0;
}
