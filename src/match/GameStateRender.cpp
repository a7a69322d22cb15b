// Drawing of a match frame, the status panels, the tanks and the particles.
#include "app/GameState.h"

void GameState::drawMatchFrame(bool, bool, int) {}
void GameState::drawPanel(bool) {}
void GameState::drawTanks(Vec2, Vec2) {}
void GameState::drawParticle(const Particle&) {}
void GameState::drawParticles(int) {}
void GameState::drawEndOfMatch(bool, int) {}
