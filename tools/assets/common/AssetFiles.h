#pragma once
// Writers for the game's data formats (256-colour PCX images and mono PCM
// WAV samples) and the deterministic random source of the asset tools.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

using Palette = std::array<Rgb, 256>;

// An 8-bit paletted image: one palette index per pixel, row-major.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    IndexedImage() = default;
    IndexedImage(int w, int h) : width(w), height(h), pixels(std::size_t(w) * h, 0) {}
    std::uint8_t& at(int x, int y) { return pixels[std::size_t(y) * width + x]; }
    std::uint8_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// Encodes a version 5, 8 bits per pixel, one plane PCX file with run-length
// coding and the 256-colour palette after the 0x0C marker.
std::vector<std::uint8_t> encodePcx(const IndexedImage& image, const Palette& palette);

// Encodes a RIFF WAVE file: PCM, 16-bit signed samples, one channel or two
// (interleaved, left first).
std::vector<std::uint8_t> encodeWav(const std::vector<std::int16_t>& samples, int sampleRate,
                                    int channels = 1);

// Encodes a PNG file: 8-bit RGBA, no interlace, the image data in stored
// (uncompressed) deflate blocks. rgba holds width * height * 4 bytes.
std::vector<std::uint8_t> encodePng(int width, int height, const std::vector<std::uint8_t>& rgba);

// Writes the bytes to the file; false when it cannot be written.
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Creates the folder (and its parents) when it does not exist.
bool makeFolder(const std::string& path);

// A small, fully deterministic generator (SplitMix64), independent of the
// game's own random source and of the C library.
class AssetRandom {
  public:
    explicit AssetRandom(std::uint64_t seed) : state(seed) {}
    std::uint64_t next();
    // Uniform in [0, 1).
    double unit();
    // Uniform in [lo, hi).
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
    // Uniform integer in [0, n).
    int below(int n) { return int(next() % std::uint64_t(n)); }

  private:
    std::uint64_t state;
};

// A hash of integer coordinates to [0, 1), the base of the value noise.
double hashUnit(std::int64_t x, std::int64_t y, std::uint32_t seed);
// Smooth value noise in [0, 1).
double valueNoise(double x, double y, std::uint32_t seed);
// Sum of octaves of value noise, normalised to [0, 1).
double fractalNoise(double x, double y, std::uint32_t seed, int octaves);
