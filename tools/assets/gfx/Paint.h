#pragma once
// Painting in true colour with a hard transparency mask, then mapping the
// result onto the game's one shared 256-colour palette.
#include "../common/AssetFiles.h"

#include <functional>
#include <string>
#include <vector>

struct Color {
    double r = 0;
    double g = 0;
    double b = 0;
};

Color mix(Color a, Color b, double t);

// The tanks' paint: a ramp from dark to light around each tank's middle
// colour, in the standard colours or the colour-safe ones (see Vehicles.cpp).
std::vector<Color> tankPaint(bool red, bool colourSafe);
Color scaled(Color c, double f);
// Piecewise-linear colour ramp through evenly spaced stops, t in [0, 1].
Color ramp(const std::vector<Color>& stops, double t);
double clamp01(double v);

// The shared palette. Index 0 is the transparent colour and is also the
// ground colour the game shows in 8-bit mode: (162, 81, 24).
const Palette& gamePalette();
// The palette index nearest to a colour, never 0.
std::uint8_t nearestIndex(Color c);

class Canvas {
  public:
    Canvas(int w, int h) : w_(w), h_(h), color_(std::size_t(w) * h), opaque_(std::size_t(w) * h) {}
    int width() const { return w_; }
    int height() const { return h_; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
    bool opaque(int x, int y) const { return inside(x, y) && opaque_[index(x, y)]; }
    Color color(int x, int y) const { return color_[index(x, y)]; }
    void set(int x, int y, Color c) {
        if (inside(x, y)) {
            color_[index(x, y)] = c;
            opaque_[index(x, y)] = true;
        }
    }
    void erase(int x, int y) {
        if (inside(x, y)) {
            opaque_[index(x, y)] = false;
        }
    }
    // Calls paint(x, y) for every pixel; a painter returns false to leave it.
    void paint(const std::function<bool(int, int, Color&)>& painter);
    IndexedImage toIndexed() const;

  private:
    std::size_t index(int x, int y) const { return std::size_t(y) * w_ + x; }
    int w_;
    int h_;
    std::vector<Color> color_;
    std::vector<bool> opaque_;
};

// A boolean mask of the same layout as a canvas.
struct Mask {
    int w = 0;
    int h = 0;
    std::vector<unsigned char> on;
    Mask(int width, int height) : w(width), h(height), on(std::size_t(width) * height, 0) {}
    bool get(int x, int y) const {
        return x >= 0 && y >= 0 && x < w && y < h && on[std::size_t(y) * w + x];
    }
    void put(int x, int y, bool v) {
        if (x >= 0 && y >= 0 && x < w && y < h) {
            on[std::size_t(y) * w + x] = v ? 1 : 0;
        }
    }
    int count() const;
};

// Euclidean distance from every pixel of the mask to the nearest pixel
// outside it (0 outside the mask). Pixels beyond the border count as outside
// only when borderIsOutside is set.
std::vector<double> distanceInside(const Mask& m, bool borderIsOutside);

// Lambert shading of a height field with the light from the upper left.
double lightAt(const std::vector<double>& height, int w, int h, int x, int y, double steepness);

// All images of the game, by file name.
struct NamedImage {
    std::string name;
    IndexedImage image;
};

void addRockImages(std::vector<NamedImage>& out);
void addVehicleImages(std::vector<NamedImage>& out);
// The green tank as the game shows it, hull and turret facing right (36 x 31).
Canvas greenTankFromAbove();
void addEffectImages(std::vector<NamedImage>& out);
void addPanelImages(std::vector<NamedImage>& out);
