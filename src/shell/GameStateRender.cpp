// The game's match frames: the match picture drawn through the game's
// AllegroMatchView into the back buffer and shown, whole or only where it
// changed.
#include "shell/GameStateRender.h"

#include "shell/GameState.h"
#include "shell/ScaledDisplay.h"

#include <allegro.h>

MatchPicture GameState::picture(bool matchOver, bool timeUp, int winner) const {
    return MatchPicture{world, greenPlayerName, redPlayerName, matchOver, timeUp, winner};
}

void GameState::drawMatchFrame(const MatchPicture& picture) {
    matchView.drawLive(picture);
    if (!screen)
        return;
    if (repaint.wasWhole()) {
        ScaledDisplay::instance().present(backbuffer);
        return;
    }
    ScaledDisplay::instance().presentAreas(backbuffer, repaint.rects(), repaint.rectCount());
}

void GameState::drawMatchFrame(bool matchOver, bool timeUp, int winner) {
    drawMatchFrame(picture(matchOver, timeUp, winner));
}

void GameState::composeMatchFrame(bool matchOver, bool timeUp, int winner) {
    matchView.drawWhole(picture(matchOver, timeUp, winner));
}

void GameState::drawPanel(bool showClock) {
    matchView.drawPanel(picture(false, false, -1), showClock);
}

void GameState::drawTanks(Vec2 greenPoint, Vec2 redPoint) {
    matchView.drawTanks(world, greenPoint, redPoint);
}

void GameState::drawParticle(const Particle& particle) {
    matchView.drawParticle(particle);
}

void GameState::drawParticles(int particleClass) {
    matchView.drawParticles(world, particleClass);
}

void GameState::drawEndOfMatch(bool timeUp, int winner) {
    matchView.drawEndOfMatch(picture(true, timeUp, winner));
}
