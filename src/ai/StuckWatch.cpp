#include "ai/StuckWatch.h"

#include "ai/Gunnery.h"

#include <cmath>

bool StuckWatch::update(Vec2 position, float bodyAngle, bool tryingToMove, bool tryingToTurn) {
    if (!tryingToMove && !tryingToTurn) {
        reset();
        return false;
    }
    if (!anchored_ || lengthOf(position - anchor_) >= MIN_TRAVEL ||
        std::fabs(angleBetween(anchorAngle_, bodyAngle)) >= MIN_TURN) {
        anchored_ = true;
        anchor_ = position;
        anchorAngle_ = bodyAngle;
        count_ = 0;
        return false;
    }
    if (++count_ >= limit_) {
        reset();
        return true;
    }
    return false;
}
