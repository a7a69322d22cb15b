#include "match/Tank.h"

void Tank::turnGun(float d) {
    gunAngle = wrapAngle(gunAngle + d);
}

void Tank::turnBody(float d) {
    bodyAngle = wrapAngle(bodyAngle + d);
    gunAngle = wrapAngle(gunAngle + d);
}

// Forward, neutral, reverse, neutral, forward, ...: from neutral the lever
// goes the other way from the direction it last left.
void Tank::switchLever() {
    if (lever == 1.0f) {
        lastLeverDirection = 1.0f;
        lever = 0.0f;
    } else if (lever == -1.0f) {
        lastLeverDirection = -1.0f;
        lever = 0.0f;
    } else {
        lever = lastLeverDirection == 1.0f ? -1.0f : 1.0f;
    }
}

void Tank::updateSpeed(float a, float limit) {
    if (lever == 0.0f) {
        // Neutral: coast towards 0 without crossing it; no limit applies.
        if (speed >= 0.0f) {
            speed = speed - a;
            if (speed < 0.0f)
                speed = 0.0f;
        } else {
            speed = speed + a;
            if (speed > 0.0f)
                speed = 0.0f;
        }
        return;
    }
    speed = speed + a * lever;
    if (speed < -limit)
        speed = -limit;
    if (speed > limit)
        speed = limit;
}

void Tank::changeHeat(float d, float maxHeat) {
    heat = heat + d;
    if (heat < 0.0f)
        heat = 0.0f;
    if (heat > maxHeat)
        heat = maxHeat;
}

void Tank::takeDamage(float d) {
    armor = armor - d;
    if (armor < 0.0f)
        armor = 0.0f;
}

// An overheated gun never becomes ready: its counter stops at 1.
bool Tank::countDownReload(bool overheated) {
    if (reloadCounter <= 0)
        return false;
    reloadCounter = reloadCounter - 1;
    if (overheated && reloadCounter == 0)
        reloadCounter = 1;
    return reloadCounter == 0;
}

void Tank::resetTank(Cell start, float angle, float maxArmor) {
    bodyAngle = angle;
    gunAngle = angle;
    heat = 0.0f;
    armor = maxArmor;
    position = {static_cast<float>(CELL_SIZE * start.column + CELL_SIZE / 2),
                static_cast<float>(CELL_SIZE * start.row + CELL_SIZE / 2)};
    velocity = {0.0f, 0.0f};
    speed = 0.0f;
    lever = 0.0f;
    lastLeverDirection = -1.0f;
    reloadCounter = 0;
}
