/*
 * Counts the updates spent trying without headway, measured from a fixed anchor so that small
 * movements cannot pass for progress.
 */
#include "ai/StuckWatch.h"

#include "ai/Gunnery.h"

#include <cmath>

bool HeadwayAnchor::moved(Vec2 position, float bodyAngle) {
    if (anchored_ && lengthOf(position - anchor_) < MIN_TRAVEL &&
        std::fabs(angleBetween(anchorAngle_, bodyAngle)) < MIN_TURN)
        return false;
    anchored_ = true;
    anchor_ = position;
    anchorAngle_ = bodyAngle;
    return true;
}

bool StuckWatch::update(Vec2 position, float bodyAngle, bool tryingToMove, bool tryingToTurn) {
    if (!tryingToMove && !tryingToTurn) {
        reset();
        return false;
    }
    if (anchor_.moved(position, bodyAngle)) {
        count_ = 0;
        return false;
    }
    // The first update after a reset only sets the anchor, so a limit of 18 reports on the 19th.
    if (++count_ >= limit_) {
        reset();
        return true;
    }
    return false;
}
