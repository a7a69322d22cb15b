// The game's match frames: the match picture drawn through the game's
// AllegroMatchView into the back buffer and shown, whole or only where it
// changed.
#include "shell/GameStateRender.h"

#include "shell/GameState.h"
#include "shell/Platform.h"

// The values go in by position, so their order must match MatchPicture. The hint and the question
// are not set here; a caller that wants them sets them on the result.
MatchPicture GameState::picture(bool matchOver, bool timeUp, int winner) const {
    return MatchPicture{stage_.world(), roster_.greenName(), roster_.redName(), matchOver, timeUp,
                        winner};
}

void GameState::drawMatchFrame(const MatchPicture& picture) {
    // Drawing comes before the repaint questions, whose answers choose between presenting the
    // whole bitmap and only the listed areas.
    matchView_.drawLive(picture);
    if (repaint_.wasWhole())
        platform_->present(canvas_.bitmap());
    else
        platform_->presentAreas(canvas_.bitmap(), repaint_.shown(), repaint_.shownCount());
}

void GameState::drawMatchFrame(bool matchOver, bool timeUp, int winner) {
    drawMatchFrame(picture(matchOver, timeUp, winner));
}

// Draws the whole picture but presents nothing; showing it is left to the caller.
void GameState::composeMatchFrame(bool matchOver, bool timeUp, int winner) {
    matchView_.drawWhole(picture(matchOver, timeUp, winner));
}

void GameState::drawPanel(bool showClock) {
    // The panel is drawn as for a match still running: not over, time not up, and -1 for the
    // winner.
    matchView_.drawPanel(picture(false, false, -1), showClock);
}

void GameState::drawTanks(Vec2 greenPoint, Vec2 redPoint) {
    matchView_.drawTanks(stage_.world(), greenPoint, redPoint);
}

void GameState::drawParticles(int particleClass) {
    matchView_.drawParticles(stage_.world(), particleClass);
}

void GameState::drawEndOfMatch(bool timeUp, int winner) {
    // The match is always passed as over here; only timeUp and the winner vary.
    matchView_.drawEndOfMatch(picture(true, timeUp, winner));
}
