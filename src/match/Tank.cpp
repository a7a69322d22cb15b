#include "match/Tank.h"

void Tank::turnGun(float) {}
void Tank::turnBody(float) {}
void Tank::switchLever() {}
void Tank::updateSpeed(float, float) {}
void Tank::changeHeat(float, float) {}
void Tank::takeDamage(float) {}
bool Tank::countDownReload(bool) {
    return false;
}
void Tank::resetTank(Cell, float, float) {}
