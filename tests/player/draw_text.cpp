// draw_text: writes each line of standard input (UTF-8) with the game's own
// text path (shell/TextOut, Allegro's built-in font) and prints what it drew,
// for the player-level tests to compare with the screen:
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
        BITMAP* cell = create_bitmap_ex(8, width > 0 ? width : 1, height);
        if (!cell)
            return 1;
        clear_to_color(cell, 0);
        writeText(cell, line, 0, 0, 1, -1);
        std::printf("%d\n", width);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                std::putchar(getpixel(cell, x, y) ? '#' : '.');
            std::putchar('\n');
        }
        destroy_bitmap(cell);
    }
    return 0;
}
