#pragma once
// Shows the game's 800x600 picture on the screen: copied as it is in an
// 800x600 window, or scaled into a larger window or a desktop-sized full
// screen with bars (core/DisplayLayout), with sharp pixels (core/SharpScale;
// nearest neighbour below 32 bits a pixel). F10 steps the window's size, F11
// switches full screen; the choice is kept in "display.cfg" (in the working
// folder, the user's folder) and the window's width in the player's settings
// (settings.cfg, through the game's SettingsStore).
#include "core/DisplayLayout.h"
#include "core/SharpScale.h"
#include "match/RepaintGrid.h"

#include <cstdint>
#include <string>
#include <vector>

struct BITMAP;
class SettingsStore;

// Copies what picture rows [y0, y1) show into target, scaled and placed as p
// says. Both bitmaps have the same colour depth; target is at least
// p.screenW x p.screenH. row and sharp are scratch space kept between calls
// (no allocation once they have the placement's size).
void drawScaled(BITMAP* picture, BITMAP* target, const Placement& p, int y0, int y1,
                std::vector<std::uint8_t>& row, SharpScaler& sharp);
// The same for only the screen pixels that show something of these picture
// rectangles (both corners included): each exactly as drawScaled of the
// whole picture makes it; the rest of target is left as it is.
void drawScaledAreas(BITMAP* picture, BITMAP* target, const Placement& p, const PixelBox* areas,
                     int count, std::vector<std::uint8_t>& row, SharpScaler& sharp);

// The placement of the same picture in a target of its own size: at the
// corner, no bars.
Placement atCorner(const Placement& p);
// The smallest box of the area (both corners included) holding every pixel
// of `now` that differs from `before`; those pixels are copied into
// `before`. Empty when nothing differs. Both bitmaps are the picture's size
// and depth, in memory.
PixelBox changedWithin(BITMAP* now, BITMAP* before, const PixelBox& area);
// The rectangle of the screen (of placement p) that holds every screen pixel
// showing something of the picture's area (both corners included); empty
// when the area is.
PixelBox screenArea(const Placement& p, const PixelBox& area);

// A match frame onto a scaled screen, as the display shows it: of each of
// these picture rectangles (both corners included, as PresentGrid makes
// them) the smallest box whose pixels differ from `last` (the picture as last
// shown, brought up to date here) is scaled into the corner of `scratch` (as
// large as the scaled picture), a box at a time, and copied from there to its
// place on `target` (the screen, placement p). Only the corner of the scratch
// is written, so it stays in the processor's cache. Returns the screen pixels
// copied.
long long showChanges(BITMAP* picture, BITMAP* last, BITMAP* scratch, BITMAP* target,
                      const Placement& p, const PixelBox* areas, int count,
                      std::vector<std::uint8_t>& row, SharpScaler& sharp);

class ScaledDisplay {
  public:
    static ScaledDisplay& instance();

    // Opens the graphics mode for start-up (0 on success): full screen at the
    // desktop's size, or a window at the saved or largest fitting size (800x600
    // when the desktop's size cannot be had, as the game always did).
    int open(bool fullscreen);
    // After start-up: the full screen the player chose last time.
    void restoreFullScreen(BITMAP* picture);
    void setTitle(const char* title) { title_ = title ? title : ""; }

    // Shows picture rows [y0, y1) on the screen.
    void present(BITMAP* picture, int y0 = 0, int y1 = GAME_PICTURE_H);
    // Shows these rectangles of the picture (as RepaintGrid makes them):
    // when scaled, only the screen pixels that show something of them.
    void presentAreas(BITMAP* picture, const PixelBox* areas, int count);
    // F10 and F11 as sampled now (down or up): a press switches the mode,
    // shows the last picture again and saves the choice. Returns whether the
    // mode changed. Every sample of the keys calls it (AllegroPlatform, which
    // reads the keys).
    bool handleKeys(bool f10, bool f11);
    // The Options screen's choice: a window of that width or full screen.
    // Returns whether the display is now as asked.
    bool choose(int windowWidth, bool fullscreen);
    // The window widths that fit the desktop (smallest first); how many.
    int windowWidths(int widths[MAX_WINDOW_SIZES]);

    const Placement& placement() const { return placement_; }
    bool fullscreen() const { return fullscreen_; }
    int windowWidth() const { return width_; }
    // What the log says about a mode that is not the plain 800x600 window;
    // empty for that one.
    std::string description() const;

    // Where the choice is kept; "" and null keep nothing (the default until
    // main sets them): display.cfg and the player's settings.
    std::string settingsFile;
    SettingsStore* userSettings = nullptr;
    // What went wrong with the settings file since the last call (bad
    // values read, a save that failed), as lines for the log.
    std::vector<std::string> takeComplaints();

  private:
    // The scaled picture's own bitmap, of the placement's size (made or
    // made again when it changes); null when it cannot be had.
    BITMAP* scaledBuffer(BITMAP* picture);
    void loadSettings();
    void saveSettings() const;
    bool setMode(bool fullscreen, int width);
    void desktopSize();

    Placement placement_;
    bool fullscreen_ = false;
    int width_ = GAME_PICTURE_W;
    int savedWidth_ = 0;
    int desktopW_ = 0;
    int desktopH_ = 0;
    bool loaded_ = false;
    DisplaySettings saved_;
    mutable std::vector<std::string> complaints_;
    bool f10Down_ = false;
    bool f11Down_ = false;
    std::string title_;
    std::vector<std::uint8_t> row_;
    SharpScaler sharp_;
    BITMAP* picture_ = nullptr; // the picture shown last
    BITMAP* scaled_ = nullptr;  // the whole picture scaled, once scaledWhole_
    BITMAP* last_ = nullptr;    // and the picture it was scaled from
    bool scaledWhole_ = false;
};
