// Drawing pieces shared by every menu screen: the see-through box, the
// arena's tiles, the footer and the one-second message band.
#include "shell/GameState.h"
#include "shell/ScaledDisplay.h"

#include <allegro.h>

namespace {
const char* const CREDIT_LINE =
    "--- Ferrovox 1.0e - a tank duel for two players on one keyboard ---";

// Image drawn for each tile kind (floor and the start markers draw nothing).
const int tileImages[10] = {-1,        GFX_ROCK0, GFX_ROCK1,     GFX_ROCK2, GFX_ROCK3,
                            GFX_ROCK4, GFX_ROCK5, GFX_ROCKSOLID, -1,        -1};
} // namespace

void GameState::drawBox(int cx, int cy, int rx, int ry, int border, int fill) {
    drawing_mode(DRAW_MODE_MASKED_PATTERN, bitmaps[GFX_PATTERN], 0, 0);
    rectfill(backbuffer, cx - rx, cy - ry, cx + rx, cy + ry, fill);
    solid_mode();
    rect(backbuffer, cx - rx, cy - ry, cx + rx, cy + ry, border);
}

void GameState::drawArenaTiles() {
    // The world's arena: the menu's, or while a match plays, the match's.
    const Arena& arena = *world.arena;
    for (int row = 0; row < ARENA_ROWS; ++row) {
        for (int column = 0; column < ARENA_COLUMNS; ++column) {
            int kind = arena.tileAt(row, column);
            int id = kind >= 0 && kind < 10 ? tileImages[kind] : -1;
            if (id < 0 || !bitmaps[id])
                continue;
            // Still: a cell whose tile changes is noted by the repaint itself.
            drawImagePiece(bitmaps[id], CELL_SIZE * column, CELL_SIZE * row,
                           arena.isMirrored(row, column), false);
        }
    }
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
