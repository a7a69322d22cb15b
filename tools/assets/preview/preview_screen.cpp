// preview_screen <game folder> <arena file> <out.bmp>: composes a match
// scene from the generated data the way the game draws it (arena, track
// marks, tanks, shots, effects, panels, clock, a see-through box) so the art
// can be judged together. Runs without a display.
#include <allegro.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Main loads these by index and the enum below uses the same index, so the two lists must keep the
// same order. A name inserted here shifts every later entry.
const char* const NAMES[] = {
    "ARMORBAR", "EXPL0",    "EXPL1",    "EXPL2",    "EXPL3", "EXPL4",     "EXPL5",   "EXPL6",
    "EXPL7",    "GTANKB",   "GTANKG",   "HEATBAR",  "LAMP0", "LAMP1",     "LEVER0",  "LEVER1",
    "LEVER2",   "MUZZLE",   "ROCK0",    "ROCK1",    "ROCK2", "ROCK3",     "ROCK4",   "ROCK5",
    "RTANKB",   "RTANKG",   "SHOT",     "STATUS",   "TIME",  "ROCKSOLID", "PATTERN", "PATTERN2",
    "PATTERN3", "PATTERN4", "PATTERN5", "TANKTRACK"};
// Only the first image of most runs has a name, so the explicit values jump over the rest: EXPL0
// is 1 and EXPL1 to EXPL7 take 2 to 8, which makes GTANKB 9. The others are reached by adding to
// the first, as in LEVER0 + 2.
enum {
    ARMORBAR,
    EXPL0,
    GTANKB = 9,
    GTANKG,
    HEATBAR,
    LAMP0,
    LAMP1,
    LEVER0,
    MUZZLE = 17,
    ROCK0,
    RTANKB = 24,
    RTANKG,
    SHOT,
    STATUS,
    TIME,
    ROCKSOLID,
    PATTERN,
    TANKTRACK = 35,
    COUNT
};

BITMAP* img[COUNT];

// Allegro's fixed-point angles divide the circle into 256 steps, so 90 degrees becomes 64.
fixed angleOf(double degrees) {
    return ftofix(degrees * 256.0 / 360.0);
}

// Shows the bottom share of the bar and keeps its foot in place. With a height of 50 and 62 of
// 100, t is 19: the lower 31 rows are drawn, starting at y 35 + 19. The value must lie between 0
// and maximum for t to stay inside the bitmap.
void drawBar(BITMAP* dst, BITMAP* bar, double value, double maximum, int x, bool mirror) {
    const int h = bar->h;
    const int t = int(h - h * std::floor(value) / maximum);
    if (h - t <= 0) {
        return;
    }
    // A sub-bitmap shares the pixels of its parent, so destroying it below leaves the loaded bar
    // intact.
    BITMAP* part = create_sub_bitmap(bar, 0, t, bar->w, h - t);
    if (mirror) {
        draw_sprite_h_flip(dst, part, x, 35 + t);
    } else {
        draw_sprite(dst, part, x, 35 + t);
    }
    destroy_bitmap(part);
}

// Both angles are absolute: the gun does not turn with the body. Each sprite turns about its own
// pivot pixel, which lands on x, y, and the gun goes last to lie on top.
void drawTank(BITMAP* dst, int body, int gun, double x, double y, double bodyAngle,
              double gunAngle) {
    pivot_sprite(dst, img[body], int(x), int(y), 15, 15, angleOf(bodyAngle));
    pivot_sprite(dst, img[gun], int(x), int(y), 6, 4, angleOf(gunAngle));
}

// Larger puffs use later patterns: size 12 gives n = 2 and so PATTERN + 1, while 20 and above stay
// at PATTERN + 3. Below 5 the disc is solid.
void smoke(BITMAP* dst, int x, int y, double size) {
    const int n = int(std::floor(size / 5));
    if (n >= 4) {
        drawing_mode(DRAW_MODE_MASKED_PATTERN, img[PATTERN + 3], 0, 0);
    } else if (n >= 1) {
        drawing_mode(DRAW_MODE_MASKED_PATTERN, img[PATTERN + n - 1], 0, 0);
    } else {
        solid_mode();
    }
    const int s = int(size);
    const int colour =
        s <= 5 ? makecol(0, 0, 0) : (s <= 10 ? makecol(64, 64, 64) : makecol(128, 128, 128));
    circlefill(dst, x, y, s, colour);
    // The drawing mode is global in Allegro, so a pattern left set would also affect later shapes.
    solid_mode();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: preview_screen <game folder> <arena> <out.bmp>\n");
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        return 1;
    }
    // Depth and conversion must be set before the loading loop, because load_pcx converts while it
    // reads. KEEP_TRANS keeps the transparent pixels transparent after the conversion.
    set_color_depth(32);
    set_color_conversion(COLORCONV_EXPAND_256 | COLORCONV_KEEP_TRANS);
    for (int i = 0; i < COUNT; ++i) {
        const std::string path = std::string(argv[1]) + "/gfx/" + NAMES[i] + ".PCX";
        PALETTE pal;
        img[i] = load_pcx(path.c_str(), pal);
        if (!img[i]) {
            std::fprintf(stderr, "cannot load %s\n", path.c_str());
            return 1;
        }
    }
    std::vector<std::string> rows;
    if (FILE* f = std::fopen(argv[2], "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            rows.push_back(line);
        }
        std::fclose(f);
    }
    BITMAP* b = create_bitmap_ex(32, 800, 600);
    clear_to_color(b, makecol(162, 81, 24));
    // Fallback positions, both cell centres (176 = 32 * 5 + 16), used unless the arena holds an X
    // or a Y.
    double gx = 176, gy = 336, rx = 656, ry = 336;
    // Track marks behind the green tank.
    for (int k = 0; k < 14; ++k) {
        const double a = 20 * M_PI / 180;
        for (int side = -1; side <= 1; side += 2) {
            const double px = 110 + k * 5 * std::cos(a) - side * 12 * std::sin(a);
            const double py = 300 + k * 5 * std::sin(a) + side * 12 * std::cos(a);
            pivot_sprite(b, img[TANKTRACK], int(px), int(py), 0, 2, angleOf(20));
        }
    }
    unsigned seed = 12345;
    // Row 0 of the file is not part of the grid, so row r is drawn at y = 32 * (r - 1).
    for (std::size_t r = 1; r < rows.size() && r <= 19; ++r) {
        for (int c = 0; c < 25 && c < int(rows[r].size()); ++c) {
            // The position in this string selects the tile: '.' is 0 and stays empty, '3' is 4 and
            // gives ROCK0 + 3, 'B' is 7 and gives ROCKSOLID. Anything else, including the newline
            // fgets keeps, is not found and draws nothing.
            const std::string kinds = ".012345B";
            const auto k = kinds.find(rows[r][std::size_t(c)]);
            if (k == std::string::npos || k == 0) {
                if (rows[r][std::size_t(c)] == 'X') {
                    gx = 32 * c + 16;
                    gy = 32 * (r - 1) + 16;
                } else if (rows[r][std::size_t(c)] == 'Y') {
                    rx = 32 * c + 16;
                    ry = 32 * (r - 1) + 16;
                }
                continue;
            }
            BITMAP* tile = img[k == 7 ? ROCKSOLID : ROCK0 + int(k) - 1];
            // The fixed seed gives the same flips on every run. Bit 16 decides, since the lowest
            // bit of such a generator merely alternates.
            seed = seed * 1103515245 + 12345;
            if ((seed >> 16) % 2) {
                draw_sprite_h_flip(b, tile, 32 * c, 32 * int(r - 1));
            } else {
                draw_sprite(b, tile, 32 * c, 32 * int(r - 1));
            }
        }
    }
    // Trails behind a shot, the tanks, the shot, flash, smoke, explosions.
    for (int k = 0; k < 5; ++k) {
        circle(b, int(gx + 60 + k * 11), int(gy - 10 - k * 3), 1 + k % 4, makecol(255, 255, 255));
    }
    drawTank(b, GTANKB, GTANKG, gx + 20, gy - 20, 20, 345);
    drawTank(b, RTANKB, RTANKG, rx - 30, ry + 10, 200, 160);
    pivot_sprite(b, img[SHOT], int(gx + 120), int(gy - 40), 7, 3, angleOf(345));
    // The flash sits 20 pixels from the tank's centre along the gun's 160 degrees, about 19 left
    // and 7 down, as y grows downwards.
    pivot_scaled_sprite(b, img[MUZZLE], int(rx - 30 + 20 * std::cos(160 * M_PI / 180)),
                        int(ry + 10 + 20 * std::sin(160 * M_PI / 180)), 0, 5, angleOf(160),
                        ftofix(1.25));
    for (int f = 0; f < 8; ++f) {
        BITMAP* e = img[EXPL0 + f];
        draw_sprite(b, e, 240 + f * 44 - e->w / 2, 520 - e->h / 2);
    }
    // These sizes reach every branch of smoke: solid for 3, then each of the four patterns.
    const double sizes[] = {3, 6, 9, 12, 16, 20, 24};
    for (int k = 0; k < 7; ++k) {
        smoke(b, int(rx - 40 - k * 6), int(ry - 30 - k * 14), sizes[k]);
    }
    // Panels.
    draw_sprite(b, img[STATUS], 0, 0);
    textout_centre_ex(b, font, "Player One", 76, 9, makecol(255, 255, 255), -1);
    drawBar(b, img[HEATBAR], 62, 100, 72, false);
    drawBar(b, img[ARMORBAR], 80, 100, 104, false);
    draw_sprite(b, img[LEVER0], 32, 114);
    draw_sprite(b, img[LAMP1], 82, 123);
    const int sw = img[STATUS]->w;
    draw_sprite_h_flip(b, img[STATUS], 800 - sw, 0);
    textout_centre_ex(b, font, "Player Two", 726, 9, makecol(255, 255, 255), -1);
    drawBar(b, img[HEATBAR], 90, 100, 693, true);
    drawBar(b, img[ARMORBAR], 40, 100, 661, true);
    draw_sprite_h_flip(b, img[LEVER0 + 2], 749, 114);
    draw_sprite(b, img[LAMP0], 703, 123);
    drawTank(b, GTANKB, GTANKG, 42, 67, 20, 345);
    drawTank(b, RTANKB, RTANKG, 758, 67, 200, 160);
    // The direction between the two start cells. The second dot subtracts the offset because that
    // tank looks back along the same line; with the fallback positions the angle is 0 and the dots
    // fall at x 70 and 730.
    const double a = std::atan2(ry - gy, rx - gx);
    circlefill(b, int(42 + 28 * std::cos(a)), int(67 + 28 * std::sin(a)), 2, makecol(192, 64, 64));
    circlefill(b, int(758 - 28 * std::cos(a)), int(67 - 28 * std::sin(a)), 2, makecol(32, 192, 32));
    draw_sprite(b, img[TIME], 400 - img[TIME]->w / 2, 0);
    textout_centre_ex(b, font, "00:29", 401, 12, makecol(192, 64, 64), -1);
    // The end-of-match box.
    drawing_mode(DRAW_MODE_MASKED_PATTERN, img[PATTERN], 0, 0);
    rectfill(b, 200, 48, 600, 72, makecol(128, 128, 128));
    // Back to solid before the outline, or the border would be broken up by the pattern too.
    solid_mode();
    rect(b, 200, 48, 600, 72, makecol(255, 255, 255));
    textout_centre_ex(b, font, "Player One wins the match!", 400, 60, makecol(255, 255, 255), -1);
    textout_centre_ex(b, font, "Time is up! (press esc or wait)", 400, 50, makecol(255, 255, 255),
                      -1);
    if (save_bmp(argv[3], b, nullptr) != 0) {
        return 1;
    }
    return 0;
}
