#pragma once
// The four computer opponents and what sets them apart: how late they see
// the other tank move, how far off their aim is, how well they lead a moving
// target, how they treat the gun's heat, whether they take cover and how
// often they look for a new route.
#include <cstdint>

// Master drives like the Ace and, in a fight, chooses its hull turns and
// lever by playing candidate plans forward in a snapshot of the match
// (ai/MasterPlanner.h).
enum class AiLevel : std::int32_t { Rookie = 0, Veteran = 1, Ace = 2, Master = 3 };

constexpr int AI_LEVEL_COUNT = 4;

struct AiSkill {
    // Updates between what happens and what the driver sees of the other
    // tank (its position and movement).
    std::int32_t reactionTicks;
    // Each shot is aimed off by a fresh random angle within +/- this (degrees).
    float aimErrorDegrees;
    // How much of the target's movement over the shot's flight it allows for
    // (0 aims where the target is, 1 where it will be).
    float leadFactor;
    // Half the width, in pixels at the target, within which the gun counts
    // as aimed.
    float aimSlackPixels;
    // Fires only when its own simulation of the shot's flight meets the
    // target (otherwise a clear line is enough, or, without checkLine, any).
    bool predictHit;
    bool checkLine;
    // Keeps the heat low enough that the gun still fires after the next shot
    // (a finishing shot is always allowed).
    bool heatDiscipline;
    // Backs off to cover when its armour is low and the other's is high.
    bool useCover;
    // Keeps moving across the other tank's line of fire while it fights,
    // turning back at random moments.
    bool dodge;
    // Drives backwards when the way on lies behind it.
    bool reverseDriving;
    // Updates between two route searches.
    std::int32_t replanTicks;
    // Pixels: beyond this it closes in even with a clear line.
    float engageRange;
    // Plans its moves in a fight by playing them forward in a snapshot.
    bool planAhead;
    // Keeps out of the line of a gun held still (a player camping with fire
    // held): routes round it and does not stop to fight inside it.
    bool avoidLineOfFire;
    // Updates of route cost, at most, of its own taste per cell: of two
    // nearly equal ways each driver and each seed takes its own.
    float routeTaste;
    // It starts to move within this many updates of the start (a person
    // takes a moment to get going; each seed its own).
    std::int32_t startSpread;
    // Gets out of the way of the other tank's shots in flight, wherever it
    // is and whatever it is doing: 0 never, 1 with the lever, 2 with the
    // lever and, for a shot that comes along the hull, the hull, 3 with the
    // lever and the hull.
    std::int32_t dodgeShots;
    // Against a target that changes its mind, a shot must meet it whatever
    // it does with its lever (LEVER_FUTURES) or with its lever and its hull
    // (TANK_FUTURES).
    std::int32_t surety;
};

const AiSkill& aiSkill(AiLevel level);
// "Rookie", "Veteran", "Ace", "Master".
const char* aiLevelName(AiLevel level);
// Reads a level name in any letter case; false for anything else.
bool parseAiLevel(const char* text, AiLevel& out);
// The level names for a message: "rookie, veteran, ace or master".
const char* aiLevelChoices();
