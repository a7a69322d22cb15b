// Checks on the generated game data in the game folder: the images have the
// sizes, pivots and palette the drawing code relies on, the rock crumbles
// level by level, the sounds load and the loops join without a click, every
// arena loads with both start cells and is fair, and the manual fits the
// viewer and documents every tuning key with its real default.
#include "arena/Arena.h"
#include "config/Constants.h"
#include "core/ResourceIds.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Loads the shipped images, sounds, music, arenas and manual from the game folder and holds their
// contents against numbers that are fixed in drawing and play. Image tests go through image(),
// which loads a picture once and keeps it as palette indices plus the raw palette bytes of its
// file. Sound tests use loadSound(), which turns samples into numbers from -1 to 1 for meanStep()
// and rms() to measure. Both loaders call startAllegro() first, while arenas are read by the Arena
// class itself and the manual as plain bytes and words. A loader that fails records the failure
// and returns an empty result, so tests assert on size before they index.
const std::string GAME = FERROVOX_GAME_DIR;

// Runs the set-up once per process, without a display. It returns void because ASSERT_EQ needs
// that; a failed install leaves this function early with the flag still false, so the next caller
// tries again.
void startAllegro() {
    static bool started = false;
    if (!started) {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        set_color_depth(8);
        // With conversion off a bitmap keeps the depth of its file, so the depth check in
        // loadImage sees the file's own format and getpixel returns palette indices.
        set_color_conversion(COLORCONV_NONE);
        started = true;
    }
}

// Gives an empty vector when the file cannot be opened, so callers check the size before indexing.
// Binary mode keeps line ends and control bytes as they are stored.
std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// One decoded image: palette indices and the palette (0..255 per component).
struct Image {
    int w = 0;
    int h = 0;
    // Stored row by row from the top, w entries to a row. Index 0 means see-through.
    std::vector<int> pixels;
    std::vector<unsigned char> palette; // 768 bytes, as stored in the file
    // Has no range check of its own; x and y must lie inside the image. opaque() tests the range
    // first and calls this last.
    int at(int x, int y) const { return pixels[std::size_t(y) * w + x]; }
    // Points outside the image count as see-through, so searches and symmetry checks may step over
    // an edge without a test of their own.
    bool opaque(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && at(x, y) != 0; }
    int opaqueCount() const {
        return int(std::count_if(pixels.begin(), pixels.end(), [](int p) { return p != 0; }));
    }
    // Mean of one colour component (0 red, 1 green, 2 blue) over the opaque pixels. Each palette
    // entry is three bytes, so the green of index 5 is byte 16. An image with no opaque pixel
    // gives 0 instead of dividing by zero.
    double channelMean(int channel) const {
        double sum = 0;
        int n = 0;
        for (int p : pixels) {
            if (p != 0) {
                sum += palette[std::size_t(p) * 3 + std::size_t(channel)];
                ++n;
            }
        }
        return n ? sum / n : 0;
    }
    // Weighted brightness on the palette's 0..255 scale, as the weights add up to 1. The ground
    // colour 162, 81, 24 comes to 48.6 + 47.79 + 2.64, about 99.
    double luminance(int p) const {
        return 0.3 * palette[std::size_t(p) * 3] + 0.59 * palette[std::size_t(p) * 3 + 1] +
               0.11 * palette[std::size_t(p) * 3 + 2];
    }
    double meanLuminance() const {
        double sum = 0;
        int n = 0;
        for (int p : pixels) {
            if (p != 0) {
                sum += luminance(p);
                ++n;
            }
        }
        return n ? sum / n : 0;
    }
};

// Loads an image with the game's own loader and checks the file's format on
// the way: a version 5, 8-bit, single-plane PCX with the 256-colour palette
// after the 0x0C marker at its end.
Image loadImage(const std::string& name) {
    startAllegro();
    const std::string path = GAME + "/gfx/" + name;
    Image img;
    const std::vector<unsigned char> bytes = readBytes(path);
    // 128 bytes of header and 769 of palette block (one marker, 256 colours of three bytes) must
    // leave something over for the picture.
    EXPECT_GT(bytes.size(), 128u + 769u) << path;
    // EXPECT does not stop the function, and ASSERT cannot be used where a value is returned, so
    // this return is what keeps the fixed offsets below inside the buffer.
    if (bytes.size() <= 128 + 769) {
        return img;
    }
    EXPECT_EQ(bytes[0], 10) << path;
    EXPECT_EQ(bytes[1], 5) << path;
    EXPECT_EQ(bytes[3], 8) << path << ": bits per pixel";
    EXPECT_EQ(bytes[65], 1) << path << ": planes";
    EXPECT_EQ(bytes[bytes.size() - 769], 0x0c) << path << ": palette marker";
    // Taken from the file, not from the palette load_pcx fills in: Allegro's palette has
    // components of 0..63, too coarse for the exact colour checks.
    img.palette.assign(bytes.end() - 768, bytes.end());

    PALETTE pal;
    BITMAP* bmp = load_pcx(path.c_str(), pal);
    EXPECT_NE(bmp, nullptr) << path;
    // The image returned here has a palette but no size, which is why tests ask for a width above
    // 0 before they look at pixels.
    if (!bmp) {
        return img;
    }
    EXPECT_EQ(bitmap_color_depth(bmp), 8) << path;
    img.w = bmp->w;
    img.h = bmp->h;
    for (int y = 0; y < bmp->h; ++y) {
        for (int x = 0; x < bmp->w; ++x) {
            // The loop order, rows outside and columns inside, is the order at() counts on.
            img.pixels.push_back(getpixel(bmp, x, y));
        }
    }
    destroy_bitmap(bmp);
    return img;
}

// Loads on first use and hands out the kept copy afterwards. References stay valid when more
// images are added, because a map does not move its entries, so a test may hold several at once. A
// failed load is kept too and its failures are recorded just the first time.
const Image& image(const std::string& name) {
    static std::map<std::string, Image> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        it = cache.emplace(name, loadImage(name)).first;
    }
    return it->second;
}

bool powerOfTwo(int v) {
    // v & (v - 1) clears the lowest set bit, so nothing is left when there was just one: 8 & 7 is
    // 0, but 12 & 11 is 8. Zero would pass that test and is ruled out first.
    return v > 0 && (v & (v - 1)) == 0;
}

TEST(Images, EveryImageLoadsWithTheSharedPalette) {
    const Image& first = image(graphicFileNames[GFX_ARMORBAR]);
    ASSERT_EQ(first.palette.size(), 768u);
    // Index 0 is transparent and, in 8-bit mode, the ground of the screen.
    EXPECT_EQ(first.palette[0], 162);
    EXPECT_EQ(first.palette[1], 81);
    EXPECT_EQ(first.palette[2], 24);
    for (int id = 0; id < GFX_COUNT; ++id) {
        const Image& img = image(graphicFileNames[id]);
        EXPECT_GT(img.w, 0) << graphicFileNames[id];
        // Has to hold before the comparison below, which reads as many bytes from the first
        // palette as this one has.
        ASSERT_EQ(img.palette.size(), first.palette.size()) << graphicFileNames[id];
        // Stops at the first differing byte. Its offset divided by 3 names the colour in the
        // message: byte 7 belongs to colour 2.
        const auto diff =
            std::mismatch(img.palette.begin(), img.palette.end(), first.palette.begin());
        EXPECT_TRUE(diff.first == img.palette.end())
            << graphicFileNames[id] << " has its own palette (colour "
            << (diff.first - img.palette.begin()) / 3 << " differs)";
    }
}

TEST(Images, ScreenColoursAreExactInThePalette) {
    // The game's fixed colours must exist exactly, or 8-bit mode shows them
    // as the nearest palette entry.
    const int colours[][3] = {{255, 255, 255}, {192, 192, 192}, {128, 128, 128}, {64, 64, 64},
                              {0, 0, 0},       {255, 162, 128}, {192, 64, 64},   {115, 29, 115},
                              {128, 255, 148}, {32, 192, 32},   {29, 115, 115},  {255, 255, 0}};
    const Image& img = image(graphicFileNames[GFX_ARMORBAR]);
    ASSERT_EQ(img.palette.size(), 768u);
    for (const auto& c : colours) {
        bool found = false;
        // Starts at 1, since a colour found at index 0 alone would be drawn as a hole.
        for (int i = 1; i < 256; ++i) {
            found = found || (img.palette[std::size_t(i) * 3] == c[0] &&
                              img.palette[std::size_t(i) * 3 + 1] == c[1] &&
                              img.palette[std::size_t(i) * 3 + 2] == c[2]);
        }
        EXPECT_TRUE(found) << c[0] << "," << c[1] << "," << c[2];
    }
}

TEST(Images, SpritesUseIndexZeroAsTransparency) {
    // Everything drawn turned or over the field has see-through corners.
    const GraphicId sprites[] = {GFX_GTANKB, GFX_GTANKG, GFX_RTANKB, GFX_RTANKG, GFX_SHOT,
                                 GFX_MUZZLE, GFX_EXPL0,  GFX_EXPL7,  GFX_ROCK0,  GFX_ROCK1,
                                 GFX_ROCK5,  GFX_LAMP0,  GFX_LAMP1};
    for (GraphicId id : sprites) {
        const Image& img = image(graphicFileNames[id]);
        // An image that failed to load would pass the corner check, because opaque() is false
        // everywhere outside a picture.
        ASSERT_GT(img.w, 0);
        EXPECT_FALSE(img.opaque(0, 0)) << graphicFileNames[id];
        EXPECT_GT(img.opaqueCount(), 0) << graphicFileNames[id];
    }
}

TEST(Images, RockTilesCrumbleLevelByLevel) {
    const int cell = 32 * 32;
    std::vector<int> solid;
    // The rock ids follow one another, so the position in solid is the crumbling level: solid[0]
    // is rubble, solid[5] the whole boulder.
    for (int id = GFX_ROCK0; id <= GFX_ROCK5; ++id) {
        const Image& img = image(graphicFileNames[id]);
        ASSERT_EQ(img.w, 32) << graphicFileNames[id];
        ASSERT_EQ(img.h, 32) << graphicFileNames[id];
        solid.push_back(img.opaqueCount());
    }
    const Image& bedrock = image(graphicFileNames[GFX_ROCKSOLID]);
    ASSERT_EQ(bedrock.w, 32);
    ASSERT_EQ(bedrock.h, 32);

    // The shares are taken of the 1024 pixels in a cell with whole-number division, so 70 percent
    // is 716 pixels.
    EXPECT_GE(solid[5], cell * 70 / 100) << "ROCK5 should nearly fill its cell";
    EXPECT_LT(solid[5], cell) << "ROCK5 should have an irregular edge";
    for (int level = 1; level < 5; ++level) {
        // Each level must cover less than nine tenths of the next one up: if that has 900 opaque
        // pixels, this one may have 809 at most. Rubble is left out of the chain and has bounds of
        // its own below.
        EXPECT_LT(solid[std::size_t(level)] * 10, solid[std::size_t(level) + 1] * 9)
            << "ROCK" << level << " should be visibly smaller than ROCK" << level + 1;
    }
    EXPECT_LE(solid[1], cell * 30 / 100) << "ROCK1 is the last chunk";
    EXPECT_GT(solid[1], 0);
    EXPECT_GE(solid[0], cell * 5 / 100) << "rubble must be there to slow tanks";
    EXPECT_LE(solid[0], cell * 40 / 100) << "rubble is low, scattered stone";
    EXPECT_GE(bedrock.opaqueCount(), cell * 95 / 100) << "bedrock fills its cell";
    // Bedrock is told apart by colour: cold slate against warm stone.
    const Image& boulder = image(graphicFileNames[GFX_ROCK5]);
    // Compares mean blue with mean red over the opaque pixels: bedrock must lean to blue, the
    // boulder must not.
    EXPECT_GT(bedrock.channelMean(2), bedrock.channelMean(0));
    EXPECT_GE(boulder.channelMean(0), boulder.channelMean(2));
}

TEST(Images, TanksFitTheirPivotsAndColours) {
    struct Tank {
        GraphicId hull, gun;
        int dominant, other; // colour channels: the team colour must lead
    };
    const Tank tanks[] = {{GFX_GTANKB, GFX_GTANKG, 1, 0}, {GFX_RTANKB, GFX_RTANKG, 0, 1}};
    for (const Tank& t : tanks) {
        const Image& hull = image(graphicFileNames[t.hull]);
        // Either size keeps pixel 15, 15 at the middle, or right beside it at 30 pixels, so the
        // same pivot serves both.
        EXPECT_TRUE(hull.w == hull.h && (hull.w == 30 || hull.w == 31)) << graphicFileNames[t.hull];
        EXPECT_TRUE(hull.opaque(15, 15)) << "hull pivot";
        EXPECT_GT(hull.opaqueCount(), hull.w * hull.h * 3 / 4) << "a hull fills its square";
        // The lead of 10, on a scale of 255, makes the team colour plain on the hull. The gun
        // further down needs a lead but no margin.
        EXPECT_GT(hull.channelMean(t.dominant), hull.channelMean(t.other) + 10)
            << graphicFileNames[t.hull];

        const Image& gun = image(graphicFileNames[t.gun]);
        EXPECT_TRUE(gun.opaque(6, 4)) << "gun pivot " << graphicFileNames[t.gun];
        // The barrel runs right from the pivot; shots leave 20 pixels out.
        int tip = 6;
        // Walks along row 4 until the first see-through pixel. It ends at the image's edge at the
        // latest, as opaque() is false there.
        while (gun.opaque(tip + 1, 4)) {
            ++tip;
        }
        // Allows two pixels either way around the 20 at which shots leave, so a shot appears at
        // the muzzle. A barrel whose last pixel is in column 26 is exactly 20 long.
        EXPECT_GE(tip - 6, 18) << graphicFileNames[t.gun];
        EXPECT_LE(tip - 6, 22) << graphicFileNames[t.gun];
        EXPECT_GT(gun.channelMean(t.dominant), gun.channelMean(t.other)) << graphicFileNames[t.gun];
    }
    EXPECT_EQ(image("GTANKB.PCX").w, image("RTANKB.PCX").w);
}

// True when the opaque pixels of the image lie symmetric about the row y:
// an image turned around a pivot on that row then stays on its axis.
bool symmetricAboutRow(const Image& img, int y) {
    for (int x = 0; x < img.w; ++x) {
        // Runs until both rows have left the image, so a pixel with no partner inside must be
        // see-through. In a hull 30 pixels high with its pivot on row 15, row 0 is paired with row
        // 30, which does not exist, and so must be empty. Shape alone is compared, not colour.
        for (int d = 1; y - d >= 0 || y + d < img.h; ++d) {
            if (img.opaque(x, y - d) != img.opaque(x, y + d)) {
                return false;
            }
        }
    }
    return true;
}

TEST(Images, SpritesSitOnTheirPivots) {
    struct Pivot {
        GraphicId id;
        int x, y;
        int reachRight; // opaque pixels at least this far right of the pivot
    };
    const Pivot pivots[] = {{GFX_GTANKB, 15, 15, 14}, {GFX_RTANKB, 15, 15, 14},
                            {GFX_GTANKG, 6, 4, 18},   {GFX_RTANKG, 6, 4, 18},
                            {GFX_SHOT, 7, 3, 2},      {GFX_MUZZLE, 0, 5, 10},
                            {GFX_TANKTRACK, 0, 2, 1}};
    for (const Pivot& p : pivots) {
        const Image& img = image(graphicFileNames[p.id]);
        ASSERT_GT(img.w, 0);
        EXPECT_TRUE(img.opaque(p.x, p.y)) << graphicFileNames[p.id];
        EXPECT_TRUE(symmetricAboutRow(img, p.y)) << graphicFileNames[p.id] << " is off its axis";
        int right = -1;
        for (int x = 0; x < img.w; ++x) {
            for (int y = 0; y < img.h; ++y) {
                // Columns are visited from left to right, so the value left at the end is the
                // rightmost column with an opaque pixel, or -1 for an empty image.
                right = img.opaque(x, y) ? x : right;
            }
        }
        // A hull with its pivot at 15 must have a pixel in column 29 or beyond to reach 14, which
        // a 30-pixel hull just can.
        EXPECT_GE(right - p.x, p.reachRight) << graphicFileNames[p.id] << " should point right";
    }
}

TEST(Images, ExplosionsFlareUpAndBurnOut) {
    std::vector<int> fire;
    for (int f = 0; f < 8; ++f) {
        const Image& img = image(graphicFileNames[GFX_EXPL0 + f]);
        ASSERT_GT(img.w, 0);
        EXPECT_EQ(img.w, image("EXPL0.PCX").w) << "frames are drawn centred at the same size";
        EXPECT_LE(img.w, 64);
        int bright = 0;
        for (int p : img.pixels) {
            // The condition counts as 0 or 1, so this adds up the opaque pixels brighter than 150.
            bright += p != 0 && img.luminance(p) > 150;
        }
        fire.push_back(bright);
    }
    // Gives the first of several equal frames, so a plateau is judged by where it begins.
    const auto peak = std::max_element(fire.begin(), fire.end()) - fire.begin();
    EXPECT_GE(peak, 1) << "the fire grows after the first flash";
    EXPECT_LE(peak, 4);
    EXPECT_LT(fire[0], fire[std::size_t(peak)]);
    // Fewer than a quarter of the peak's bright pixels may remain: with 400 at the peak, the last
    // frame may have 99.
    EXPECT_LT(fire[7] * 4, fire[std::size_t(peak)]) << "the last frame is burnt out";
}

TEST(Images, PatternsArePowersOfTwoAndThinOut) {
    const GraphicId patterns[] = {GFX_PATTERN, GFX_PATTERN2, GFX_PATTERN3, GFX_PATTERN4,
                                  GFX_PATTERN5};
    // Starting from full cover forces the first pattern to have at least one hole. After that each
    // share is the limit for the next, so the order of the list matters.
    double previous = 1.0;
    for (GraphicId id : patterns) {
        const Image& img = image(graphicFileNames[id]);
        EXPECT_TRUE(powerOfTwo(img.w) && powerOfTwo(img.h)) << graphicFileNames[id];
        const double share = double(img.opaqueCount()) / (img.w * img.h);
        EXPECT_GT(share, 0.0) << graphicFileNames[id];
        EXPECT_LT(share, previous) << graphicFileNames[id] << " should be sparser";
        previous = share;
    }
    const Image& box = image(graphicFileNames[GFX_PATTERN]);
    const double half = double(box.opaqueCount()) / (box.w * box.h);
    EXPECT_NEAR(half, 0.5, 0.1) << "see-through boxes use a half-covering pattern";
}

TEST(Images, PanelHoldsEverythingDrawnOnIt) {
    const Image& panel = image(graphicFileNames[GFX_STATUS]);
    const Image& heat = image(graphicFileNames[GFX_HEATBAR]);
    const Image& armour = image(graphicFileNames[GFX_ARMORBAR]);
    const Image& clock = image(graphicFileNames[GFX_TIME]);
    ASSERT_GT(panel.w, 0);
    // Left panel: bars at x 72 and 104; right panel (at 800 - width, mirrored):
    // armour at 661 and heat at 693. Bars must not overlap and must lie on
    // the panel on both sides.
    EXPECT_LE(heat.w, 104 - 72);
    EXPECT_LE(armour.w, 693 - 661);
    EXPECT_LE(104 + armour.w, panel.w);
    // The right panel starts at 800 minus its width and must begin no later than the armour bar,
    // so a panel needs at least 139 pixels of width.
    EXPECT_GE(661, 800 - panel.w);
    EXPECT_LE(693 + heat.w, 800);
    EXPECT_LE(35 + heat.h, panel.h);
    EXPECT_LE(35 + armour.h, panel.h);
    EXPECT_GE(heat.h, 50) << "the bars need room to show a change";
    EXPECT_GE(armour.h, 50);
    // The two panels and the clock plate between them do not meet.
    EXPECT_LE(panel.w, 400 - clock.w / 2);
    // The clock text "00:00" is centred at (401, 12).
    EXPECT_GE(clock.w, 48);
    EXPECT_GE(clock.h, 21);
    // The name centred at (76, 9) and the tank picture at (42, 67) with the
    // foe dot 28 pixels out lie on the panel.
    EXPECT_TRUE(panel.opaque(76, 9));
    // Tests 24 points on the circle, 15 degrees apart. They span x from 14 to 70 and y from 39 to
    // 95 on the panel.
    for (int a = 0; a < 360; a += 15) {
        const double r = a * 3.14159265 / 180;
        EXPECT_TRUE(panel.opaque(int(42 + 28 * std::cos(r)), int(67 + 28 * std::sin(r))))
            << "radar at " << a << " degrees";
    }

    const Image& lever0 = image(graphicFileNames[GFX_LEVER0]);
    for (int id = GFX_LEVER0; id <= GFX_LEVER2; ++id) {
        const Image& lever = image(graphicFileNames[id]);
        // Equal sizes let one lever picture replace another in the same place without leaving old
        // pixels behind.
        EXPECT_EQ(lever.w, lever0.w);
        EXPECT_EQ(lever.h, lever0.h);
        EXPECT_LE(32 + lever.w, panel.w);
        EXPECT_LE(114 + lever.h, panel.h);
        // On the right the lever is drawn at 749 and must stay on screen.
        EXPECT_LE(749 + lever.w, 800);
    }
    EXPECT_NE(image("LEVER0.PCX").pixels, image("LEVER1.PCX").pixels);
    EXPECT_NE(image("LEVER1.PCX").pixels, image("LEVER2.PCX").pixels);
    EXPECT_NE(image("LEVER0.PCX").pixels, image("LEVER2.PCX").pixels);

    const Image& dark = image(graphicFileNames[GFX_LAMP0]);
    const Image& lit = image(graphicFileNames[GFX_LAMP1]);
    // The two lamp pictures share one place on the panel, so they must cover the same area.
    EXPECT_EQ(dark.w, lit.w);
    EXPECT_EQ(dark.h, lit.h);
    EXPECT_LE(82 + lit.w, panel.w);
    EXPECT_LE(123 + lit.h, panel.h);
    EXPECT_GT(lit.meanLuminance(), dark.meanLuminance() + 30) << "a lit lamp is brighter";
}

// --- sounds ---------------------------------------------------------------

struct Sound {
    int rate = 0;
    std::vector<double> samples; // -1..1
};

Sound loadSound(const std::string& name) {
    startAllegro();
    Sound s;
    const std::string path = GAME + "/sfx/" + name;
    SAMPLE* sample = load_wav(path.c_str());
    EXPECT_NE(sample, nullptr) << path;
    if (!sample) {
        return s;
    }
    // len counts sample frames, and the loop below reads one value for each, which fits mono data.
    // The stereo music is unpacked separately in its own test.
    EXPECT_EQ(sample->stereo, 0) << path;
    s.rate = sample->freq;
    for (unsigned long i = 0; i < sample->len; ++i) {
        if (sample->bits == 16) {
            // Allegro holds samples unsigned with silence in the middle, at 32768 or 128. Taking
            // that off and dividing by it maps 0 to -1 and the largest value to just under 1.
            s.samples.push_back((static_cast<unsigned short*>(sample->data)[i] - 32768) / 32768.0);
        } else {
            s.samples.push_back((static_cast<unsigned char*>(sample->data)[i] - 128) / 128.0);
        }
    }
    destroy_sample(sample);
    return s;
}

// Mean size of the change from one sample to the next, the measure of what step is normal within a
// sound. Needs at least two samples, since it divides by the number of gaps between them.
double meanStep(const std::vector<double>& v) {
    double sum = 0;
    for (std::size_t i = 1; i < v.size(); ++i) {
        sum += std::fabs(v[i] - v[i - 1]);
    }
    return sum / double(v.size() - 1);
}

// Root mean square, the loudness on the scale where full swing is 1. The sound must not be empty.
double rms(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) {
        sum += x * x;
    }
    return std::sqrt(sum / double(v.size()));
}

TEST(Sounds, EverySoundLoadsAndIsShort) {
    const char* names[] = {"alarm.wav",        "boom.wav",          "c1ready.wav",
                           "c2ready.wav",      "phroooo.wav",       "switch.wav",
                           "trackbase.wav",    "trackdamaged2.wav", "trackdamaged.wav",
                           "tracksrotate.wav", "menumove.wav",      "menuchoose.wav",
                           "menuback.wav"};
    for (const char* name : names) {
        const Sound s = loadSound(name);
        ASSERT_FALSE(s.samples.empty()) << name;
        EXPECT_GE(s.rate, 8000) << name;
        EXPECT_LE(s.rate, 48000) << name;
        // Samples divided by rate is the length in seconds: 22050 samples at 11025 per second are
        // just at the limit.
        EXPECT_LE(double(s.samples.size()) / s.rate, 2.0) << name;
        EXPECT_GT(rms(s.samples), 0.02) << name << " is silent";
    }
    EXPECT_NE(loadSound("c1ready.wav").samples, loadSound("c2ready.wav").samples)
        << "each player has a gun-ready cue of their own";
}

TEST(Sounds, LoopsJoinWithoutAClick) {
    const char* loops[] = {"trackbase.wav", "trackdamaged2.wav", "trackdamaged.wav",
                           "tracksrotate.wav"};
    for (const char* name : loops) {
        const Sound s = loadSound(name);
        ASSERT_GT(s.samples.size(), 100u) << name;
        const double seconds = double(s.samples.size()) / s.rate;
        EXPECT_GE(seconds, 0.25) << name;
        EXPECT_LE(seconds, 1.5) << name;
        // When a loop repeats, the first sample follows directly on the last, so this difference
        // is the step heard at the join.
        const double join = std::fabs(s.samples.front() - s.samples.back());
        // The join may be four times the sound's usual step. The extra 1/256, half a level of
        // 8-bit sound, keeps very smooth loops from failing over rounding: a mean step of 0.01
        // allows about 0.044.
        EXPECT_LE(join, 4 * meanStep(s.samples) + 1.0 / 256) << name << " clicks at its loop point";
    }
}

// The music: a menu theme and two match pieces, each a minute at least
// before it loops, stereo, loud enough to hear and no louder than the level
// the game mixes it at (-6 dBFS), and joining its end to its start with no
// click and no step in level.
TEST(Music, ThreePiecesOfAMinuteThatLoopWithoutAClickOrAStep) {
    for (const char* name : {"menu.wav", "match1.wav", "match2.wav"}) {
        SCOPED_TRACE(name);
        const std::string path = GAME + "/music/" + name;
        SAMPLE* sample = load_wav(path.c_str());
        ASSERT_NE(sample, nullptr) << path;
        EXPECT_NE(sample->stereo, 0); // Allegro marks a stereo sample with -1
        EXPECT_EQ(sample->bits, 16);
        const double rate = sample->freq;
        std::vector<double> channel[2];
        const auto* data = static_cast<const unsigned short*>(sample->data);
        // Stereo data alternates between the channels, so frame i lies at 2i and 2i + 1. Each
        // channel is split off and judged alone, because a click in one could be hidden by the
        // other.
        for (unsigned long i = 0; i < sample->len; ++i)
            for (int c = 0; c < 2; ++c)
                channel[c].push_back((data[2 * i + std::size_t(c)] - 32768) / 32768.0);
        destroy_sample(sample);
        EXPECT_GE(double(channel[0].size()) / rate, 60.0);
        // A quarter of a second in samples, 11025 at a rate of 44100.
        const std::size_t window = static_cast<std::size_t>(rate * 0.25);
        for (const std::vector<double>& v : channel) {
            double peak = 0;
            for (double x : v)
                peak = std::max(peak, std::fabs(x));
            // -6 dB of full scale is 10 to the power of -0.3, about 0.5012.
            EXPECT_LE(peak, 0.501);
            EXPECT_GT(rms(v), 0.03) << "too quiet";
            // The join: a step no larger than the piece's own, and the
            // level of the quarter second before it like the one after.
            EXPECT_LE(std::fabs(v.front() - v.back()), 6 * meanStep(v) + 1.0 / 256);
            const std::vector<double> before(v.end() - long(window), v.end());
            const std::vector<double> after(v.begin(), v.begin() + long(window));
            // Level ratio across the join in decibels. The tiny addition keeps silent ends from
            // dividing by zero or taking the logarithm of zero. A ratio of 2 is 6.02 dB and
            // already fails the limit below, as does one half.
            const double db = 20 * std::log10((rms(after) + 1e-9) / (rms(before) + 1e-9));
            EXPECT_LT(std::fabs(db), 6.0) << "a step of " << db << " dB at the loop";
        }
    }
}

TEST(Sounds, DamagedTracksSoundRougher) {
    // Roughness: how much of the sound is fast change rather than rumble.
    auto roughness = [](const char* name) {
        const Sound s = loadSound(name);
        // Dividing by the loudness takes volume out of the comparison: doubling all samples
        // doubles both figures. An empty sound returns 0 to avoid the division; loadSound has
        // already recorded that failure.
        return s.samples.empty() ? 0.0 : meanStep(s.samples) / rms(s.samples);
    };
    const double base = roughness("trackbase.wav");
    const double worn = roughness("trackdamaged2.wav");
    const double broken = roughness("trackdamaged.wav");
    EXPECT_LT(base, worn);
    EXPECT_LT(worn, broken);
}

// --- arenas ---------------------------------------------------------------

std::vector<std::string> arenaFiles() {
    std::vector<std::string> files;
    // A missing folder makes the iterator throw, which fails the test. Entries come in no fixed
    // order, hence the sort below, which keeps runs alike.
    for (const auto& entry : std::filesystem::directory_iterator(GAME + "/maps")) {
        if (entry.path().extension() == ".txt") {
            files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Arenas, EveryArenaLoadsWithBothStartsAndIsFair) {
    const std::vector<std::string> files = arenaFiles();
    EXPECT_GE(files.size(), 6u);
    std::vector<std::vector<int>> layouts;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        Arena arena;
        ASSERT_TRUE(arena.loadArenaFile(path.c_str()));
        ASSERT_NE(arena.greenStart.row, -1);
        ASSERT_NE(arena.greenStart.column, -1);
        ASSERT_NE(arena.redStart.row, -1);
        ASSERT_NE(arena.redStart.column, -1);

        // Both tanks have room around their start cells.
        for (const Cell start : {arena.greenStart, arena.redStart}) {
            for (int dr = -1; dr <= 1; ++dr) {
                for (int dc = -1; dc <= 1; ++dc) {
                    // The middle of the nine cells is the start itself, so a loaded arena must
                    // show floor there too, with the start kept apart in greenStart or redStart.
                    EXPECT_EQ(arena.tileAt(start.row + dr, start.column + dc), TILE_FLOOR)
                        << "around start " << start.row << "," << start.column;
                }
            }
        }
        // Fair: the arena is its own mirror image left to right, or turned by
        // half a turn, with the start cells swapped.
        auto symmetric = [&](const std::function<Cell(Cell)>& map) {
            for (int r = 0; r < ARENA_ROWS; ++r) {
                for (int c = 0; c < ARENA_COLUMNS; ++c) {
                    const Cell m = map({r, c});
                    if (arena.tileAt(r, c) != arena.tileAt(m.row, m.column)) {
                        return false;
                    }
                }
            }
            const Cell g = map(arena.greenStart);
            return g.row == arena.redStart.row && g.column == arena.redStart.column;
        };
        // Left and right change places while the row stays, so the first column is compared with
        // the last.
        const bool mirror = symmetric([](Cell c) {
            return Cell{c.row, ARENA_COLUMNS - 1 - c.column};
        });
        // Both row and column are reversed, so the top left corner is compared with the bottom
        // right.
        const bool turned = symmetric([](Cell c) {
            return Cell{ARENA_ROWS - 1 - c.row, ARENA_COLUMNS - 1 - c.column};
        });
        EXPECT_TRUE(mirror || turned) << "not fair to both players";

        // Holds the kinds of ground and not the start cells, so two arenas that differ just in
        // their starts count as the same layout.
        std::vector<int> layout;
        for (int r = 0; r < ARENA_ROWS; ++r) {
            for (int c = 0; c < ARENA_COLUMNS; ++c) {
                layout.push_back(arena.tileAt(r, c));
            }
        }
        EXPECT_EQ(std::find(layouts.begin(), layouts.end(), layout), layouts.end())
            << "the same layout twice";
        layouts.push_back(layout);
    }
}

TEST(Arenas, TogetherTheyOfferEveryKindOfGround) {
    // One counter for each tile value from 0 to 7, indexed directly by tileAt(). A new kind beyond
    // 7 needs a larger vector here.
    std::vector<int> kinds(8, 0);
    for (const std::string& path : arenaFiles()) {
        Arena arena;
        ASSERT_TRUE(arena.loadArenaFile(path.c_str()));
        for (int r = 0; r < ARENA_ROWS; ++r) {
            for (int c = 0; c < ARENA_COLUMNS; ++c) {
                ++kinds[std::size_t(arena.tileAt(r, c))];
            }
        }
    }
    for (int k = TILE_FLOOR; k <= TILE_SOLID_ROCK; ++k) {
        EXPECT_GT(kinds[std::size_t(k)], 0) << "tile kind " << k << " appears in no arena";
    }
}

// --- manual ---------------------------------------------------------------

TEST(Manual, FitsTheViewer) {
    const std::vector<unsigned char> bytes = readBytes(GAME + "/readme.txt");
    ASSERT_FALSE(bytes.empty());
    std::size_t length = 0, lines = 0;
    for (unsigned char ch : bytes) {
        if (ch == '\n') {
            ++lines;
            EXPECT_LE(length, 80u) << "line " << lines << " is too long for the viewer";
            length = 0;
            continue;
        }
        // Plain printable ASCII is allowed and nothing else, so tabs and carriage returns fail:
        // the manual must end its lines with a bare newline. The current line is not yet counted,
        // hence the + 1.
        EXPECT_TRUE(ch >= 32 && ch < 127) << "byte " << int(ch) << " on line " << lines + 1;
        ++length;
    }
    // Covers a last line without a newline, which the check inside the loop never reaches.
    EXPECT_LE(length, 80u) << "the last line is too long for the viewer";
    EXPECT_GT(lines, 45u);
}

TEST(Manual, DocumentsEveryTuningKeyWithItsDefault) {
    // Built with no settings applied, so its fields hold the defaults the manual is compared with.
    const Constants d;
    // All values are compared as double, switches and whole numbers included. The list is kept by
    // hand: a new tuning key is checked once it has a row here.
    const std::pair<const char*, double> keys[] = {
        {"preferFullscreen", d.preferFullscreen},
        {"preferredColorDepth", d.preferredColorDepth},
        {"reverseStereo", d.reverseStereo},
        {"logicUpdatesPerSecond", d.logicUpdatesPerSecond},
        {"framesPerSecond", d.framesPerSecond},
        {"logicFramesPerMatch", d.logicFramesPerMatch},
        {"reloadDelay", d.reloadDelay},
        {"maxShots", d.maxShots},
        {"maxParticles", d.maxParticles},
        {"heatGainPerShot", d.heatGainPerShot},
        {"heatGainPerHit", d.heatGainPerHit},
        {"heatFalloff", d.heatFalloff},
        {"damagePerHit", d.damagePerHit},
        {"maxHeat", d.maxHeat},
        {"maxArmor", d.maxArmor},
        {"maxSpeed", d.maxSpeed},
        {"maxSpeedRubble", d.maxSpeedRubble},
        {"acceleration", d.acceleration},
        {"shotSpeed", d.shotSpeed},
        {"gunRotationSpeed", d.gunRotationSpeed},
        {"bodyRotationSpeed", d.bodyRotationSpeed},
    };
    std::ifstream in(GAME + "/readme.txt");
    std::map<std::string, double> documented;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key, equals;
        double value = 0;
        // Matches lines that begin with a key, an equals sign and a number, set apart by spaces.
        // Words after the number are ignored, while "maxHeat=100" without spaces is read as a
        // single word and does not count. If a key appears twice, the later line wins.
        if (words >> key >> equals >> value && equals == "=") {
            documented[key] = value;
        }
    }
    for (const auto& [key, value] : keys) {
        // Comes before the lookup below, which would otherwise add a missing key with the value 0
        // and report a wrong number instead of a missing entry.
        ASSERT_EQ(documented.count(key), 1u) << key << " is not documented as 'key = value'";
        // The tolerance grows with the value: 0.008 for 8000, but never less than a millionth, so
        // defaults below 1 are not held to a finer match.
        EXPECT_NEAR(documented[key], value, 1e-6 * std::max(1.0, std::fabs(value))) << key;
    }
}

} // namespace
