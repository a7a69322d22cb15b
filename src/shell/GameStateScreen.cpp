// The menu screens' backdrop: the arena's tiles, the panel without its clock
// and both tanks, drawn with the match picture's own pieces.
#include "shell/GameState.h"

#include <allegro.h>

void GameState::drawArenaTiles() {
    // The world's arena: the menu's, or while a match plays, the match's.
    matchView_.drawArenaTiles(*stage_.world().arena);
}

void GameState::drawBackdrop() {
    drawBackdrop(roster_.greenName(), roster_.redName());
}

void GameState::drawBackdrop(const std::string& greenName, const std::string& redName) {
    clear_to_color(canvas_.bitmap(), palette().background);
    drawArenaTiles();
    matchView_.drawPanel(MatchPicture{stage_.world(), greenName, redName, false, false, -1}, false);
    drawTanks(stage_.world().greenTank.position, stage_.world().redTank.position);
}
