// The instrument panel of a tank (the left one; the game mirrors it for the
// right), its heat and armour bars, drive lever, gun-ready lamp and the clock
// plate. Positions match where the game draws onto the panel:
//   name centred at (76, 9); heat bar at x 72 and armour bar at x 104, tops
//   at y 35; lever at (32, 114); lamp at (82, 123); tank picture centred at
//   (42, 67) with the foe dot 28 pixels out. On the mirrored right panel
//   the bars land 11 pixels further in, so the gauge window spans both.
#include "Paint.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int PANEL_W = 146;
constexpr int PANEL_H = 150;
constexpr int BAR_W = 24;
constexpr int BAR_H = 80;
constexpr int LEVER_W = 19;
constexpr int LEVER_H = 30;
constexpr int LAMP_SIZE = 15;

const std::vector<Color> METAL = {
    {10, 11, 13}, {40, 43, 48}, {88, 93, 102}, {150, 156, 165}, {226, 230, 236}};
const std::vector<Color> GLASS = {{4, 18, 12}, {14, 52, 30}, {40, 120, 72}, {130, 230, 160}};

// Brushed gun-metal plate texture.
double brushed(int x, int y, std::uint32_t seed) {
    return 0.08 * (valueNoise(x / 9.0, y * 1.3, seed) - 0.5) +
           0.04 * (hashUnit(x / 3, y, seed) - 0.5);
}

// A recessed rectangle: dark inside, shadowed on the top and left inner
// edges, lit on the bottom and right lip.
void recess(Canvas& c, int x0, int y0, int x1, int y1, double depth) {
    for (int y = y0 - 1; y <= y1 + 1; ++y) {
        for (int x = x0 - 1; x <= x1 + 1; ++x) {
            double t;
            if (x == x0 - 1 || y == y0 - 1) {
                t = 0.16; // shadowed upper lip
            } else if (x == x1 + 1 || y == y1 + 1) {
                t = 0.62; // lit lower lip
            } else {
                t = depth + 0.03 * (hashUnit(x, y, 3) - 0.5);
                if (x == x0 || y == y0) {
                    t -= 0.04;
                }
            }
            c.set(x, y, ramp(METAL, t));
        }
    }
}

void rivet(Canvas& c, int x, int y) {
    c.set(x, y, ramp(METAL, 0.8));
    c.set(x + 1, y, ramp(METAL, 0.5));
    c.set(x, y + 1, ramp(METAL, 0.5));
    c.set(x + 1, y + 1, ramp(METAL, 0.18));
}

Canvas statusPanel() {
    Canvas c(PANEL_W, PANEL_H);
    const int chamfer = 30;
    // Base plate with a bevelled edge and a cut lower-right corner.
    for (int y = 0; y < PANEL_H; ++y) {
        for (int x = 0; x < PANEL_W; ++x) {
            const int diag = (PANEL_W - 1 - x) + (PANEL_H - 1 - y); // 0 at the corner
            if (diag < chamfer) {
                continue;
            }
            double t = 0.37 + brushed(x, y, 1);
            const int edgeR = PANEL_W - 1 - x, edgeB = PANEL_H - 1 - y, edgeD = diag - chamfer;
            if (x <= 1 || y <= 1) {
                t += 0.18;
            } else if (edgeR == 0 || edgeB == 0 || edgeD == 0) {
                t = 0.1;
            } else if (edgeR <= 2 || edgeB <= 2 || edgeD <= 1) {
                t -= 0.12;
            }
            c.set(x, y, ramp(METAL, t));
        }
    }
    // Name plate.
    recess(c, 8, 4, 141, 19, 0.07);
    // Gauge window for the two bars (left panel: x 72 and 104; right panel,
    // mirrored: 83 and 115 counted from the panel's outer edge).
    recess(c, 70, 32, 141, 117, 0.04);
    for (int y = 35; y < 35 + BAR_H; y += 8) {
        for (int x = 70; x <= 141; ++x) {
            if (x % 2 == 0) {
                c.set(x, y, ramp(METAL, 0.12));
            }
        }
    }
    // Radar scope around the tank picture: bezel ring and green glass with
    // range rings and a cross.
    const double cx = 42.5, cy = 67.5;
    for (int y = 30; y < 106; ++y) {
        for (int x = 4; x < 70; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double r = std::hypot(dx, dy);
            if (r > 34.0) {
                continue;
            }
            if (r > 30.5) {
                // Bezel: a ring lit from the upper left.
                const double a = (-dx - dy) / (r * 1.4142);
                double t = 0.4 + 0.28 * a * (r > 32.3 ? 1 : -1);
                if (r > 33.3) {
                    t = 0.14;
                }
                c.set(x, y, ramp(METAL, t));
                continue;
            }
            double t = 0.22 + 0.2 * (1.0 - r / 30.5);
            // A sweep trail behind the beam at the upper right.
            double ang = std::atan2(dy, dx); // -pi..pi, 0 to the right
            const double behind = std::fmod(ang + 3.14159265 * 2.5, 3.14159265 * 2); // 0 up
            if (behind < 1.1) {
                t += 0.16 * (1.1 - behind);
            }
            if (std::fabs(r - 10.5) < 0.5 || std::fabs(r - 20.5) < 0.5 ||
                std::fabs(r - 28.0) < 0.45) {
                t += 0.16;
            }
            if ((std::fabs(dx) < 0.6 || std::fabs(dy) < 0.6) && r > 17) {
                t += 0.14;
            }
            // Glass reflection at the upper left.
            if (std::hypot(dx + 13, dy + 14) < 6 && std::hypot(dx + 11, dy + 12) > 5) {
                t += 0.16;
            }
            c.set(x, y, ramp(GLASS, t));
        }
    }
    // Lever gate surround and lamp socket.
    recess(c, 30, 112, 52, 145, 0.1);
    for (int y = 119; y < 142; ++y) {
        for (int x = 80; x < 99; ++x) {
            const double r = std::hypot(x + 0.5 - 89.5, y + 0.5 - 130.5);
            if (r < 10.5 && r > 7.5) {
                const double a = (-(x + 0.5 - 89.5) - (y + 0.5 - 130.5)) / (r * 1.4142);
                c.set(x, y, ramp(METAL, 0.42 + 0.3 * a));
            }
        }
    }
    // Vent slots under the gauges.
    for (int s = 0; s < 4; ++s) {
        const int y = 124 + s * 4;
        for (int x = 104; x <= 132 - s * 4; ++x) {
            c.set(x, y, ramp(METAL, 0.1));
            c.set(x, y + 1, ramp(METAL, 0.55));
        }
    }
    // Hazard stripe along the panel's left edge.
    for (int y = 24; y < 30; ++y) {
        for (int x = 6; x < 64; ++x) {
            const bool yellow = ((x + y) / 4) % 2 == 0;
            c.set(x, y, yellow ? Color{214, 170, 30} : Color{30, 30, 32});
        }
    }
    // Rivets.
    const int rivets[][2] = {{3, 3},    {141, 22}, {3, 22},    {3, 108},   {3, 145},
                             {62, 145}, {141, 70}, {110, 145}, {141, 108}, {66, 109}};
    for (const auto& r : rivets) {
        if (c.opaque(r[0] + 1, r[1] + 1)) {
            rivet(c, r[0], r[1]);
        }
    }
    return c;
}

// A bar filled from the bottom: colour by height, a rounded tube across,
// and dark lines between its segments.
Canvas bar(const std::vector<Color>& colors, int segment, bool hotZone) {
    Canvas c(BAR_W, BAR_H);
    for (int y = 0; y < BAR_H; ++y) {
        for (int x = 0; x < BAR_W; ++x) {
            const double level = 1.0 - double(y) / (BAR_H - 1); // 0 at the bottom
            Color col = ramp(colors, level);
            const double across = (x + 0.5) / BAR_W * 2 - 1;
            double shade = 0.72 + 0.4 * (1 - across * across) - 0.12 * std::max(0.0, across);
            if (x == 0 || x == BAR_W - 1) {
                shade = 0.45;
            }
            if (x == 5 && y % segment != segment - 1) {
                shade = 1.25; // glint along the tube
            }
            const int row = y % segment;
            if (segment > 8) {
                // Armour plates: a lit upper edge, a shadowed lower edge, rivets.
                if (row == 0) {
                    shade *= 1.3;
                } else if (row == segment - 3) {
                    shade *= 0.7;
                }
                if (row == 3 && (x == 3 || x == BAR_W - 4)) {
                    shade = 1.45;
                }
            }
            if (row == segment - 1 || (segment > 8 && row == segment - 2)) {
                shade = 0.22;
            }
            if (hotZone && y < BAR_H / 4 && ((x + y) / 3) % 2 == 0 && y % segment != segment - 1) {
                col = mix(col, Color{255, 255, 255}, 0.5);
            }
            Color out = scaled(col, shade);
            out.r = std::min(out.r, 255.0);
            out.g = std::min(out.g, 255.0);
            out.b = std::min(out.b, 255.0);
            c.set(x, y, out);
        }
    }
    return c;
}

// The drive lever in its gate: 0 forward (top), 1 neutral, 2 reverse.
Canvas lever(int position) {
    Canvas c(LEVER_W, LEVER_H);
    for (int y = 0; y < LEVER_H; ++y) {
        for (int x = 0; x < LEVER_W; ++x) {
            double t = 0.3 + brushed(x, y, 8);
            if (x == 0 || y == 0) {
                t = 0.56;
            } else if (x == LEVER_W - 1 || y == LEVER_H - 1) {
                t = 0.12;
            }
            c.set(x, y, ramp(METAL, t));
        }
    }
    // The slot.
    for (int y = 3; y <= 26; ++y) {
        for (int x = 8; x <= 10; ++x) {
            c.set(x, y, ramp(METAL, x == 8 || y == 3 ? 0.02 : 0.07));
        }
    }
    // Position marks: an arrow up (forward), a bar (neutral), an arrow down.
    const Color fwd{80, 200, 70}, rev{220, 70, 50}, mid{200, 200, 200};
    for (int i = 0; i < 3; ++i) {
        c.set(4 - i, 5 + i, fwd);
        c.set(4 + i, 5 + i, fwd);
        c.set(14 - i, 5 + i, fwd);
        c.set(14 + i, 5 + i, fwd);
        c.set(4 - i, 24 - i, rev);
        c.set(4 + i, 24 - i, rev);
        c.set(14 - i, 24 - i, rev);
        c.set(14 + i, 24 - i, rev);
    }
    for (int x = 2; x <= 6; ++x) {
        c.set(x, 15, mid);
        c.set(x + 10, 15, mid);
    }
    // The stick from its pivot under the plate to the knob.
    const int knobY = position == 0 ? 6 : (position == 1 ? 15 : 24);
    const int from = std::min(15, knobY), to = std::max(15, knobY);
    for (int y = from; y <= to; ++y) {
        c.set(9, y, ramp(METAL, 0.7));
        c.set(10, y, ramp(METAL, 0.45));
    }
    const std::vector<Color> knob = {{60, 10, 6}, {170, 30, 20}, {240, 90, 60}, {255, 220, 200}};
    for (int y = knobY - 4; y <= knobY + 4; ++y) {
        for (int x = 5; x <= 14; ++x) {
            const double dx = x + 0.5 - 10.0, dy = y + 0.5 - (knobY + 0.5);
            const double r = std::hypot(dx, dy);
            if (r < 3.9) {
                const double lit = (-dx - dy) / 3.9;
                c.set(x, y, ramp(knob, 0.45 + 0.35 * lit - 0.25 * (r / 3.9)));
            }
        }
    }
    return c;
}

// The gun-ready lamp: dark glass, or lit.
Canvas lamp(bool lit) {
    Canvas c(LAMP_SIZE, LAMP_SIZE);
    const double m = LAMP_SIZE / 2.0;
    for (int y = 0; y < LAMP_SIZE; ++y) {
        for (int x = 0; x < LAMP_SIZE; ++x) {
            const double dx = x + 0.5 - m, dy = y + 0.5 - m;
            const double r = std::hypot(dx, dy);
            if (r > 7.5) {
                continue;
            }
            if (r > 5.6) {
                const double a = (-dx - dy) / (r * 1.4142);
                c.set(x, y, ramp(METAL, 0.45 + 0.3 * a));
                continue;
            }
            const double hl = std::hypot(dx + 2, dy + 2);
            Color col;
            if (lit) {
                col = mix(Color{60, 230, 70}, Color{240, 255, 220}, clamp01(1.0 - r / 3.2));
                if (hl < 1.3) {
                    col = Color{255, 255, 255};
                }
            } else {
                col = mix(Color{8, 30, 12}, Color{26, 64, 30}, clamp01(1.0 - r / 5.6));
                if (hl < 1.2) {
                    col = Color{110, 140, 115};
                }
            }
            c.set(x, y, col);
        }
    }
    return c;
}

// The clock plate hanging from the top edge: a dark display for "mm:ss".
Canvas clockPlate() {
    constexpr int W = 64, H = 24;
    Canvas c(W, H);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const int cut = y - (H - 6); // lower corners cut at 45 degrees
            if (cut > 0 && (x < cut || x > W - 1 - cut)) {
                continue;
            }
            double t = 0.37 + brushed(x, y, 4);
            if (y == H - 1 || x == W - 1 || (cut > 0 && x == W - 1 - cut)) {
                t = 0.1;
            } else if (x == 0 || (cut > 0 && x == cut)) {
                t = 0.56;
            }
            c.set(x, y, ramp(METAL, t));
        }
    }
    recess(c, 10, 6, 53, 21, 0.03);
    rivet(c, 3, 3);
    rivet(c, 59, 3);
    return c;
}

} // namespace

void addPanelImages(std::vector<NamedImage>& out) {
    const std::vector<Color> armour = {{40, 150, 44}, {56, 180, 60}, {70, 205, 72}};
    const std::vector<Color> heat = {
        {110, 20, 8}, {200, 50, 10}, {245, 120, 15}, {255, 200, 50}, {255, 250, 220}};
    out.push_back({"ARMORBAR.PCX", bar(armour, 16, false).toIndexed()});
    out.push_back({"HEATBAR.PCX", bar(heat, 4, true).toIndexed()});
    out.push_back({"STATUS.PCX", statusPanel().toIndexed()});
    out.push_back({"TIME.PCX", clockPlate().toIndexed()});
    for (int i = 0; i < 3; ++i) {
        out.push_back({"LEVER" + std::to_string(i) + ".PCX", lever(i).toIndexed()});
    }
    out.push_back({"LAMP0.PCX", lamp(false).toIndexed()});
    out.push_back({"LAMP1.PCX", lamp(true).toIndexed()});
}
