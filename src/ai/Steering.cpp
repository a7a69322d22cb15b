#include "ai/Steering.h"

#include "ai/Gunnery.h"
#include "config/Constants.h"

#include <cmath>

int signOf(float v) {
    return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0);
}

int leverOf(const Tank& t) {
    return signOf(t.lever);
}

void pressTowards(float latch, int wanted, bool& leftPress, bool& rightPress) {
    leftPress = false;
    rightPress = false;
    const int current = signOf(latch);
    if (current == wanted)
        return;
    if (wanted < 0)
        leftPress = true; // starts a left turn, or reverses a right one at once
    else if (wanted > 0)
        rightPress = true;
    else if (current < 0)
        leftPress = true; // a second press of the same key stops the turn
    else
        rightPress = true;
}

GunTurn gunTurnTowards(float gunAngle, int bodyTurn, float wanted, const Constants& c) {
    const float bodyStep = static_cast<float>(bodyTurn) * c.bodyRotationSpeed;
    const float error = angleBetween(gunAngle + bodyStep, wanted);
    return {std::fabs(error) > 0.5f * c.gunRotationSpeed ? signOf(error) : 0, error};
}
