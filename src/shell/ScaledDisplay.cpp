#include "shell/ScaledDisplay.h"

#include "config/UserSettings.h"
#include "core/AtomicFile.h"
#include "core/Files.h"

#include <allegro.h>

#include <algorithm>

#include <cstdio>
#include <cstring>

namespace {

// One pixel of 1, 2, 3 or 4 bytes.
template <int N> struct Pixel { std::uint8_t bytes[N]; };

// The nearest picture pixels of the area [x0, x1) x [y0, y1): every screen
// pixel that shows one of them.
template <int N>
void drawScaledAs(BITMAP* picture, BITMAP* target, const Placement& p, int x0, int x1, int y0,
                  int y1, std::vector<std::uint8_t>& row) {
    using P = Pixel<N>;
    row.resize(static_cast<std::size_t>(p.w) * N);
    P* out = reinterpret_cast<P*>(row.data());
    const int firstRow = firstRowShowing(p, y0);
    const int endRow = y1 >= GAME_PICTURE_H ? p.h : firstRowShowing(p, y1);
    const int firstColumn = firstColumnShowing(p, x0);
    const int endColumn = x1 >= GAME_PICTURE_W ? p.w : firstColumnShowing(p, x1);
    if (firstColumn >= endColumn)
        return;
    const int k = p.w / GAME_PICTURE_W;
    const bool whole = k * GAME_PICTURE_W == p.w;
    int built = -1;
    acquire_bitmap(target);
    for (int r = firstRow; r < endRow; ++r) {
        const int source = pictureRowAt(p, r);
        if (source != built) {
            const P* in = reinterpret_cast<const P*>(picture->line[source]);
            // Picture column x fills the columns from firstColumn(x) to
            // firstColumn(x + 1): a whole factor k in a window, 3 or 4 in turn
            // at a full screen's size.
            P* o = out;
            if (whole) {
                for (int x = x0; x < x1; ++x)
                    for (int i = 0; i < k; ++i)
                        *o++ = in[x];
            } else {
                int from = firstColumn;
                for (int x = x0; x < x1; ++x) {
                    const int to = x + 1 >= GAME_PICTURE_W ? p.w : firstColumnShowing(p, x + 1);
                    for (int c = from; c < to; ++c)
                        *o++ = in[x];
                    from = to;
                }
            }
            built = source;
        }
        const uintptr_t line = bmp_write_line(target, p.y + r);
        std::memcpy(reinterpret_cast<void*>(line + static_cast<uintptr_t>(p.x + firstColumn) * N),
                    out, static_cast<std::size_t>(endColumn - firstColumn) * N);
    }
    bmp_unwrite_line(target);
    release_bitmap(target);
}

// 32 bits a pixel: sharp pixels at any factor, every screen pixel that shows
// anything of the area [x0, x1) x [y0, y1). A part of the picture goes
// straight into a memory bitmap's rows; anything else (the screen) takes
// the whole rows the area covers.
void drawSharp(BITMAP* picture, BITMAP* target, const Placement& p, int x0, int x1, int y0, int y1,
               SharpScaler& sharp, std::vector<std::uint32_t*>& targetRows) {
    const auto* rows = reinterpret_cast<const std::uint32_t* const*>(picture->line);
    if ((x0 > 0 || x1 < GAME_PICTURE_W) && is_memory_bitmap(target)) {
        // Screen row r from its column 0, for the rows showing the area (the
        // placement may put the area's corner at the target's: then column 0
        // lies left of the target's rows).
        int first = 0, end = 0;
        sharp.rowsShowing(y0, y1, first, end);
        targetRows.assign(static_cast<std::size_t>(p.h), nullptr);
        for (int r = first; r < end; ++r)
            targetRows[static_cast<std::size_t>(r)] = reinterpret_cast<std::uint32_t*>(
                reinterpret_cast<std::uintptr_t>(target->line[p.y + r]) +
                static_cast<std::uintptr_t>(static_cast<std::intptr_t>(p.x) * 4));
        sharp.scaleArea(rows, x0, x1, y0, y1, targetRows.data());
        return;
    }
    acquire_bitmap(target);
    sharp.scale(rows, y0, y1, [&](int r, const std::uint32_t* pixels) {
        const uintptr_t line = bmp_write_line(target, p.y + r);
        std::memcpy(reinterpret_cast<void*>(line + static_cast<uintptr_t>(p.x) * 4), pixels,
                    static_cast<std::size_t>(p.w) * 4);
    });
    bmp_unwrite_line(target);
    release_bitmap(target);
}

// What the area [x0, x1) x [y0, y1) of the picture shows, at its depth.
void drawScaledArea(BITMAP* picture, BITMAP* target, const Placement& p, int x0, int x1, int y0,
                    int y1, std::vector<std::uint8_t>& row, SharpScaler& sharp) {
    // Scratch kept between calls: no allocation once it has the size.
    static std::vector<std::uint32_t*> targetRows;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, GAME_PICTURE_W);
    y0 = std::max(y0, 0);
    y1 = std::min(y1, GAME_PICTURE_H);
    if (x0 >= x1 || y0 >= y1)
        return;
    switch (bitmap_color_depth(picture)) {
    case 8:
        drawScaledAs<1>(picture, target, p, x0, x1, y0, y1, row);
        break;
    case 15:
    case 16:
        drawScaledAs<2>(picture, target, p, x0, x1, y0, y1, row);
        break;
    case 24:
        drawScaledAs<3>(picture, target, p, x0, x1, y0, y1, row);
        break;
    case 32:
        sharp.plan(GAME_PICTURE_W, GAME_PICTURE_H, p.w, p.h);
        if (sharp.keepsEveryPixel())
            drawSharp(picture, target, p, x0, x1, y0, y1, sharp, targetRows);
        else
            drawScaledAs<4>(picture, target, p, x0, x1, y0, y1, row);
        break;
    default:
        drawScaledAs<4>(picture, target, p, x0, x1, y0, y1, row);
        break;
    }
}

} // namespace

Placement atCorner(const Placement& p) {
    Placement at = p;
    at.x = 0;
    at.y = 0;
    at.screenW = p.w;
    at.screenH = p.h;
    return at;
}

namespace {

// The first and last pixels (of n, N bytes each) where two rows differ, when
// they do: the fixed size lets each comparison be one instruction.
template <int N>
bool rowDiffers(const std::uint8_t* a, const std::uint8_t* b, int n, int& first, int& last) {
    first = 0;
    while (first < n && std::memcmp(a + first * N, b + first * N, N) == 0)
        ++first;
    if (first == n)
        return false;
    last = n - 1;
    while (last - 16 >= first && std::memcmp(a + (last - 15) * N, b + (last - 15) * N, 16 * N) == 0)
        last -= 16;
    while (std::memcmp(a + last * N, b + last * N, N) == 0)
        --last;
    return true;
}

bool rowDiffers(std::size_t size, const std::uint8_t* a, const std::uint8_t* b, int n, int& first,
                int& last) {
    switch (size) {
    case 1:
        return rowDiffers<1>(a, b, n, first, last);
    case 2:
        return rowDiffers<2>(a, b, n, first, last);
    case 3:
        return rowDiffers<3>(a, b, n, first, last);
    default:
        return rowDiffers<4>(a, b, n, first, last);
    }
}

} // namespace

PixelBox changedWithin(BITMAP* now, BITMAP* before, const PixelBox& area) {
    const int x0 = std::max(area.x0, 0), x1 = std::min(area.x1, now->w - 1);
    const int y0 = std::max(area.y0, 0), y1 = std::min(area.y1, now->h - 1);
    PixelBox changed;
    if (x0 > x1 || y0 > y1)
        return changed;
    const std::size_t size = static_cast<std::size_t>((bitmap_color_depth(now) + 7) / 8);
    const int n = x1 - x0 + 1;
    for (int y = y0; y <= y1; ++y) {
        const std::uint8_t* a = now->line[y] + static_cast<std::size_t>(x0) * size;
        std::uint8_t* b = before->line[y] + static_cast<std::size_t>(x0) * size;
        // Most rows of a rectangle did not change: one comparison of the whole
        // row first, pixel by pixel only where it differs.
        int first = 0, last = 0;
        if (std::memcmp(a, b, static_cast<std::size_t>(n) * size) == 0 ||
            !rowDiffers(size, a, b, n, first, last))
            continue;
        if (changed.empty()) {
            changed = PixelBox{x0 + first, y, x0 + last, y};
        } else {
            changed.x0 = std::min(changed.x0, x0 + first);
            changed.x1 = std::max(changed.x1, x0 + last);
            changed.y1 = y;
        }
        std::memcpy(b + first * size, a + first * size,
                    static_cast<std::size_t>(last - first + 1) * size);
    }
    return changed;
}

PixelBox screenArea(const Placement& p, const PixelBox& area) {
    // Every screen pixel that shows something of the area, by the nearest
    // pixels' rule and by the sharp pixels' (a seam pixel mixes two).
    const int x0 = std::max(area.x0, 0), x1 = std::min(area.x1 + 1, GAME_PICTURE_W);
    const int y0 = std::max(area.y0, 0), y1 = std::min(area.y1 + 1, GAME_PICTURE_H);
    if (x0 >= x1 || y0 >= y1)
        return PixelBox{};
    const long long w = p.w, h = p.h;
    const int c0 = std::min(firstColumnShowing(p, x0), static_cast<int>(x0 * w / GAME_PICTURE_W));
    const int c1 = std::max(x1 >= GAME_PICTURE_W ? p.w : firstColumnShowing(p, x1),
                            static_cast<int>((x1 * w + GAME_PICTURE_W - 1) / GAME_PICTURE_W));
    const int r0 = std::min(firstRowShowing(p, y0), static_cast<int>(y0 * h / GAME_PICTURE_H));
    const int r1 = std::max(y1 >= GAME_PICTURE_H ? p.h : firstRowShowing(p, y1),
                            static_cast<int>((y1 * h + GAME_PICTURE_H - 1) / GAME_PICTURE_H));
    return PixelBox{p.x + c0, p.y + r0, p.x + std::min(c1, p.w) - 1, p.y + std::min(r1, p.h) - 1};
}

void drawScaled(BITMAP* picture, BITMAP* target, const Placement& p, int y0, int y1,
                std::vector<std::uint8_t>& row, SharpScaler& sharp) {
    drawScaledArea(picture, target, p, 0, GAME_PICTURE_W, y0, y1, row, sharp);
}

void drawScaledAreas(BITMAP* picture, BITMAP* target, const Placement& p, const PixelBox* areas,
                     int count, std::vector<std::uint8_t>& row, SharpScaler& sharp) {
    for (int i = 0; i < count; ++i)
        drawScaledArea(picture, target, p, areas[i].x0, areas[i].x1 + 1, areas[i].y0,
                       areas[i].y1 + 1, row, sharp);
}

long long showChanges(BITMAP* picture, BITMAP* last, BITMAP* scratch, BITMAP* target,
                      const Placement& p, const PixelBox* areas, int count,
                      std::vector<std::uint8_t>& row, SharpScaler& sharp) {
    // Only the screen pixels that show something of what changed in the
    // rectangles (a rectangle of whole blocks holds much that did not).
    const Placement inBuffer = atCorner(p);
    long long pixels = 0;
    for (int i = 0; i < count; ++i) {
        const PixelBox within = changedWithin(picture, last, areas[i]);
        if (within.empty())
            continue;
        // The screen area holds every pixel either rule of scaling shows of
        // the box; the box and a picture pixel around it scaled write them
        // all (the scratch holds nothing else worth copying).
        const PixelBox around{std::max(within.x0 - 1, 0), std::max(within.y0 - 1, 0),
                              std::min(within.x1 + 1, GAME_PICTURE_W - 1),
                              std::min(within.y1 + 1, GAME_PICTURE_H - 1)};
        const PixelBox written = screenArea(inBuffer, around);
        Placement corner = inBuffer;
        corner.x = -written.x0;
        corner.y = -written.y0;
        drawScaledAreas(picture, scratch, corner, &around, 1, row, sharp);
        const PixelBox shown = screenArea(inBuffer, within);
        const int w = shown.x1 - shown.x0 + 1, h = shown.y1 - shown.y0 + 1;
        blit(scratch, target, shown.x0 - written.x0, shown.y0 - written.y0, p.x + shown.x0,
             p.y + shown.y0, w, h);
        pixels += static_cast<long long>(w) * h;
    }
    return pixels;
}

// Built on the first call and shared by the whole process, since there is one screen.
ScaledDisplay& ScaledDisplay::instance() {
    static ScaledDisplay display;
    return display;
}

void ScaledDisplay::loadSettings() {
    if (loaded_)
        return;
    loaded_ = true;
    if (userSettings)
        savedWidth_ = userSettings->get().windowWidth;
    if (settingsFile.empty())
        return;
    std::FILE* in = openFileToRead(settingsFile.c_str(), SETTINGS_FILE_MAX_BYTES);
    if (!in)
        return;
    char buffer[256];
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, in);
    std::fclose(in);
    saved_ = parseDisplaySettings(std::string(buffer, n), &complaints_);
}

void ScaledDisplay::saveSettings() const {
    if (settingsFile.empty())
        return;
    DisplaySettings s;
    // The whole scale at or below the window's width (what earlier versions
    // read); the width itself goes into the player's settings file.
    s.scale = width_ / GAME_PICTURE_W;
    s.fullscreen = fullscreen_;
    if (userSettings && userSettings->get().windowWidth != width_)
        userSettings->change([&](UserSettings& user) { user.windowWidth = width_; });
    // Whole or not at all: a full disk leaves the last good choice.
    AtomicWriteFailure failure;
    if (!writeFileAtomically(settingsFile, formatDisplaySettings(s), &failure))
        complaints_.push_back("display.cfg cannot be written: " + failure.reason);
}

std::vector<std::string> ScaledDisplay::takeComplaints() {
    // The swap empties the list, so each complaint is handed out once.
    std::vector<std::string> taken;
    taken.swap(complaints_);
    return taken;
}

void ScaledDisplay::desktopSize() {
    if (get_desktop_resolution(&desktopW_, &desktopH_) != 0) {
        // Zero stands for an unknown desktop; setMode then refuses full screen.
        desktopW_ = 0;
        desktopH_ = 0;
    }
}

// The fields change only after the library has accepted the mode, so on failure they still
// describe the one before. The screen itself may be gone by then, which is why callers set a mode
// again. Full screen leaves width_ alone, so the window comes back at its old width.
bool ScaledDisplay::setMode(bool fullscreen, int width) {
    if (fullscreen) {
        if (desktopW_ <= 0 || desktopH_ <= 0)
            return false;
        if (set_gfx_mode(GFX_AUTODETECT_FULLSCREEN, desktopW_, desktopH_, 0, 0) != 0)
            return false;
        placement_ = fullScreenPlacement(desktopW_, desktopH_);
        fullscreen_ = true;
        return true;
    }
    const Placement p = windowPlacementOfWidth(width);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, p.screenW, p.screenH, 0, 0) != 0)
        return false;
    placement_ = p;
    width_ = p.w;
    fullscreen_ = false;
    return true;
}

int ScaledDisplay::windowWidths(int widths[MAX_WINDOW_SIZES]) {
    desktopSize();
    int usableW = 0, usableH = 0;
    usableArea(desktopW_, desktopH_, usableW, usableH);
    return windowWidthsThatFit(usableW, usableH, widths);
}

bool ScaledDisplay::choose(int windowWidth, bool fullscreen) {
    if (!screen || (fullscreen == fullscreen_ && (fullscreen || windowWidth == width_)))
        return fullscreen == fullscreen_;
    BITMAP* picture = picture_;
    const bool wasFullscreen = fullscreen_;
    const int wasWidth = width_;
    desktopSize();
    // No window on a desktop that cannot show it whole.
    if (fullscreen_ && showFullScreen(fullscreen, desktopW_, desktopH_))
        return fullscreen;
    const bool changed = setMode(fullscreen, fullscreen ? width_ : windowWidth);
    if (!changed && !setMode(wasFullscreen, wasWidth))
        setMode(false, GAME_PICTURE_W);
    if (!screen)
        return false;
    set_window_title(title_.c_str());
    clear_to_color(screen, makecol(0, 0, 0));
    if (picture)
        present(picture);
    if (changed)
        saveSettings();
    return changed;
}

int ScaledDisplay::open(bool fullscreen) {
    loadSettings();
    desktopSize();
    int usableW = 0, usableH = 0;
    usableArea(desktopW_, desktopH_, usableW, usableH);
    width_ = startWindowWidth(savedWidth_, saved_.scale, usableW, usableH);
    // A desktop that cannot show the window whole gets the full screen, the
    // picture scaled down to it; should that be refused, the window after all.
    const bool onlyFullScreen = !fullscreen && showFullScreen(false, desktopW_, desktopH_);
    if (onlyFullScreen && setMode(true, width_))
        return 0;
    if (fullscreen) {
        if (desktopW_ > 0 && desktopH_ > 0)
            return setMode(true, width_) ? 0 : -1;
        // No desktop size to go by: the plain 800x600 full screen.
        if (set_gfx_mode(GFX_AUTODETECT_FULLSCREEN, GAME_PICTURE_W, GAME_PICTURE_H, 0, 0) != 0)
            return -1;
        placement_ = Placement();
        fullscreen_ = true;
        return 0;
    }
    if (setMode(false, width_))
        return 0;
    return width_ > GAME_PICTURE_W && setMode(false, GAME_PICTURE_W) ? 0 : -1;
}

// Works from the choice that open() read, so it has to come after it; it does nothing if full
// screen is already on.
void ScaledDisplay::restoreFullScreen(BITMAP* picture) {
    if (saved_.fullscreen && !fullscreen_ && setMode(true, width_)) {
        set_window_title(title_.c_str());
        clear_to_color(screen, makecol(0, 0, 0));
        present(picture);
    }
}

std::string ScaledDisplay::description() const {
    if (placement_.identity() && placement_.screenW == GAME_PICTURE_W)
        return "";
    char text[200];
    if (fullscreen_)
        std::snprintf(text, sizeof text, "display: full screen %dx%d, picture %dx%d at %d,%d%s",
                      placement_.screenW, placement_.screenH, placement_.w, placement_.h,
                      placement_.x, placement_.y,
                      desktopHoldsWindow(desktopW_, desktopH_)
                          ? ""
                          : " (the desktop cannot show the 800x600 window whole)");
    else if (width_ % GAME_PICTURE_W == 0)
        std::snprintf(text, sizeof text, "display: window %dx%d (scale %d)", placement_.screenW,
                      placement_.screenH, width_ / GAME_PICTURE_W);
    else
        std::snprintf(text, sizeof text, "display: window %dx%d (scale %d.%d)", placement_.screenW,
                      placement_.screenH, width_ / GAME_PICTURE_W,
                      width_ % GAME_PICTURE_W * 10 / GAME_PICTURE_W);
    return text;
}

// The scaled picture is made in a memory bitmap of its own and copied to the
// screen a rectangle at a time (a window system takes a rectangle at once far
// more cheaply than a row at a time): a whole frame or band of rows at its
// place, each changed box of a match frame at the corner (showChanges).
BITMAP* ScaledDisplay::scaledBuffer(BITMAP* picture) {
    const int depth = bitmap_color_depth(picture);
    if (scaled_ && (scaled_->w != placement_.w || scaled_->h != placement_.h ||
                    bitmap_color_depth(scaled_) != depth)) {
        destroy_bitmap(scaled_);
        scaled_ = nullptr;
    }
    if (last_ && bitmap_color_depth(last_) != depth) {
        destroy_bitmap(last_);
        last_ = nullptr;
    }
    if (!last_)
        last_ = create_bitmap_ex(depth, GAME_PICTURE_W, GAME_PICTURE_H);
    if (!scaled_) {
        scaled_ = create_bitmap_ex(depth, placement_.w, placement_.h);
        scaledWhole_ = false;
    }
    return scaled_ && last_ ? scaled_ : nullptr;
}

void ScaledDisplay::present(BITMAP* picture, int y0, int y1) {
    if (!screen || !picture)
        return;
    picture_ = picture;
    if (placement_.identity()) {
        blit(picture, screen, 0, y0, 0, y0, GAME_PICTURE_W, y1 - y0);
        return;
    }
    BITMAP* buffer = scaledBuffer(picture);
    if (!buffer) {
        drawScaled(picture, screen, placement_, y0, y1, row_, sharp_);
        return;
    }
    // The buffer is whole once the whole picture went into it.
    if (!scaledWhole_) {
        y0 = 0;
        y1 = GAME_PICTURE_H;
    }
    const Placement inBuffer = atCorner(placement_);
    drawScaled(picture, buffer, inBuffer, y0, y1, row_, sharp_);
    blit(picture, last_, 0, y0, 0, y0, GAME_PICTURE_W, y1 - y0);
    scaledWhole_ = true;
    const PixelBox shown = screenArea(inBuffer, PixelBox{0, y0, GAME_PICTURE_W - 1, y1 - 1});
    blit(buffer, screen, shown.x0, shown.y0, placement_.x + shown.x0, placement_.y + shown.y0,
         shown.x1 - shown.x0 + 1, shown.y1 - shown.y0 + 1);
}

void ScaledDisplay::presentAreas(BITMAP* picture, const PixelBox* areas, int count) {
    if (!screen || !picture)
        return;
    picture_ = picture;
    if (placement_.identity()) {
        for (int i = 0; i < count; ++i) {
            const PixelBox& a = areas[i];
            if (!a.empty())
                blit(picture, screen, a.x0, a.y0, a.x0, a.y0, a.x1 - a.x0 + 1, a.y1 - a.y0 + 1);
        }
        return;
    }
    BITMAP* buffer = scaledBuffer(picture);
    if (!buffer || !scaledWhole_) {
        present(picture);
        return;
    }
    showChanges(picture, last_, buffer, screen, placement_, areas, count, row_, sharp_);
}

bool ScaledDisplay::handleKeys(bool f10, bool f11) {
    BITMAP* picture = picture_;
    const bool stepScale = f10 && !f10Down_ && !fullscreen_;
    const bool toggle = f11 && !f11Down_;
    f10Down_ = f10;
    f11Down_ = f11;
    if (!screen || !picture || (!stepScale && !toggle))
        return false;
    const bool wasFullscreen = fullscreen_;
    const int wasWidth = width_;
    desktopSize();
    // F11 does not go back to a window the desktop cannot show whole.
    if (toggle && fullscreen_ && showFullScreen(false, desktopW_, desktopH_))
        return false;
    int usableW = 0, usableH = 0;
    usableArea(desktopW_, desktopH_, usableW, usableH);
    bool changed;
    if (toggle)
        changed = setMode(!fullscreen_, width_);
    else
        changed = setMode(false, nextWindowWidth(width_, usableW, usableH));
    // A mode that cannot be had: back to the one before, else the plain window.
    if (!changed && !setMode(wasFullscreen, wasWidth))
        setMode(false, GAME_PICTURE_W);
    if (!screen)
        return false;
    set_window_title(title_.c_str());
    clear_to_color(screen, makecol(0, 0, 0));
    present(picture);
    if (changed)
        saveSettings();
    return changed;
}
