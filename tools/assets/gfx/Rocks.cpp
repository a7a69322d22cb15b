// The rock tiles: one boulder that breaks along its cracks, level by level,
// into a last chunk and then rubble; and the bedrock that never breaks.
#include "Paint.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int TILE = 32;
const double PI = 3.14159265358979323846;

const std::vector<Color> STONE = {
    {40, 34, 31}, {84, 74, 66}, {128, 116, 102}, {170, 158, 140}, {222, 212, 194}};

struct Seed {
    double x;
    double y;
};

// The boulder is split along these pieces; the order is the order in which
// they break away (the last one is the last chunk).
const Seed PIECES[] = {{23, 7}, {26, 21}, {18, 27}, {6, 24}, {8, 8}, {15, 16}};
constexpr int PIECE_COUNT = 6;

bool inBoulder(int x, int y) {
    const double dx = (x + 0.5 - 16.0) / 15.6;
    const double dy = (y + 0.5 - 16.0) / 15.2;
    const double a = std::atan2(dy, dx);
    const double edge =
        1.0 + 0.11 * (fractalNoise(std::cos(a) * 1.7 + 3, std::sin(a) * 1.7 + 3, 7, 3) - 0.5) * 2;
    const double p = 3.0;
    const double v = std::pow(std::pow(std::fabs(dx), p) + std::pow(std::fabs(dy), p), 1.0 / p);
    return v < edge;
}

// The nearest and second-nearest piece of a point, with the cracks wobbling.
void nearestPieces(int x, int y, int& first, int& second, double& gap) {
    const double wx = x + 0.5 + (fractalNoise(x / 5.0, y / 5.0, 21, 2) - 0.5) * 4;
    const double wy = y + 0.5 + (fractalNoise(x / 5.0, y / 5.0, 22, 2) - 0.5) * 4;
    double d1 = 1e9, d2 = 1e9;
    first = second = 0;
    for (int i = 0; i < PIECE_COUNT; ++i) {
        const double d = std::hypot(wx - PIECES[i].x, wy - PIECES[i].y);
        if (d < d1) {
            d2 = d1;
            second = first;
            d1 = d;
            first = i;
        } else if (d < d2) {
            d2 = d;
            second = i;
        }
    }
    gap = d2 - d1;
}

// Shades the pixels of a mask as stone: each separate piece is domed by its
// own distance to the edge, lit from the upper left.
Canvas shadeStone(const Mask& m, const Mask& cracks, std::uint32_t seed, double darkness) {
    std::vector<double> d = distanceInside(m, false);
    std::vector<double> height(d.size());
    for (int y = 0; y < TILE; ++y) {
        for (int x = 0; x < TILE; ++x) {
            const std::size_t i = std::size_t(y) * TILE + x;
            height[i] = m.get(x, y) ? 2.6 * std::sqrt(std::min(d[i], 11.0)) +
                                          1.1 * fractalNoise(x / 3.5, y / 3.5, seed, 3)
                                    : 0;
        }
    }
    Canvas c(TILE, TILE);
    for (int y = 0; y < TILE; ++y) {
        for (int x = 0; x < TILE; ++x) {
            if (!m.get(x, y)) {
                continue;
            }
            double l = lightAt(height, TILE, TILE, x, y, 1.0);
            const double grain = fractalNoise(x / 1.7, y / 1.7, seed + 5, 2) - 0.5;
            double t = -0.12 + 0.98 * l + 0.16 * grain - darkness;
            // A dark rim where the stone meets the ground on its shadow side.
            if (!m.get(x + 1, y + 1) || !m.get(x, y + 1)) {
                t -= 0.28;
            }
            if (cracks.get(x, y)) {
                t = 0.05 + 0.1 * grain;
            }
            // Lichen and dust spots.
            const double spot = fractalNoise(x / 4.0, y / 4.0, seed + 9, 2);
            Color col = ramp(STONE, t);
            if (spot > 0.72) {
                col = mix(col, Color{110, 104, 70}, 0.35);
            }
            c.set(x, y, col);
        }
    }
    return c;
}

// Level 1..5 of the breaking boulder.
Canvas boulder(int level) {
    // Pieces that have broken away: none at level 5, all but the last two at
    // level 1, where those two are still one chunk.
    const int goneByLevel[6] = {0, 4, 3, 2, 1, 0};
    const int gone = goneByLevel[level];
    const double gapWidth = level >= 4 ? 0.0 : (level == 3 ? 1.0 : 1.4);
    const double crackWidth = level == 5 ? 0.7 : 1.1;
    const int erosion = level == 1 ? 1 : 0;
    Mask m(TILE, TILE);
    Mask cracks(TILE, TILE);
    for (int y = 0; y < TILE; ++y) {
        for (int x = 0; x < TILE; ++x) {
            if (!inBoulder(x, y)) {
                continue;
            }
            int piece = 0, neighbour = 0;
            double gap = 0;
            nearestPieces(x, y, piece, neighbour, gap);
            const bool lastChunk = level == 1 && neighbour >= gone;
            if (piece < gone || (gap < gapWidth && !lastChunk)) {
                continue;
            }
            m.put(x, y, true);
            if (gap < crackWidth && !lastChunk) {
                cracks.put(x, y, true);
            }
        }
    }
    // The loose pieces wear off at their edges.
    for (int e = 0; e < erosion; ++e) {
        Mask eroded = m;
        for (int y = 0; y < TILE; ++y) {
            for (int x = 0; x < TILE; ++x) {
                if (!m.get(x, y)) {
                    continue;
                }
                int outside = 0;
                outside +=
                    !m.get(x - 1, y) + !m.get(x + 1, y) + !m.get(x, y - 1) + !m.get(x, y + 1);
                const double wear = hashUnit(x, y, std::uint32_t(40 + level * 3 + e));
                if (outside >= 2 || (outside == 1 && wear < 0.55)) {
                    eroded.put(x, y, false);
                }
            }
        }
        m = eroded;
    }
    // Small chips knocked out of the surface on the lower levels.
    if (level <= 4) {
        AssetRandom rnd(std::uint64_t(100 + level));
        for (int i = 0; i < 6 - level; ++i) {
            const double cx = rnd.range(4, 28), cy = rnd.range(4, 28);
            for (int y = 0; y < TILE; ++y) {
                for (int x = 0; x < TILE; ++x) {
                    if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) < 1.6) {
                        cracks.put(x, y, cracks.get(x, y) || m.get(x, y));
                    }
                }
            }
        }
    }
    return shadeStone(m, cracks, std::uint32_t(30 + level), 0.0);
}

// Low scattered rubble: many small stones on the ground.
Canvas rubble() {
    Canvas c(TILE, TILE);
    AssetRandom rnd(77);
    for (int gy = 0; gy < 6; ++gy) {
        for (int gx = 0; gx < 6; ++gx) {
            const int count = rnd.below(3) == 0 ? 2 : 1;
            for (int k = 0; k < count; ++k) {
                const double cx = gx * 5.33 + rnd.range(0.8, 4.6);
                const double cy = gy * 5.33 + rnd.range(0.8, 4.6);
                const double r = rnd.range(0.7, 1.9);
                const double tint = rnd.range(0, 1);
                Color base = mix(Color{150, 138, 120}, Color{120, 74, 40}, tint * 0.7);
                for (int y = int(cy - r - 1); y <= int(cy + r + 1); ++y) {
                    for (int x = int(cx - r - 1); x <= int(cx + r + 1); ++x) {
                        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                        if (dx * dx + dy * dy > r * r || !c.inside(x, y)) {
                            continue;
                        }
                        const double lit = -(dx + dy) / (r + 0.5);
                        c.set(x, y, scaled(base, 0.78 + 0.42 * lit));
                    }
                }
                // The stone's shadow on the ground, lower right.
                const int sx = int(cx + r * 0.7 + 0.5), sy = int(cy + r * 0.7 + 0.5);
                if (c.inside(sx, sy) && !c.opaque(sx, sy)) {
                    c.set(sx, sy, Color{92, 44, 14});
                }
            }
        }
    }
    return c;
}

// Bedrock: a full block of dark, layered slate with crystal facets.
Canvas bedrock() {
    const std::vector<Color> slate = {
        {18, 20, 28}, {44, 50, 66}, {76, 86, 106}, {116, 128, 150}, {170, 180, 198}};
    AssetRandom rnd(5);
    std::vector<Seed> facets;
    std::vector<double> facetLight;
    for (int i = 0; i < 14; ++i) {
        facets.push_back({rnd.range(0, 32), rnd.range(0, 32)});
        facetLight.push_back(rnd.range(-0.12, 0.12));
    }
    Canvas c(TILE, TILE);
    for (int y = 0; y < TILE; ++y) {
        for (int x = 0; x < TILE; ++x) {
            int best = 0;
            double d1 = 1e9, d2 = 1e9;
            for (int i = 0; i < int(facets.size()); ++i) {
                const double d = std::hypot(x + 0.5 - facets[std::size_t(i)].x,
                                            y + 0.5 - facets[std::size_t(i)].y);
                if (d < d1) {
                    d2 = d1;
                    d1 = d;
                    best = i;
                } else if (d < d2) {
                    d2 = d;
                }
            }
            const double strata = std::sin((x * 0.45 + y) * 0.9) * 0.5 + 0.5;
            double t = 0.42 + facetLight[std::size_t(best)] + 0.08 * strata +
                       0.1 * (fractalNoise(x / 2.5, y / 2.5, 12, 2) - 0.5);
            if (d2 - d1 < 0.8) {
                t -= 0.2; // the seams between the facets
            } else if (d2 - d1 < 1.6) {
                t += 0.08;
            }
            // A bevel along the block's edges.
            if (x == 0 || y == 0) {
                t += 0.22;
            } else if (x == TILE - 1 || y == TILE - 1) {
                t -= 0.3;
            } else if (x == 1 || y == 1) {
                t += 0.08;
            } else if (x == TILE - 2 || y == TILE - 2) {
                t -= 0.12;
            }
            c.set(x, y, ramp(slate, t));
        }
    }
    // A few bright quartz veins.
    for (int i = 0; i < 2; ++i) {
        double x = rnd.range(4, 28), y = rnd.range(4, 28);
        const double a = rnd.range(0, 2 * PI);
        for (int s = 0; s < 9; ++s) {
            c.set(int(x), int(y), Color{190, 200, 214});
            x += std::cos(a + 0.4 * std::sin(s * 1.3));
            y += std::sin(a + 0.4 * std::sin(s * 1.3));
        }
    }
    return c;
}

} // namespace

void addRockImages(std::vector<NamedImage>& out) {
    out.push_back({"ROCK0.PCX", rubble().toIndexed()});
    for (int level = 1; level <= 5; ++level) {
        out.push_back({"ROCK" + std::to_string(level) + ".PCX", boulder(level).toIndexed()});
    }
    out.push_back({"ROCKSOLID.PCX", bedrock().toIndexed()});
}
