// The drawing pieces shared by every screen.
#include "shell/Canvas.h"

#include "shell/AllegroMatchView.h"
#include "shell/MatchRepaint.h"
#include "shell/ScaledDisplay.h"

#include <allegro.h>

namespace {
const char* const CREDIT_LINE =
    "--- Ferrovox 1.0e - a tank duel for two players on one keyboard ---";
} // namespace

void Canvas::box(int cx, int cy, int rx, int ry, int border, int fill) {
    drawPatternBox(backbuffer_, resources_.image(GFX_PATTERN), cx, cy, rx, ry, border, fill);
}

void Canvas::footer(const char* hint1, const char* hint2) {
    const int w = WIDTH;
    const int h = HEIGHT;
    const Palette& c = palette();
    box(w / 2, h - 28, (w - 40) / 2, 27, c.white, c.grey);
    textout_centre_ex(backbuffer_, font, hint1, w / 2, h - 50, c.yellow, c.none);
    textout_centre_ex(backbuffer_, font, hint2, w / 2, h - 40, c.yellow, c.none);
    textout_centre_ex(backbuffer_, font, CREDIT_LINE, w / 2, h - 10, c.yellow, c.none);
}

void Canvas::showMessage(const std::string& text, int holdMilliseconds) {
    const int h = HEIGHT;
    messageBand(text);
    if (screen)
        ScaledDisplay::instance().present(backbuffer_, h / 2 - 15, h / 2 + 16);
    if (holdMilliseconds > 0)
        rest(holdMilliseconds);
}

void Canvas::messageBand(const std::string& text) {
    repaint_.invalidate();
    const int w = WIDTH;
    const int h = HEIGHT;
    const Palette& c = palette();
    solid_mode();
    rectfill(backbuffer_, 0, h / 2 - 15, w, h / 2 + 15, c.black);
    rectfill(backbuffer_, 0, h / 2 - 15, w, h / 2 - 10, c.white);
    rectfill(backbuffer_, 0, h / 2 + 10, w, h / 2 + 15, c.white);
    textout_centre_ex(backbuffer_, font, text.c_str(), w / 2, h / 2 - 4, c.white, c.none);
}

void Canvas::present() {
    repaint_.invalidate();
    if (screen)
        ScaledDisplay::instance().present(backbuffer_);
}
