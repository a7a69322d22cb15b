#pragma once
// An animated GIF made of match frames, through giflib: one 255-colour
// palette for the whole clip (median cut over the first frame; later colours
// take the nearest entry), each later frame stored as the rectangle that
// changed, its unchanged pixels transparent, so a clip stays small.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <cstdio>

struct BITMAP;
struct GifFileType;

// The most a clip holds: ten minutes of the match at 15 frames a second, and
// 64 MB (no frame is begun once the clip holds as much).
struct ClipLimits {
    int frames = 9000;
    std::uint64_t bytes = 64u << 20;
};

class GifClip {
  public:
    GifClip() = default;
    ~GifClip();
    GifClip(const GifClip&) = delete;
    GifClip& operator=(const GifClip&) = delete;

    // Starts the file for frames of width x height pixels taken from
    // bitmaps scaled by 1/shrink (1 or 2: 2x2 blocks averaged), at most as
    // much as `limits` allow.
    bool open(const std::string& path, int width, int height, int shrink, std::string* why,
              const ClipLimits& limits = ClipLimits());
    // Adds the bitmap (32-bit, at least width*shrink x height*shrink) shown
    // for delay hundredths of a second.
    bool add(BITMAP* frame, int delay, std::string* why);
    // Finishes the file.
    bool close(std::string* why);
    // Closes an open clip and removes its file (an unfinished clip, or one of
    // a run that failed, is not left behind); nothing when not open.
    void discard();

    int frames() const { return frames_; }
    // The bytes written so far.
    std::uint64_t bytes() const { return bytes_; }
    // True when the clip holds what its limits allow: no frame more is
    // added, and `why` says which limit it reached.
    bool full(std::string* why) const;

  private:
    static int write(GifFileType* gif, const unsigned char* data, int count);
    bool fail(std::string* why, const std::string& what);
    std::uint8_t indexOf(std::uint32_t rgb);

    GifFileType* gif_ = nullptr;
    std::FILE* file_ = nullptr;
    std::string path_;
    ClipLimits limits_;
    std::uint64_t bytes_ = 0;
    int width_ = 0;
    int height_ = 0;
    int shrink_ = 1;
    int frames_ = 0;
    std::vector<std::uint32_t> palette_; // 0xRRGGBB, at most 255 entries
    std::unordered_map<std::uint32_t, std::uint8_t> nearest_;
    std::vector<std::uint8_t> previous_;
    std::vector<std::uint8_t> current_;
    std::vector<std::uint32_t> rgb_;
};

// GIF delays are whole hundredths: the delay of frame i for `fps` frames per
// second, spread so that every second adds up to 100 (15 fps: 7, 7, 6, ...).
int gifDelay(int frame, int fps);
