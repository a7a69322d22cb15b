#pragma once
// An animated GIF made of match frames, through giflib: one 255-colour
// palette for the whole clip (median cut over the first frame; later colours
// take the nearest entry), each later frame stored as the rectangle that
// changed, its unchanged pixels transparent, so a clip stays small.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct BITMAP;
struct GifFileType;

class GifClip {
  public:
    GifClip() = default;
    ~GifClip();
    GifClip(const GifClip&) = delete;
    GifClip& operator=(const GifClip&) = delete;

    // Starts the file for frames of width x height pixels taken from
    // bitmaps scaled by 1/shrink (1 or 2: 2x2 blocks averaged).
    bool open(const std::string& path, int width, int height, int shrink, std::string* why);
    // Adds the bitmap (32-bit, at least width*shrink x height*shrink) shown
    // for delay hundredths of a second.
    bool add(BITMAP* frame, int delay, std::string* why);
    // Finishes the file.
    bool close(std::string* why);
    // Closes an open clip and removes its file (an unfinished clip, or one of
    // a run that failed, is not left behind); nothing when not open.
    void discard();

    int frames() const { return frames_; }

  private:
    bool fail(std::string* why, const std::string& what);
    std::uint8_t indexOf(std::uint32_t rgb);

    GifFileType* gif_ = nullptr;
    std::string path_;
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
