// draw_text: writes each line of standard input (UTF-8) with the game's own
// text path (shell/TextOut, Allegro's built-in font) and prints the ink it
// drew (its outline left out), for the player-level tests to compare with
// the screen:
//   WIDTH
//   8 rows of WIDTH cells, '#' for an ink pixel, '.' for none
#include "shell/TextOut.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

int main() {
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0)
        return 1;
    set_uformat(U_ASCII); // as the game starts
    std::string line;
    while (std::getline(std::cin, line)) {
        const int width = textPixelWidth(line);
        const int height = textPixelHeight();
        // A pixel of room all round for the outline.
        BITMAP* cell = create_bitmap_ex(32, width + 2, height + 2);
        if (!cell)
            return 1;
        const int ink = makecol_depth(32, 255, 255, 255);
        clear_to_color(cell, makecol_depth(32, 128, 0, 128));
        writeText(cell, line, 1, 1, ink, -1);
        std::printf("%d\n", width);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                std::putchar(getpixel(cell, x + 1, y + 1) == ink ? '#' : '.');
            std::putchar('\n');
        }
        destroy_bitmap(cell);
    }
    return 0;
}
