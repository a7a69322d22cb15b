#pragma once
// The gunnery of a computer driver, from the game's own rules: where to aim
// to meet a moving tank, where a shot fired now would end, whether the heat
// allows a shot, and whether a straight line between two points is free of
// rock.
#include "arena/Arena.h"
#include "match/Vec2.h"

#include <cstdint>

struct Constants;
class MatchWorld;

// Distance from a tank's centre to where its shot appears (its muzzle).
constexpr float MUZZLE_OFFSET = 20.0f;

struct LeadSolution {
    float angle;       // gun angle, degrees
    float flightTicks; // updates the shot flies until it meets the target
    Vec2 aimPoint;     // where the target will be then
};

// The gun angle from `shooter` that meets a target at `target` moving by
// `targetVelocity` per update, for a shot appearing MUZZLE_OFFSET from the
// shooter and flying `shotSpeed` per update. `leadFactor` scales the
// target's movement (0: aim at the target as it is). When the target
// outruns the shot, aims straight at it.
LeadSolution leadTarget(Vec2 shooter, Vec2 target, Vec2 targetVelocity, float shotSpeed,
                        float leadFactor);

// Where a tank will be after each of the next `count` updates if its lever
// stays where it is and its hull keeps turning by `turnRate` degrees per
// update (0: keeps its heading): its speed goes towards the lever's top
// speed by `acceleration` per update (in neutral it coasts to a stop), and
// it stops where rock lies ahead. out[k] is the position after k + 1
// updates.
void forecastMotion(const Arena& arena, Vec2 position, float speed, float bodyAngle, float lever,
                    float acceleration, float topSpeed, int count, Vec2* out,
                    float turnRate = 0.0f);

// Whether a shot from `muzzle` at `angle` flying `shotSpeed` per update
// meets a target following `path` (hull at `targetBody`) within `count`
// updates, rock not looked at: the quick test of an aim against a forecast.
bool shotMeets(Vec2 muzzle, float angle, float shotSpeed, const Vec2* path, int count,
               float targetBody);

// The gun angle from `shooter` that meets a target following `path` (as
// forecastMotion gives it): the first update at which the shot, appearing
// MUZZLE_OFFSET out and flying `shotSpeed` per update, has come as far as
// the target is then.
LeadSolution leadAlong(Vec2 shooter, const Vec2* path, int count, float shotSpeed);

// What a tank can do before a shot gets there, as seen by someone who
// cannot read its mind: keep its lever, stop it, or reverse it (from
// neutral: drive forward or back), its hull turning as seen; then each of
// these with the hull turning the two other ways (of left, none, right).
constexpr int LEVER_FUTURES = 3;
constexpr int TANK_FUTURES = 9;
struct FuturesAim {
    LeadSolution lead; // the aim, the flight and the aim point of the first future
    int futures;       // how many futures were forecast
    int met;           // how many of them the aim meets (rock not looked at)
};
// Forecasts the futures of a tank at `position` (speed, hull, lever -1/0/+1,
// top speed, hull turn per update) into paths[k * count .. k * count +
// count - 1], `futures` of them (1: only keeping its lever), and gives the
// aim from `from` that meets the most: the lead at each future or the
// middle of their spread (the first of equals).
FuturesAim aimAtFutures(const Arena& arena, const Constants& c, Vec2 from, Vec2 position,
                        float speed, float bodyAngle, int lever, float topSpeed, float turnRate,
                        int futures, int count, Vec2* paths);

enum class ShotEnd { Target, Rock, Away };

struct ShotTrace {
    ShotEnd end = ShotEnd::Away;
    Cell rock = {-1, -1}; // the cell of the rock it strikes
    std::int32_t ticks = 0;
};

// Follows a shot fired from `muzzle` at `angle` step by step as the match
// moves it, against the arena's rock masks as they are and a target tank at
// `target` (hull angle `targetBody`) moving by `targetVelocity` per update.
// The world is only read.
ShotTrace traceShot(const MatchWorld& world, Vec2 muzzle, float angle, Vec2 target,
                    Vec2 targetVelocity, float targetBody);
// The same against a target following `path` (its position at shot step k is
// path[k - 1], and stays at the last one after the path ends).
ShotTrace traceShotAlong(const MatchWorld& world, Vec2 muzzle, float angle, const Vec2* path,
                         int count, float targetBody);

// Whether the gun may fire with this heat. A gun at or above three quarters
// of maxHeat cannot fire at all. With discipline it also holds a shot that
// would leave it that hot, unless that shot finishes the fight.
bool heatAllowsShot(float heat, const Constants& c, bool discipline, bool finishingShot);
// Within this range (pixels) a shot that lands is fired even if it locks the
// gun: holding it only hands the other tank the first hit.
constexpr float CLOSE_DUEL_RANGE = 260.0f;

// True when no rock or solid rock cell lies on the straight line from a to b
// (the cells at both ends are not looked at).
bool clearLine(const Arena& arena, Vec2 a, Vec2 b);

// The cell holding a point (may lie outside the grid).
Cell cellOf(Vec2 p);
Vec2 cellCentre(Cell c);
// b - a folded into (-180, 180].
float angleBetween(float a, float b);
