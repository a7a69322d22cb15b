// runMatch: the timed match loop around the shared logic update.
#include "app/GameState.h"

void GameState::runMatch() {}
