#pragma once
#include "arena/Arena.h"
#include "match/Vec2.h"

#include <cstdint>

// A tank's hull corners lie this far from its centre (the match probes them
// against rock before every hull turn and move), and a hit knocks a tank
// this far back, whatever lies there. The match uses them, and so does any
// driver that must foresee where its hull can go.
constexpr float TANK_CORNER_RADIUS = 18.0f;
constexpr float TANK_KNOCK_BACK = 5.0f;

// One tank of a match. Fields and their order follow the game's data model.
struct Tank {
    float bodyAngle = 0.0f;
    float gunAngle = 0.0f;
    float heat = 0.0f;
    float armor = 0.0f;
    Vec2 position;
    Vec2 velocity;
    float speed = 0.0f;
    float lever = 0.0f;               // +1 forward, 0 neutral, -1 reverse
    float lastLeverDirection = -1.0f; // the engaged direction the lever last left
    std::int32_t reloadCounter = 0;   // updates until the gun is ready; 0 = ready

    void turnGun(float d);
    void turnBody(float d);
    void switchLever();
    void updateSpeed(float a, float limit);
    void changeHeat(float d, float maxHeat);
    void takeDamage(float d);
    // True exactly when the gun has just become ready.
    bool countDownReload(bool overheated);
    // Start state: centre of the start cell, both angles = angle, cold, full armour.
    void resetTank(Cell start, float angle, float maxArmor);
};
