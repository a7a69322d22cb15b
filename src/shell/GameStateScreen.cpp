// The menu screens' backdrop: the arena's tiles, the panel without its clock
// and both tanks, drawn with the match picture's own pieces.
#include "shell/GameState.h"

#include <allegro.h>

namespace {
// Image drawn for each tile kind (floor and the start markers draw nothing).
const int tileImages[10] = {-1,        GFX_ROCK0, GFX_ROCK1,     GFX_ROCK2, GFX_ROCK3,
                            GFX_ROCK4, GFX_ROCK5, GFX_ROCKSOLID, -1,        -1};
} // namespace

void GameState::drawArenaTiles() {
    for (int row = 0; row < ARENA_ROWS; ++row) {
        for (int column = 0; column < ARENA_COLUMNS; ++column) {
            int kind = arena.tileAt(row, column);
            int id = kind >= 0 && kind < 10 ? tileImages[kind] : -1;
            if (id < 0 || !resources_.image(id))
                continue;
            // Still: a cell whose tile changes is noted by the repaint itself.
            drawImagePiece(resources_.image(id), CELL_SIZE * column, CELL_SIZE * row,
                           arena.isMirrored(row, column), false);
        }
    }
}

void GameState::drawBackdrop() {
    clear_to_color(canvas_.bitmap(), palette().background);
    drawArenaTiles();
    drawPanel(false);
    drawTanks(greenTank.position, redTank.position);
}
