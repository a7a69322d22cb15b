// Writes font8x8.txt: the glyphs of Allegro's built-in 8-pixel font for the
// printable ASCII characters, as the player-level tests read text back from
// screenshots. Rebuild with:
//   g++ make_font.cpp -o /tmp/make_font $(pkg-config --cflags --libs allegro) && /tmp/make_font
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

int main() {
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0)
        return 1;
    set_color_depth(32);
    BITMAP* cell = create_bitmap_ex(32, 8, 8);
    std::FILE* out = std::fopen("font8x8.txt", "w");
    if (!cell || !out)
        return 1;
    std::fprintf(out, "# Allegro 4 built-in font, characters 32..126: a line with the code,\n"
                      "# then 8 rows of 8 cells, '#' for an ink pixel. Made by make_font.cpp.\n");
    for (int c = 32; c < 127; ++c) {
        char text[2] = {static_cast<char>(c), 0};
        clear_to_color(cell, 0);
        textout_ex(cell, font, text, 0, 0, makecol(255, 255, 255), 0);
        std::fprintf(out, "%d\n", c);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x)
                std::fputc(getpixel(cell, x, y) ? '#' : '.', out);
            std::fputc('\n', out);
        }
    }
    std::fclose(out);
    destroy_bitmap(cell);
    return 0;
}
