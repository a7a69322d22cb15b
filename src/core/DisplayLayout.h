#pragma once
// How the game's 800x600 picture is shown: in a window scaled by a whole
// factor (1x to 4x, square pixels), or full screen at the desktop's own size,
// filling it with the 4:3 shape kept and bars at the sides (or above and
// below on a screen narrower than 4:3). And the small settings file that keeps
// the player's choice ("display.cfg": "scale = N" and "fullscreen = 0|1").
#include <string>
#include <vector>

constexpr int GAME_PICTURE_W = 800;
constexpr int GAME_PICTURE_H = 600;
constexpr int MAX_WINDOW_SCALE = 4;

// Where the picture lands on a screen of screenW x screenH: the rectangle
// (x, y, w, h); the rest of the screen is bars.
struct Placement {
    int screenW = GAME_PICTURE_W;
    int screenH = GAME_PICTURE_H;
    int x = 0;
    int y = 0;
    int w = GAME_PICTURE_W;
    int h = GAME_PICTURE_H;
    bool identity() const { return x == 0 && y == 0 && w == GAME_PICTURE_W && h == GAME_PICTURE_H; }
};

// Whether the desktop shows the smallest window (the 800x600 picture at its
// own size) whole. Where it cannot (a 640x480 desktop), the game is shown
// full screen, scaled down to the desktop, and never in a window. A desktop
// whose size is not known (0 or less) counts as holding it: the window opens
// as it always did.
bool desktopHoldsWindow(int desktopW, int desktopH);
// Whether the game is shown full screen when `fullscreen` is asked for (the
// saved choice, the tuning file, F11, Options): also when it is not, on a
// desktop that cannot hold a window.
bool showFullScreen(bool fullscreen, int desktopW, int desktopH);

// The largest whole factor (1 to 4) whose window fits the desktop; 1 when even
// 800x600 does not fit or the desktop's size is unknown (0 or less).
int largestWindowScale(int desktopW, int desktopH);

// The scale after a press of the scale key: the next one up that fits, after
// the largest that fits back to 1.
int nextWindowScale(int scale, int desktopW, int desktopH);

// The scale to open the window with: the saved one (0: none saved) while it
// fits, else the largest that fits.
int startWindowScale(int saved, int desktopW, int desktopH);

Placement windowPlacement(int scale);

// Windows of any size in half steps of the picture (800x600, 1200x900,
// 1600x1200 ... 3200x2400), shown with sharp pixels (core/SharpScale): at a
// half step every game pixel keeps at least one screen pixel of its own
// colour at the centre of its area.
constexpr int WINDOW_WIDTH_STEP = GAME_PICTURE_W / 2;
constexpr int MAX_WINDOW_WIDTH = GAME_PICTURE_W * MAX_WINDOW_SCALE;
constexpr int MAX_WINDOW_SIZES = (MAX_WINDOW_WIDTH - GAME_PICTURE_W) / WINDOW_WIDTH_STEP + 1;

// The room a window may take on a desktop whose work area is not known: the
// whole width, and the height less a tenth (at least 48 pixels) for the
// desktop's panels and the window's title bar.
void usableArea(int desktopW, int desktopH, int& usableW, int& usableH);

// The window widths whose windows fit the usable area, smallest first (800
// always, even when it does not fit); returns how many (<= MAX_WINDOW_SIZES).
int windowWidthsThatFit(int usableW, int usableH, int widths[MAX_WINDOW_SIZES]);
// The largest of them.
int largestWindowWidth(int usableW, int usableH);
// The width after a press of the size key: the next one up that fits, after
// the largest back to 800.
int nextWindowWidth(int width, int usableW, int usableH);
// The width to open the window with: the saved width while it fits, else the
// saved whole scale (display.cfg) while that fits, else the largest.
int startWindowWidth(int savedWidth, int savedScale, int usableW, int usableH);
// Whether width is one of the window sizes (fitting or not).
bool isWindowWidth(int width);
// A window of that width (800 when it is not a window size).
Placement windowPlacementOfWidth(int width);
Placement fullScreenPlacement(int desktopW, int desktopH);

// The picture's row shown on a row of the placement (0 <= row < h), and the
// first placement row that shows a picture row (nearest-neighbour, the same
// mapping both ways: row firstRowShowing(p, r) shows picture row r).
int pictureRowAt(const Placement& p, int row);
int firstRowShowing(const Placement& p, int pictureRow);
int pictureColumnAt(const Placement& p, int column);
int firstColumnShowing(const Placement& p, int pictureColumn);

struct DisplaySettings {
    int scale = 0; // 0: not chosen yet
    bool fullscreen = false;
};

// Reads the settings file's text; unknown lines are ignored and bad values
// read as none chosen (a scale outside 1..4, a full screen other than 0 or
// 1), each bad value with a line for the log in complaints (when given).
DisplaySettings parseDisplaySettings(const std::string& text,
                                     std::vector<std::string>* complaints = nullptr);
std::string formatDisplaySettings(const DisplaySettings& settings);
