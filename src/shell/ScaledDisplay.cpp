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

template <int N>
void drawScaledAs(BITMAP* picture, BITMAP* target, const Placement& p, int y0, int y1,
                  std::vector<std::uint8_t>& row) {
    using P = Pixel<N>;
    row.resize(static_cast<std::size_t>(p.w) * N);
    P* out = reinterpret_cast<P*>(row.data());
    const int firstRow = firstRowShowing(p, y0);
    const int endRow = y1 >= GAME_PICTURE_H ? p.h : firstRowShowing(p, y1);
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
            const int k = p.w / GAME_PICTURE_W;
            if (k * GAME_PICTURE_W == p.w) {
                for (int x = 0; x < GAME_PICTURE_W; ++x)
                    for (int i = 0; i < k; ++i)
                        *o++ = in[x];
            } else {
                int from = 0;
                for (int x = 0; x < GAME_PICTURE_W; ++x) {
                    const int to = firstColumnShowing(p, x + 1);
                    for (int c = from; c < to; ++c)
                        *o++ = in[x];
                    from = to;
                }
            }
            built = source;
        }
        const uintptr_t line = bmp_write_line(target, p.y + r);
        std::memcpy(reinterpret_cast<void*>(line + static_cast<uintptr_t>(p.x) * N), out,
                    static_cast<std::size_t>(p.w) * N);
    }
    bmp_unwrite_line(target);
    release_bitmap(target);
}

// 32 bits a pixel: sharp pixels at any factor.
void drawSharp(BITMAP* picture, BITMAP* target, const Placement& p, int y0, int y1,
               SharpScaler& sharp) {
    sharp.plan(GAME_PICTURE_W, GAME_PICTURE_H, p.w, p.h);
    const auto* rows = reinterpret_cast<const std::uint32_t* const*>(picture->line);
    acquire_bitmap(target);
    sharp.scale(rows, y0, y1, [&](int r, const std::uint32_t* pixels) {
        const uintptr_t line = bmp_write_line(target, p.y + r);
        std::memcpy(reinterpret_cast<void*>(line + static_cast<uintptr_t>(p.x) * 4), pixels,
                    static_cast<std::size_t>(p.w) * 4);
    });
    bmp_unwrite_line(target);
    release_bitmap(target);
}

} // namespace

void drawScaled(BITMAP* picture, BITMAP* target, const Placement& p, int y0, int y1,
                std::vector<std::uint8_t>& row, SharpScaler& sharp) {
    if (y0 < 0)
        y0 = 0;
    if (y1 > GAME_PICTURE_H)
        y1 = GAME_PICTURE_H;
    if (y0 >= y1)
        return;
    switch (bitmap_color_depth(picture)) {
    case 8:
        drawScaledAs<1>(picture, target, p, y0, y1, row);
        break;
    case 15:
    case 16:
        drawScaledAs<2>(picture, target, p, y0, y1, row);
        break;
    case 24:
        drawScaledAs<3>(picture, target, p, y0, y1, row);
        break;
    case 32:
        sharp.plan(GAME_PICTURE_W, GAME_PICTURE_H, p.w, p.h);
        if (sharp.keepsEveryPixel())
            drawSharp(picture, target, p, y0, y1, sharp);
        else
            drawScaledAs<4>(picture, target, p, y0, y1, row);
        break;
    default:
        drawScaledAs<4>(picture, target, p, y0, y1, row);
        break;
    }
}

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
    std::vector<std::string> taken;
    taken.swap(complaints_);
    return taken;
}

void ScaledDisplay::desktopSize() {
    if (get_desktop_resolution(&desktopW_, &desktopH_) != 0) {
        desktopW_ = 0;
        desktopH_ = 0;
    }
}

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

void ScaledDisplay::present(BITMAP* picture, int y0, int y1) {
    if (!screen || !picture)
        return;
    picture_ = picture;
    if (placement_.identity()) {
        blit(picture, screen, 0, y0, 0, y0, GAME_PICTURE_W, y1 - y0);
        return;
    }
    drawScaled(picture, screen, placement_, y0, y1, row_, sharp_);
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
    // Scaled rows are copied whole: each band of rows once.
    PixelBox bands[RepaintGrid::MAX_RECTS];
    const int n = rowBands(areas, std::min(count, RepaintGrid::MAX_RECTS), bands);
    for (int i = 0; i < n; ++i)
        drawScaled(picture, screen, placement_, bands[i].y0, bands[i].y1 + 1, row_, sharp_);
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
