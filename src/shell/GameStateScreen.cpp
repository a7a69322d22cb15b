// Drawing pieces shared by every menu screen: the see-through box, the
// arena's tiles, the footer and the one-second message band.
#include "shell/GameState.h"
#include "shell/ScaledDisplay.h"

#include <allegro.h>

namespace {
const char* const CREDIT_LINE =
    "--- Ferrovox 1.0e - a tank duel for two players on one keyboard ---";
} // namespace

void GameState::drawBox(int cx, int cy, int rx, int ry, int border, int fill) {
    drawPatternBox(backbuffer, bitmaps[GFX_PATTERN], cx, cy, rx, ry, border, fill);
}

void GameState::drawArenaTiles() {
    // The world's arena: the menu's, or while a match plays, the match's.
    matchView.drawArenaTiles(*world.arena);
}

void GameState::drawFooter(const char* hint1, const char* hint2) {
    const int w = screenWidth();
    const int h = screenHeight();
    drawBox(w / 2, h - 28, (w - 40) / 2, 27, colorWhite, colorGrey);
    textout_centre_ex(backbuffer, font, hint1, w / 2, h - 50, colorYellow, colorNone);
    textout_centre_ex(backbuffer, font, hint2, w / 2, h - 40, colorYellow, colorNone);
    textout_centre_ex(backbuffer, font, CREDIT_LINE, w / 2, h - 10, colorYellow, colorNone);
}

void GameState::showMessage(const std::string& text) {
    const int h = screenHeight();
    drawMessageBand(text);
    if (screen)
        ScaledDisplay::instance().present(backbuffer, h / 2 - 15, h / 2 + 16);
    if (messageMilliseconds > 0)
        rest(messageMilliseconds);
}

void GameState::drawMessageBand(const std::string& text) {
    repaint.invalidate();
    const int w = screenWidth();
    const int h = screenHeight();
    solid_mode();
    rectfill(backbuffer, 0, h / 2 - 15, w, h / 2 + 15, colorBlack);
    rectfill(backbuffer, 0, h / 2 - 15, w, h / 2 - 10, colorWhite);
    rectfill(backbuffer, 0, h / 2 + 10, w, h / 2 + 15, colorWhite);
    textout_centre_ex(backbuffer, font, text.c_str(), w / 2, h / 2 - 4, colorWhite, colorNone);
}

void GameState::drawBackdrop() {
    clear_to_color(backbuffer, colorBackground);
    drawArenaTiles();
    drawPanel(false);
    drawTanks(greenTank.position, redTank.position);
}

void GameState::presentBackbuffer() {
    repaint.invalidate();
    if (screen)
        ScaledDisplay::instance().present(backbuffer);
}
