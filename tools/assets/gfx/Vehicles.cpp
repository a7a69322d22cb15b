// The tanks seen from above, facing right: hull with tracks (pivot 15,15),
// turret with gun (pivot 6,4, muzzle 20 pixels ahead), shot, muzzle flash
// and the track print they leave on the ground.
#include "Paint.h"

#include <algorithm>
#include <cmath>

namespace {

struct Team {
    std::vector<Color> paint;
    std::uint32_t seed;
    int stripes; // the marking on the engine deck: one stripe or two
};

// A paint ramp around a middle colour (the hull's mean paint): darker to
// black below it, lighter to white above it.
std::vector<Color> paintAround(Color mid) {
    const Color black{0, 0, 0}, white{255, 255, 255};
    return {mix(black, mid, 0.2), mix(black, mid, 0.55), mid, mix(mid, white, 0.33),
            mix(mid, white, 0.72)};
}

// The standard colours keep the tanks apart for every common kind of colour
// vision (protanopia, deuteranopia, tritanopia: at least 15 apart in
// CIEDE2000, and 10 from the floor); the colour-safe ones further (25 and
// 15): a bluer green and a deeper red, told apart by lightness as well as hue.
const Color GREEN_MID{54, 180, 132};
const Color RED_MID{114, 0, 0};
const Color GREEN_SAFE_MID{120, 216, 132};
const Color RED_SAFE_MID{72, 0, 0};

const Team GREEN = {paintAround(GREEN_MID), 11, 1};
const Team RED = {paintAround(RED_MID), 17, 2};
const Team GREEN_SAFE = {paintAround(GREEN_SAFE_MID), 11, 1};
const Team RED_SAFE = {paintAround(RED_SAFE_MID), 17, 2};

// The marking's paint: light enough to show on both tanks in every colour
// vision.
const Color MARKING{236, 236, 224};

const std::vector<Color> METAL = {
    {10, 11, 13}, {40, 43, 48}, {88, 93, 102}, {150, 156, 165}, {226, 230, 236}};

Canvas hull(const Team& team) {
    constexpr int S = 31;
    Canvas c(S, S);
    // Tracks: two belts along the sides with cross cleats, rounded ends.
    for (int y = 0; y < S; ++y) {
        for (int x = 0; x < S; ++x) {
            const bool top = y <= 6, bottom = y >= 24;
            if (!top && !bottom) {
                continue;
            }
            const int across = top ? y : 30 - y; // 0 at the outer edge
            if ((x == 0 || x == 30) && (across == 0 || across == 6)) {
                continue;
            }
            double t = 0.27;
            if (x % 3 == 0) {
                t = 0.4; // cleat
            } else if (x % 3 == 2) {
                t = 0.2;
            }
            if (across == 0) {
                t -= 0.08;
            }
            if (across == 6) {
                t -= 0.12; // in the hull's shadow
            }
            if (across == 3 && x % 3 == 0) {
                t += 0.06; // guide horn
            }
            if (x == 0 || x == 30) {
                t += 0.05;
            }
            c.set(x, y, ramp(METAL, t));
        }
    }
    // Hull: a deck between the tracks with a wedge nose.
    Mask body(S, S);
    for (int y = 5; y <= 25; ++y) {
        for (int x = 1; x <= 29; ++x) {
            const int fromEdge = std::min(y - 5, 25 - y);
            if (x >= 27 && fromEdge < x - 26) {
                continue;
            }
            if (x == 1 && fromEdge == 0) {
                continue;
            }
            body.put(x, y, true);
        }
    }
    std::vector<double> d = distanceInside(body, true);
    std::vector<double> height(d.size());
    for (std::size_t i = 0; i < d.size(); ++i) {
        height[i] = std::min(d[i], 2.6);
    }
    for (int y = 0; y < S; ++y) {
        for (int x = 0; x < S; ++x) {
            if (!body.get(x, y)) {
                continue;
            }
            const double l = lightAt(height, S, S, x, y, 1.3);
            double t = 0.3 + 0.45 * l;
            // Camouflage blotches.
            const double camo = fractalNoise(x / 5.0, y / 5.0, team.seed, 2);
            if (camo > 0.62) {
                t -= 0.1;
            }
            // Engine deck grille at the rear.
            if (x >= 3 && x <= 8 && y >= 9 && y <= 21) {
                t = (y % 2 == 0) ? 0.14 : 0.32;
                if (x == 3 || x == 8) {
                    t = 0.22;
                }
            }
            // Turret ring.
            const double r = std::hypot(x - 15.0, y - 15.0);
            if (r >= 7.2 && r < 8.2) {
                t -= 0.16;
            } else if (r >= 8.2 && r < 9.0) {
                t += 0.06;
            }
            // Front glacis seam.
            if (x == 24 && y > 7 && y < 23) {
                t -= 0.12;
            }
            c.set(x, y, ramp(team.paint, t));
        }
    }
    // The marking across the engine deck that tells the tanks apart without
    // colour: one wide stripe (green) or two narrow ones (red).
    for (int y = 9; y <= 21; ++y) {
        for (int x = 3; x <= 8; ++x) {
            const bool stripe =
                team.stripes == 1 ? (x == 5 || x == 6) : (x == 3 || x == 4 || x == 7 || x == 8);
            if (stripe) {
                c.set(x, y, MARKING);
            }
        }
    }
    // Headlights and rear lights.
    const Color lamp{255, 214, 90};
    c.set(28, 8, lamp);
    c.set(28, 22, lamp);
    c.set(2, 7, Color{200, 40, 30});
    c.set(2, 23, Color{200, 40, 30});
    // Exhausts.
    c.set(2, 11, ramp(METAL, 0.08));
    c.set(2, 19, ramp(METAL, 0.08));
    // Stowed tow cable along the left fender.
    for (int x = 11; x <= 21; ++x) {
        c.set(x, 6, ramp(METAL, (x % 2) ? 0.45 : 0.3));
    }
    return c;
}

Canvas gun(const Team& team) {
    constexpr int W = 27, H = 9;
    Canvas c(W, H);
    // Barrel from the mantlet to the muzzle, 20 pixels from the pivot (6, 4).
    for (int x = 12; x <= 26; ++x) {
        for (int y = 3; y <= 5; ++y) {
            double t = y == 3 ? 0.62 : (y == 4 ? 0.42 : 0.2);
            c.set(x, y, ramp(METAL, t));
        }
    }
    // Muzzle brake.
    for (int x = 23; x <= 26; ++x) {
        for (int y = 2; y <= 6; ++y) {
            if (x == 24 && (y == 2 || y == 6)) {
                continue;
            }
            double t = 0.5 - 0.08 * (y - 2);
            if (x == 26) {
                t -= 0.1;
            }
            c.set(x, y, ramp(METAL, t));
        }
    }
    c.set(25, 4, ramp(METAL, 0.05)); // the bore
    // Turret: a low dome around the pivot.
    Mask turret(W, H);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < 16; ++x) {
            const double dx = (x + 0.5 - 8.0) / 8.0, dy = (y + 0.5 - 4.5) / 4.6;
            if (std::pow(std::fabs(dx), 2.4) + std::pow(std::fabs(dy), 2.4) < 1.0) {
                turret.put(x, y, true);
            }
        }
    }
    std::vector<double> d = distanceInside(turret, true);
    std::vector<double> height(d.size());
    for (std::size_t i = 0; i < d.size(); ++i) {
        height[i] = 1.8 * std::sqrt(std::min(d[i], 3.0));
    }
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (!turret.get(x, y)) {
                continue;
            }
            double t = 0.42 + 0.5 * lightAt(height, W, H, x, y, 1.0);
            // A dark rim sets the turret off against the hull.
            if (!turret.get(x + 1, y) || !turret.get(x, y + 1)) {
                t -= 0.24;
            } else if (!turret.get(x - 1, y) || !turret.get(x, y - 1)) {
                t -= 0.1;
            }
            c.set(x, y, ramp(team.paint, t));
        }
    }
    // Commander's hatch and the gun mantlet.
    c.set(4, 2, ramp(team.paint, 0.2));
    c.set(5, 2, ramp(team.paint, 0.25));
    c.set(4, 3, ramp(team.paint, 0.25));
    c.set(5, 3, ramp(team.paint, 0.75));
    for (int y = 2; y <= 6; ++y) {
        c.set(15, y, ramp(team.paint, 0.22 + 0.04 * (6 - y)));
    }
    return c;
}

Canvas shot() {
    const std::vector<Color> fire = {
        {120, 20, 6}, {220, 80, 10}, {255, 180, 40}, {255, 240, 150}, {255, 255, 240}};
    Canvas c(12, 7);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 12; ++x) {
            const double dy = y - 3.0;
            // Glowing head around the pivot (7, 3).
            const double hx = (x - 8.0) / 2.6, hy = dy / 1.9;
            const double head = 1.0 - (hx * hx + hy * hy);
            // Tracer tail fading to the left.
            const double tail = (x <= 8) ? (x / 8.0) * (1.0 - std::fabs(dy) / (0.6 + x * 0.12)) : 0;
            const double v = std::max(head, tail * 0.85);
            if (v > 0.08) {
                c.set(x, y, ramp(fire, std::min(1.0, v * 1.1 + 0.05)));
            }
        }
    }
    return c;
}

Canvas muzzle() {
    const std::vector<Color> fire = {
        {178, 40, 6}, {238, 108, 12}, {255, 186, 40}, {255, 238, 140}, {255, 255, 236}};
    constexpr int W = 16, H = 11;
    Canvas c(W, H);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const double dy = y - 5.0;
            const double spread = 1.2 + 0.34 * x;
            const double along = 1.0 - x / 16.0;
            const double tongue = 0.25 * std::sin(x * 1.1 + std::fabs(dy) * 2.3);
            double v = along * (1.0 - std::fabs(dy) / spread) + tongue * along;
            // Side jets out of the muzzle brake.
            const double side = 1.0 - std::hypot(x - 2.0, (std::fabs(dy) - 3.6) * 0.9) / 2.6;
            v = std::max(v, side * 0.8);
            if (v > 0.18) {
                c.set(x, y, ramp(fire, std::min(1.0, v * 1.25)));
            }
        }
    }
    return c;
}

Canvas trackPrint() {
    // Two cleat marks across the direction of travel.
    Canvas c(4, 5);
    for (int y = 0; y < 5; ++y) {
        c.set(0, y, Color{104, 50, 14});
        c.set(2, y, Color{116, 56, 16});
    }
    c.erase(2, 0);
    c.erase(2, 4);
    return c;
}

} // namespace

std::vector<Color> tankPaint(bool red, bool colourSafe) {
    if (colourSafe)
        return paintAround(red ? RED_SAFE_MID : GREEN_SAFE_MID);
    return paintAround(red ? RED_MID : GREEN_MID);
}

Canvas greenTankFromAbove() {
    // The hull's pivot (15, 15) under the turret's pivot (6, 4), as the game
    // draws a tank with both facing right.
    const Canvas body = hull(GREEN);
    const Canvas turret = gun(GREEN);
    Canvas c(36, 31);
    for (int y = 0; y < body.height(); ++y)
        for (int x = 0; x < body.width(); ++x)
            if (body.opaque(x, y))
                c.set(x, y, body.color(x, y));
    for (int y = 0; y < turret.height(); ++y)
        for (int x = 0; x < turret.width(); ++x)
            if (turret.opaque(x, y))
                c.set(x + 9, y + 11, turret.color(x, y));
    return c;
}

void addVehicleImages(std::vector<NamedImage>& out) {
    out.push_back({"GTANKB.PCX", hull(GREEN).toIndexed()});
    out.push_back({"GTANKG.PCX", gun(GREEN).toIndexed()});
    out.push_back({"RTANKB.PCX", hull(RED).toIndexed()});
    out.push_back({"RTANKG.PCX", gun(RED).toIndexed()});
    out.push_back({"GSAFEB.PCX", hull(GREEN_SAFE).toIndexed()});
    out.push_back({"GSAFEG.PCX", gun(GREEN_SAFE).toIndexed()});
    out.push_back({"RSAFEB.PCX", hull(RED_SAFE).toIndexed()});
    out.push_back({"RSAFEG.PCX", gun(RED_SAFE).toIndexed()});
    out.push_back({"SHOT.PCX", shot().toIndexed()});
    out.push_back({"MUZZLE.PCX", muzzle().toIndexed()});
    out.push_back({"TANKTRACK.PCX", trackPrint().toIndexed()});
}
