/*
 * Works out how large the game's picture is shown, in a window or full screen, and converts the
 * display settings from and to text. Window sizes come in two kinds, whole multiples of the
 * picture and widths in fixed steps; each kind has a largest that fits, a next one that wraps
 * round, and a starting one chosen from what was saved. The chosen size becomes a Placement, which
 * the row and column functions use to convert between shown pixels and picture pixels. No state is
 * kept between calls.
 */
#include "core/DisplayLayout.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

bool desktopHoldsWindow(int desktopW, int desktopH) {
    // A desktop of unknown size counts as large enough, so showFullScreen then follows the
    // player's setting alone.
    if (desktopW <= 0 || desktopH <= 0)
        return true;
    return desktopW >= GAME_PICTURE_W && desktopH >= GAME_PICTURE_H;
}

bool showFullScreen(bool fullscreen, int desktopW, int desktopH) {
    return fullscreen || !desktopHoldsWindow(desktopW, desktopH);
}

int largestWindowScale(int desktopW, int desktopH) {
    int scale = MAX_WINDOW_SCALE;
    // Both directions must fit. The loop ends at 1 even when that is too large or the desktop's
    // size is unknown, so callers always get a usable scale.
    while (scale > 1 && (GAME_PICTURE_W * scale > desktopW || GAME_PICTURE_H * scale > desktopH))
        --scale;
    return scale;
}

int nextWindowScale(int scale, int desktopW, int desktopH) {
    const int largest = largestWindowScale(desktopW, desktopH);
    // The largest scale goes back to 1, and so does a scale out of range, such as one saved on a
    // bigger desktop.
    return scale >= 1 && scale < largest ? scale + 1 : 1;
}

int startWindowScale(int saved, int desktopW, int desktopH) {
    const int largest = largestWindowScale(desktopW, desktopH);
    return saved >= 1 && saved <= largest ? saved : largest;
}

Placement windowPlacement(int scale) {
    if (scale < 1 || scale > MAX_WINDOW_SCALE)
        scale = 1;
    Placement p;
    p.screenW = p.w = GAME_PICTURE_W * scale;
    p.screenH = p.h = GAME_PICTURE_H * scale;
    return p;
}

void usableArea(int desktopW, int desktopH, int& usableW, int& usableH) {
    usableW = desktopW > 0 ? desktopW : 0;
    // A tenth of the height is held back, but at least 48 rows: 1080 leaves 972, and 400 leaves
    // 352. A desktop lower than 48 would go negative, hence the clamp below.
    usableH = desktopH > 0 ? desktopH - std::max(desktopH / 10, 48) : 0;
    if (usableH < 0)
        usableH = 0;
}

bool isWindowWidth(int width) {
    return width >= GAME_PICTURE_W && width <= MAX_WINDOW_WIDTH &&
           (width - GAME_PICTURE_W) % WINDOW_WIDTH_STEP == 0;
}

int windowWidthsThatFit(int usableW, int usableH, int widths[MAX_WINDOW_SIZES]) {
    int n = 0;
    // The picture's own width is listed without a test, so the list is never empty and its first
    // and last entries can be used unchecked. The widths run upwards, which nextWindowWidth relies
    // on.
    widths[n++] = GAME_PICTURE_W;
    for (int w = GAME_PICTURE_W + WINDOW_WIDTH_STEP; w <= MAX_WINDOW_WIDTH; w += WINDOW_WIDTH_STEP)
        if (w <= usableW && w * GAME_PICTURE_H / GAME_PICTURE_W <= usableH)
            widths[n++] = w;
    return n;
}

int largestWindowWidth(int usableW, int usableH) {
    int widths[MAX_WINDOW_SIZES];
    return widths[windowWidthsThatFit(usableW, usableH, widths) - 1];
}

int nextWindowWidth(int width, int usableW, int usableH) {
    int widths[MAX_WINDOW_SIZES];
    const int n = windowWidthsThatFit(usableW, usableH, widths);
    for (int i = 0; i < n; ++i)
        if (widths[i] > width)
            return widths[i];
    // Nothing larger fits, so the choice wraps round to the smallest width.
    return widths[0];
}

int startWindowWidth(int savedWidth, int savedScale, int usableW, int usableH) {
    const int largest = largestWindowWidth(usableW, usableH);
    // Comparing widths is enough, because the largest width was already tested against the usable
    // height. A saved width comes before a saved scale, which is turned into a width only when the
    // first cannot be used.
    if (isWindowWidth(savedWidth) && savedWidth <= largest)
        return savedWidth;
    if (savedScale >= 1 && savedScale <= MAX_WINDOW_SCALE && savedScale * GAME_PICTURE_W <= largest)
        return savedScale * GAME_PICTURE_W;
    return largest;
}

Placement windowPlacementOfWidth(int width) {
    if (!isWindowWidth(width))
        width = GAME_PICTURE_W;
    Placement p;
    p.screenW = p.w = width;
    p.screenH = p.h = width * GAME_PICTURE_H / GAME_PICTURE_W;
    return p;
}

Placement fullScreenPlacement(int desktopW, int desktopH) {
    if (desktopW <= 0 || desktopH <= 0)
        return Placement();
    Placement p;
    p.screenW = desktopW;
    p.screenH = desktopH;
    // 64-bit products: no overflow on any screen.
    if (static_cast<long long>(desktopW) * GAME_PICTURE_H >=
        static_cast<long long>(desktopH) * GAME_PICTURE_W) {
        // On 1920 x 1080 the picture becomes 1440 x 1080 with x = 240. An exact 4:3 screen also
        // comes here and gets no bars.
        p.h = desktopH; // wider than 4:3: bars left and right
        p.w = static_cast<int>(static_cast<long long>(desktopH) * GAME_PICTURE_W / GAME_PICTURE_H);
    } else {
        p.w = desktopW; // narrower: bars above and below
        p.h = static_cast<int>(static_cast<long long>(desktopW) * GAME_PICTURE_H / GAME_PICTURE_W);
    }
    p.x = (desktopW - p.w) / 2;
    p.y = (desktopH - p.h) / 2;
    return p;
}

// The row counts from the top of the shown picture, not of the screen, as p.y is not taken off.
// p.h must not be zero.
int pictureRowAt(const Placement& p, int row) {
    return static_cast<int>(static_cast<long long>(row) * GAME_PICTURE_H / p.h);
}

// Rounds up where pictureRowAt rounds down. With p.h = 1080, picture row 5 first shows at row 9
// (5999 / 600), and pictureRowAt gives 5 for row 9 but 4 for row 8.
int firstRowShowing(const Placement& p, int pictureRow) {
    // The smallest row with row * 600 / h >= pictureRow.
    return static_cast<int>((static_cast<long long>(pictureRow) * p.h + GAME_PICTURE_H - 1) /
                            GAME_PICTURE_H);
}

int pictureColumnAt(const Placement& p, int column) {
    return static_cast<int>(static_cast<long long>(column) * GAME_PICTURE_W / p.w);
}

int firstColumnShowing(const Placement& p, int pictureColumn) {
    return static_cast<int>((static_cast<long long>(pictureColumn) * p.w + GAME_PICTURE_W - 1) /
                            GAME_PICTURE_W);
}

DisplaySettings parseDisplaySettings(const std::string& text,
                                     std::vector<std::string>* complaints) {
    DisplaySettings s;
    std::istringstream in(text);
    std::string line;
    auto complain = [complaints](const std::string& key, const std::string& value,
                                 const char* wanted) {
        if (complaints)
            complaints->push_back("display.cfg: " + key + " = '" + value + "' is not " + wanted +
                                  "; it is left unset");
    };
    while (std::getline(in, line)) {
        // getline leaves the carriage return of a Windows line ending in place.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t eq = line.find('=');
        // A line without "=" is passed over without complaint, as is an unknown key further down.
        // When a key appears twice the later line wins, even if its value is bad.
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.pop_back();
        while (!key.empty() && (key.front() == ' ' || key.front() == '\t'))
            key.erase(key.begin());
        std::string shown = line.substr(eq + 1);
        while (!shown.empty() && (shown.front() == ' ' || shown.front() == '\t'))
            shown.erase(shown.begin());
        while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\t'))
            shown.pop_back();
        // Only the text quoted in a complaint is shortened; the number is read from the line
        // itself.
        if (shown.size() > 40)
            shown = shown.substr(0, 40) + "...";
        const char* value = line.c_str() + eq + 1;
        char* end = nullptr;
        const long number = std::strtol(value, &end, 10);
        // strtol returns 0 both for "0" and for text without digits; only the end pointer tells
        // them apart. It stops at the first character that is not a digit, so "2 x" reads as 2.
        const bool numeric = end != value;
        if (key == "scale") {
            const bool good = numeric && number >= 1 && number <= MAX_WINDOW_SCALE;
            s.scale = good ? static_cast<int>(number) : 0;
            if (!good && !(numeric && number == 0)) // 0: none chosen, as written
                complain(key, shown, "a window scale from 1 to 4");
        } else if (key == "fullscreen") {
            s.fullscreen = numeric && number == 1;
            if (!numeric || (number != 0 && number != 1))
                complain(key, shown, "0 or 1");
        }
    }
    return s;
}

// parseDisplaySettings reads this text back to the same two values, and a scale of 0 passes there
// without complaint.
std::string formatDisplaySettings(const DisplaySettings& settings) {
    return "scale = " + std::to_string(settings.scale) +
           "\nfullscreen = " + std::to_string(settings.fullscreen ? 1 : 0) + "\n";
}
