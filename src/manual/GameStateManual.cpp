// The manual viewer.
#include "app/GameState.h"

void GameState::viewManual() {}
