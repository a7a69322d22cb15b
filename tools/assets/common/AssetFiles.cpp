/*
 * Builds PCX, WAV and PNG files as byte vectors in memory, writes bytes and folders to disk, and
 * supplies repeatable random numbers and noise. The encoders append field by field through small
 * helpers, little-endian for PCX and WAV and big-endian for PNG, and their result can be handed to
 * writeFile, which does not create the folder itself. AssetRandom carries its state from call to
 * call, so the order of draws matters. The noise functions keep no state: fractalNoise sums
 * valueNoise, which blends hashUnit values at grid corners, so the same coordinates and seed give
 * the same value in any order.
 */
#include "AssetFiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

namespace {

void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(std::uint8_t(v & 0xff));
    out.push_back(std::uint8_t((v >> 8) & 0xff));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

void putTag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(std::uint8_t(tag[i]));
    }
}

} // namespace

// The image needs a width and height of at least 1, because the header stores the last column and
// row, not the size: 640 wide is written as 639.
std::vector<std::uint8_t> encodePcx(const IndexedImage& image, const Palette& palette) {
    std::vector<std::uint8_t> out;
    const int bytesPerLine = (image.width + 1) & ~1; // scan lines have an even length
    out.push_back(10);                               // manufacturer: ZSoft
    out.push_back(5);                                // version 3.0 with 256-colour palette
    out.push_back(1);                                // run-length encoding
    out.push_back(8);                                // bits per pixel and plane
    put16(out, 0);
    put16(out, 0);
    put16(out, unsigned(image.width - 1));
    put16(out, unsigned(image.height - 1));
    put16(out, 72);
    put16(out, 72);
    for (int i = 0; i < 16; ++i) { // the 16-colour header palette: the first entries
        out.push_back(palette[i].r);
        out.push_back(palette[i].g);
        out.push_back(palette[i].b);
    }
    out.push_back(0); // reserved
    out.push_back(1); // one plane
    put16(out, unsigned(bytesPerLine));
    put16(out, 1); // colour palette
    put16(out, 0);
    put16(out, 0);
    // Pads with zeros to the fixed 128-byte header, after which the pixel data must begin.
    out.resize(128, 0);

    std::vector<std::uint8_t> line(std::size_t(bytesPerLine), 0);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < bytesPerLine; ++x) {
            line[std::size_t(x)] = x < image.width ? image.at(x, y) : 0;
        }
        int x = 0;
        while (x < bytesPerLine) {
            const std::uint8_t v = line[std::size_t(x)];
            int run = 1;
            // A count has only six bits, so a run stops at 63; it also stops at the end of the
            // line. Seventy pixels of value 7 become FF 07 C7 07, that is 63 and then 7.
            while (x + run < bytesPerLine && run < 63 && line[std::size_t(x + run)] == v) {
                ++run;
            }
            // A byte with both top bits set reads as a count, so a single pixel of 0xc0 or more
            // still needs a count of 1 before it: 0xC5 is written C1 C5. Smaller single values
            // stand alone.
            if (run > 1 || v >= 0xc0) {
                out.push_back(std::uint8_t(0xc0 | run));
            }
            out.push_back(v);
            x += run;
        }
    }
    // This marker tells readers that the 256-colour palette follows.
    out.push_back(0x0c);
    for (const Rgb& c : palette) {
        out.push_back(c.r);
        out.push_back(c.g);
        out.push_back(c.b);
    }
    return out;
}

std::vector<std::uint8_t> encodeWav(const std::vector<std::int16_t>& samples, int sampleRate,
                                    int channels) {
    std::vector<std::uint8_t> out;
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    putTag(out, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the format chunk
    // and 8 for the data chunk's header make 36.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, std::uint16_t(channels));
    put32(out, std::uint32_t(sampleRate));
    put32(out, std::uint32_t(sampleRate) * 2 * std::uint32_t(channels));
    put16(out, std::uint16_t(2 * channels));
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    for (std::int16_t s : samples) {
        put16(out, std::uint16_t(s));
    }
    return out;
}

namespace {
// Passing an earlier result as crc continues it over further bytes, since the inversion on entry
// undoes the one on return.
std::uint32_t crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(v >> shift));
}

void putChunk(std::vector<std::uint8_t>& out, const char* tag,
              const std::vector<std::uint8_t>& body) {
    putBigEndian(out, std::uint32_t(body.size()));
    // The checksum covers the tag and the body but not the length before them.
    const std::size_t start = out.size();
    out.insert(out.end(), tag, tag + 4);
    out.insert(out.end(), body.begin(), body.end());
    putBigEndian(out, crc32(out.data() + start, out.size() - start));
}
} // namespace

// The rgba vector must hold at least width * height * 4 bytes, rows from the top without padding.
// Pixels are stored uncompressed, so the output is slightly larger than the raw data.
std::vector<std::uint8_t> encodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> raw; // each row: filter type 0, then the pixels
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const auto row = rgba.begin() + std::ptrdiff_t(y) * width * 4;
        raw.insert(raw.end(), row, row + std::ptrdiff_t(width) * 4);
    }
    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::size_t pos = 0;
    // A stored block holds at most 65535 bytes, so 70000 bytes take blocks of 65535 and 4465, only
    // the last flagged final. Testing at the end gives even empty data its one final block.
    do {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        z.push_back(pos + n == raw.size() ? 1 : 0);
        z.push_back(std::uint8_t(n));
        z.push_back(std::uint8_t(n >> 8));
        // The format requires the length again with its bits inverted.
        z.push_back(std::uint8_t(~n));
        z.push_back(std::uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + std::ptrdiff_t(pos), raw.begin() + std::ptrdiff_t(pos + n));
        pos += n;
    } while (pos < raw.size());
    // Adler-32 over the uncompressed rows, filter bytes included, closes the zlib stream.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian(z, (b << 16) | a);

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    putBigEndian(header, std::uint32_t(width));
    putBigEndian(header, std::uint32_t(height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", z);
    putChunk(out, "IEND", {});
    return out;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first in the test so that it happens even after a short write; it can also
    // fail itself when buffered bytes are flushed.
    return std::fclose(f) == 0 && ok;
}

bool makeFolder(const std::string& path) {
    std::string partial;
    // Runs one step past the end so the last part is made too: "a/b" makes "a", then "a/b". A
    // leading slash leaves partial empty and is skipped, and folders already there are accepted.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
                return false;
            }
        }
        if (i < path.size()) {
            partial += path[i];
        }
    }
    return true;
}

std::uint64_t AssetRandom::next() {
    state += 0x9e3779b97f4a7c15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

double AssetRandom::unit() {
    // The top 53 bits fill a double's precision exactly, so the result is at least 0 and stays
    // below 1.
    return double(next() >> 11) * (1.0 / 9007199254740992.0);
}

double hashUnit(std::int64_t x, std::int64_t y, std::uint32_t seed) {
    std::uint64_t h = std::uint64_t(x) * 0x9e3779b97f4a7c15ull ^
                      std::uint64_t(y) * 0xc2b2ae3d27d4eb4full ^ (std::uint64_t(seed) << 17);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return double(h >> 11) * (1.0 / 9007199254740992.0);
}

double valueNoise(double x, double y, std::uint32_t seed) {
    // Floor, unlike a cast, rounds down for negatives too: -0.25 lies in cell -1 at 0.75, so the
    // noise continues evenly across zero.
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto ix = std::int64_t(fx);
    const auto iy = std::int64_t(fy);
    double tx = x - fx;
    double ty = y - fy;
    // Eases the blend so its slope is zero at the grid lines, hiding creases between cells: 0.25
    // becomes 0.15625, while 0, 0.5 and 1 stay.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const double a = hashUnit(ix, iy, seed);
    const double b = hashUnit(ix + 1, iy, seed);
    const double c = hashUnit(ix, iy + 1, seed);
    const double d = hashUnit(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Each octave doubles the frequency, halves the weight and shifts the seed. Dividing by the total,
// 1.75 for three octaves, keeps the range of valueNoise; octaves must be at least 1, or this
// divides zero by zero.
double fractalNoise(double x, double y, std::uint32_t seed, int octaves) {
    double sum = 0;
    double weight = 1;
    double total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += weight * valueNoise(x, y, seed + std::uint32_t(o) * 101u);
        total += weight;
        weight *= 0.5;
        x *= 2;
        y *= 2;
    }
    return sum / total;
}
