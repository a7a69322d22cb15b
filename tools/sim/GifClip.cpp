#include "GifClip.h"

#include "core/Files.h"

#include <allegro.h>
#include <gif_lib.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {
// Stands for "same as the frame before". The palette is held to 255 colours, indices 0 to 254, so
// no real colour gets this index.
constexpr int TRANSPARENT_INDEX = 255;

// Packs a pixel as 0xRRGGBB. getr32 and its siblings unpack 32-bit pixels, so the bitmap must have
// that depth.
std::uint32_t pixelAt(BITMAP* b, int x, int y) {
    const int c = getpixel(b, x, y);
    return static_cast<std::uint32_t>((getr32(c) << 16) | (getg32(c) << 8) | getb32(c));
}
} // namespace

// A frame's delay in hundredths of a second, GIF's unit. Each delay is the difference of two
// rounded-down frame times, so rounding does not add up: at 30 fps the delays run 3, 3, 4, and any
// fps frames in a row last 100. Without a usable rate it gives 10.
int gifDelay(int frame, int fps) {
    if (fps <= 0)
        return 10;
    const int i = frame % fps;
    return (i + 1) * 100 / fps - i * 100 / fps;
}

GifClip::~GifClip() {
    // A clip never closed is unfinished: it is not left behind.
    discard();
}

void GifClip::discard() {
    if (!gif_)
        return;
    int error = 0;
    EGifCloseFile(gif_, &error);
    gif_ = nullptr;
    std::fclose(file_);
    file_ = nullptr;
    ::unlink(path_.c_str());
}

int GifClip::write(GifFileType* gif, const unsigned char* data, int count) {
    GifClip* clip = static_cast<GifClip*>(gif->UserData);
    const std::size_t written = std::fwrite(data, 1, static_cast<std::size_t>(count), clip->file_);
    clip->bytes_ += written;
    return static_cast<int>(written);
}

bool GifClip::full(std::string* why) const {
    std::string what;
    if (frames_ >= limits_.frames)
        what = "the clip holds " + std::to_string(frames_) + " frames, the most a clip takes";
    else if (bytes_ >= limits_.bytes)
        what = "the clip holds " +
               (limits_.bytes % (1u << 20) == 0 ? std::to_string(limits_.bytes >> 20) + " MB"
                                                : std::to_string(limits_.bytes) + " bytes") +
               ", the most a clip takes";
    else
        return false;
    if (why)
        *why = what;
    return true;
}

// Always returns false, so a caller can report and return in one statement. why may be null.
bool GifClip::fail(std::string* why, const std::string& what) {
    if (why)
        *why = what;
    return false;
}

bool GifClip::open(const std::string& path, int width, int height, int shrink, std::string* why,
                   const ClipLimits& limits) {
    // Opened the game's safe way: a regular file only, never a pipe.
    std::string reason;
    file_ = openRegularFile(path.c_str(), FileMode::Write, &reason);
    path_ = path;
    if (!file_)
        return fail(why, "cannot create " + path + ": " + reason);
    int error = 0;
    bytes_ = 0;
    gif_ = EGifOpen(this, write, &error);
    if (!gif_) {
        std::fclose(file_);
        file_ = nullptr;
        return fail(why, "cannot create " + path + ": " + GifErrorString(error));
    }
    limits_ = limits;
    EGifSetGifVersion(gif_, true);
    width_ = width;
    height_ = height;
    shrink_ = shrink < 2 ? 1 : 2;
    frames_ = 0;
    current_.assign(static_cast<std::size_t>(width) * height, 0);
    previous_ = current_;
    rgb_.assign(current_.size(), 0);
    return true;
}

// The palette entry nearest to a colour. Each answer is kept in nearest_, so the search runs once
// per distinct colour; this relies on the palette staying as it is after the first frame.
std::uint8_t GifClip::indexOf(std::uint32_t rgb) {
    auto found = nearest_.find(rgb);
    if (found != nearest_.end())
        return found->second;
    const int r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    std::uint8_t best = 0;
    long bestDistance = -1;
    for (std::size_t i = 0; i < palette_.size(); ++i) {
        const int dr = r - static_cast<int>(palette_[i] >> 16);
        const int dg = g - static_cast<int>((palette_[i] >> 8) & 0xFF);
        const int db = b - static_cast<int>(palette_[i] & 0xFF);
        // Squared distance with green weighted most and blue least. With only black and white in
        // the palette, grey 128 is 147456 from black and 145161 from white, so it turns white. On
        // a tie the lower index stays.
        const long d = 3L * dr * dr + 4L * dg * dg + 2L * db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = static_cast<std::uint8_t>(i);
        }
    }
    nearest_.emplace(rgb, best);
    return best;
}

// delay is in hundredths of a second, as gifDelay returns it.
bool GifClip::add(BITMAP* frame, int delay, std::string* why) {
    if (!gif_)
        return fail(why, "the clip is not open");
    // The frame's colours, scaled down by averaging when asked.
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            std::uint32_t rgb;
            if (shrink_ == 1) {
                rgb = pixelAt(frame, x, y);
            } else {
                unsigned r = 0, g = 0, b = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const std::uint32_t p = pixelAt(frame, 2 * x + dx, 2 * y + dy);
                        r += p >> 16;
                        g += (p >> 8) & 0xFF;
                        b += p & 0xFF;
                    }
                // Each sum is at most 4 * 255, so a quarter of it fits a byte again. The division
                // rounds down: 255, 255, 0, 0 gives 127.
                rgb = ((r / 4) << 16) | ((g / 4) << 8) | (b / 4);
            }
            rgb_[static_cast<std::size_t>(y) * width_ + x] = rgb;
        }
    }

    if (frames_ == 0) {
        // The palette: the first frame's own colours when they fit, else a
        // median cut of them.
        std::unordered_map<std::uint32_t, int> seen;
        for (std::uint32_t c : rgb_) {
            // At 256 distinct colours it is settled that they do not fit, so the rest need not be
            // counted.
            if (seen.size() > 255)
                break;
            seen.emplace(c, 0);
        }
        GifColorType colours[256] = {};
        int count = 0;
        if (seen.size() <= 255) {
            for (const auto& entry : seen) {
                colours[count].Red = static_cast<GifByteType>(entry.first >> 16);
                colours[count].Green = static_cast<GifByteType>((entry.first >> 8) & 0xFF);
                colours[count].Blue = static_cast<GifByteType>(entry.first & 0xFF);
                ++count;
            }
        } else {
            std::vector<GifByteType> r(rgb_.size()), g(rgb_.size()), b(rgb_.size()),
                out(rgb_.size());
            for (std::size_t i = 0; i < rgb_.size(); ++i) {
                r[i] = static_cast<GifByteType>(rgb_[i] >> 16);
                g[i] = static_cast<GifByteType>((rgb_[i] >> 8) & 0xFF);
                b[i] = static_cast<GifByteType>(rgb_[i] & 0xFF);
            }
            // Asks for 255 colours rather than 256, to keep the last index free for transparency.
            count = 255;
            if (GifQuantizeBuffer(width_, height_, &count, r.data(), g.data(), b.data(), out.data(),
                                  colours) != GIF_OK)
                return fail(why, "cannot make the clip's colours");
            if (count > 255)
                count = 255;
        }
        for (int i = 0; i < count; ++i)
            palette_.push_back(static_cast<std::uint32_t>(
                (colours[i].Red << 16) | (colours[i].Green << 8) | colours[i].Blue));
        // giflib wants a power of two as the map's size, so all 256 entries go in. palette_ holds
        // only the count real ones, which keeps indexOf away from the filler.
        GifColorType full[256] = {};
        std::memcpy(full, colours, sizeof full);
        ColorMapObject* map = GifMakeMapObject(256, full);
        if (!map)
            return fail(why, "not enough memory for the clip's colours");
        // giflib makes its own copy of the map, so ours is freed right away, whether the call
        // worked or not.
        const int ok = EGifPutScreenDesc(gif_, width_, height_, 8, 0, map);
        GifFreeMapObject(map);
        if (ok != GIF_OK)
            return fail(why, std::string("cannot write the clip: ") + GifErrorString(gif_->Error));
        // Loop for ever.
        const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        const GifByteType loop[] = {1, 0, 0};
        // Has to come after the screen description and before the first image, which is why it is
        // written only here.
        if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
            EGifPutExtensionBlock(gif_, sizeof netscape, netscape) != GIF_OK ||
            EGifPutExtensionBlock(gif_, sizeof loop, loop) != GIF_OK ||
            EGifPutExtensionTrailer(gif_) != GIF_OK)
            return fail(why, std::string("cannot write the clip: ") + GifErrorString(gif_->Error));
    }

    for (std::size_t i = 0; i < rgb_.size(); ++i)
        current_[i] = indexOf(rgb_[i]);

    // The rectangle that changed (all of the first frame; one pixel when
    // nothing changed, so every frame keeps its time).
    int left = 0, top = 0, right = width_ - 1, bottom = height_ - 1;
    if (frames_ > 0) {
        left = width_;
        top = height_;
        right = -1;
        bottom = -1;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * width_ + x;
                // Compares indices, not colours: a shade that changes but maps to the same entry
                // counts as unchanged. Changes at (3, 5) and (7, 6) give left 3, right 7, top 5,
                // bottom 6, a 5 by 2 image.
                if (current_[i] != previous_[i]) {
                    left = x < left ? x : left;
                    right = x > right ? x : right;
                    top = y < top ? y : top;
                    bottom = y > bottom ? y : bottom;
                }
            }
        if (right < 0)
            left = right = top = bottom = 0;
    }

    GraphicsControlBlock control;
    // The old picture stays on screen under the new one. The transparent pixels and the partial
    // rectangle both depend on this.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = frames_ > 0 ? TRANSPARENT_INDEX : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    const int w = right - left + 1;
    const int h = bottom - top + 1;
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK ||
        EGifPutImageDesc(gif_, left, top, w, h, false, nullptr) != GIF_OK)
        return fail(why, std::string("cannot write the clip: ") + GifErrorString(gif_->Error));
    std::vector<GifPixelType> line(static_cast<std::size_t>(w));
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width_ + x;
            // Unchanged pixels inside the rectangle become transparent, which makes long equal
            // runs that compress well.
            line[x - left] =
                frames_ > 0 && current_[i] == previous_[i] ? TRANSPARENT_INDEX : current_[i];
        }
        if (EGifPutLine(gif_, line.data(), w) != GIF_OK)
            return fail(why, std::string("cannot write the clip: ") + GifErrorString(gif_->Error));
    }
    // The frame just written becomes the one to compare with. The old buffer can be reused as it
    // is, because the next add overwrites every entry.
    previous_.swap(current_);
    ++frames_;
    return true;
}

bool GifClip::close(std::string* why) {
    if (!gif_)
        return fail(why, "the clip is not open");
    int error = 0;
    const int ok = EGifCloseFile(gif_, &error);
    gif_ = nullptr;
    const bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (ok == GIF_OK && written && closed)
        return true;
    // An unfinished clip is not left behind.
    const std::string reason = ok != GIF_OK ? GifErrorString(error) : std::strerror(errno);
    ::unlink(path_.c_str());
    return fail(why, "cannot finish the clip " + path_ + ": " + reason);
}
