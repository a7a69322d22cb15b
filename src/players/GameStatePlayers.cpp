// The players' screens: scoreboard start-up, saving, Choose Players, Scores.
#include "app/GameState.h"

void GameState::initScoreboard() {}
void GameState::saveScoreboard() {}
void GameState::choosePlayers() {}
void GameState::viewScores() {}
