/*
 * Works out where to point a gun and what a shot would do, from positions, speeds and the rock
 * grid, and keeps no state between calls. Two kinds of target are served: one moving in a straight
 * line, solved as a quadratic, and one following a forecast path, searched update by update. For a
 * target whose next moves are unknown, several paths are forecast, an aim is derived from each,
 * and the candidate aims are tested against every path. Full traces also look at rock masks pixel
 * by pixel, while the path tests skip rock for speed.
 */
#include "ai/Gunnery.h"

#include "ai/RouteMap.h"
#include "config/Constants.h"
#include "match/MatchWorld.h"

#include <cmath>

namespace {
// A shot this far off the screen is still followed, and can still meet a target there.
constexpr float SHOT_MARGIN = 20.0f;
// No point farther than this from a tank's centre is inside it.
constexpr float PASS_RADIUS = 22.0f;
// Bounds the trace for a shot that meets nothing and does not leave, such as one with no speed.
constexpr std::int32_t MAX_TRACE_STEPS = 400;

// The rock kind of the pixel under p as the shot sees it (the masks of the
// images), without wearing anything down; -1 for none.
int rockAt(const MatchWorld& world, Vec2 p) {
    // The bound is -1 because the cast below truncates towards zero, so -0.5 still reads pixel 0.
    // Written as a negated test, it also turns away NaN before the cast.
    if (!(p.x > -1.0f && p.x < static_cast<float>(world.screenWidth)))
        return -1;
    if (!(p.y > -1.0f && p.y < static_cast<float>(world.screenHeight)))
        return -1;
    int px = static_cast<int>(p.x);
    int py = static_cast<int>(p.y);
    int row = py / CELL_SIZE;
    int column = px / CELL_SIZE;
    int kind = world.arena->tileAt(row, column);
    if (!isRockKind(kind))
        return -1;
    int u = px - CELL_SIZE * column;
    int v = py - CELL_SIZE * row;
    // A mirrored tile is drawn flipped left to right, so its mask column is counted from the other
    // edge.
    if (world.arena->isMirrored(row, column))
        u = CELL_SIZE - 1 - u;
    // Without masks the whole rock cell counts as solid. The index relies on the isRockKind check
    // above.
    if (world.masks && !world.masks->solid[kind - TILE_RUBBLE][v][u])
        return -1;
    return kind;
}
} // namespace

LeadSolution leadTarget(Vec2 shooter, Vec2 target, Vec2 targetVelocity, float shotSpeed,
                        float leadFactor) {
    LeadSolution s;
    Vec2 v = leadFactor * targetVelocity;
    Vec2 d = target - shooter;
    // |d + v t| = MUZZLE_OFFSET + shotSpeed t, solved for the first t >= 0.
    double vx = v.x, vy = v.y, dx = d.x, dy = d.y;
    double sp = shotSpeed;
    // Squaring both sides gives a t² + b t + c = 0. For a target at rest 200 away and a shot speed
    // of 10, a = -100, b = -400 and c = 39600, with roots 18 and -22; 18 is right, as 20 + 10 * 18
    // = 200.
    double a = vx * vx + vy * vy - sp * sp;
    double b = 2.0 * (dx * vx + dy * vy - MUZZLE_OFFSET * sp);
    double c = dx * dx + dy * dy - static_cast<double>(MUZZLE_OFFSET) * MUZZLE_OFFSET;
    double t = -1.0;
    if (c <= 0.0) {
        t = 0.0; // already within the muzzle's reach
    } else if (std::fabs(a) < 1e-9) {
        // With equal speeds the square term vanishes. Here c is positive, so only a negative b
        // gives a time ahead.
        if (b < 0.0)
            t = -c / b;
    } else {
        double disc = b * b - 4.0 * a * c;
        if (disc >= 0.0) {
            double root = std::sqrt(disc);
            double t1 = (-b - root) / (2.0 * a);
            double t2 = (-b + root) / (2.0 * a);
            // A negative a, the case of a shot faster than the target, swaps the order of the
            // roots.
            if (t1 > t2) {
                double x = t1;
                t1 = t2;
                t2 = x;
            }
            t = t1 >= 0.0 ? t1 : t2;
        }
    }
    // No meeting, NaN or an absurdly long flight all fall back to aiming at the target where it is
    // now.
    if (!(t >= 0.0) || t > 1000.0)
        t = 0.0;
    s.flightTicks = static_cast<float>(t);
    s.aimPoint = target + s.flightTicks * v;
    s.angle = angleOf(s.aimPoint - shooter);
    return s;
}

namespace {
ShotTrace trace(const MatchWorld& world, Vec2 muzzle, float angle, Vec2 target, Vec2 targetVelocity,
                const Vec2* path, int count, float targetBody) {
    ShotTrace trace;
    if (!world.arena || !world.constants)
        return trace;
    const float W = static_cast<float>(world.screenWidth);
    const float H = static_cast<float>(world.screenHeight);
    Vec2 step = polar(world.constants->shotSpeed, angle);
    Vec2 p = muzzle;
    Vec2 t = target;
    for (std::int32_t k = 1; k <= MAX_TRACE_STEPS; ++k) {
        p = p + step;
        // The first step uses path[0], because both shot and target have moved once by then.
        if (path)
            t = path[k - 1 < count ? k - 1 : count - 1];
        else
            t = t + targetVelocity;
        // The target is tested before rock, so a step that reaches both counts as a hit on the
        // tank.
        if (MatchWorld::insideTank(p, t, targetBody)) {
            trace.end = ShotEnd::Target;
            trace.ticks = k;
            return trace;
        }
        if (p.x < -SHOT_MARGIN || p.x > W + SHOT_MARGIN || p.y < -SHOT_MARGIN ||
            p.y > H + SHOT_MARGIN)
            break;
        if (rockAt(world, p) >= 0) {
            trace.end = ShotEnd::Rock;
            trace.rock = cellOf(p);
            trace.ticks = k;
            return trace;
        }
    }
    // Reached by leaving the margin or running out of steps; ticks stays 0.
    trace.end = ShotEnd::Away;
    return trace;
}
} // namespace

ShotTrace traceShot(const MatchWorld& world, Vec2 muzzle, float angle, Vec2 target,
                    Vec2 targetVelocity, float targetBody) {
    return trace(world, muzzle, angle, target, targetVelocity, nullptr, 0, targetBody);
}

ShotTrace traceShotAlong(const MatchWorld& world, Vec2 muzzle, float angle, const Vec2* path,
                         int count, float targetBody) {
    // An empty path has no last position to hold, and clamping would index path[-1].
    if (!path || count <= 0)
        return ShotTrace();
    return trace(world, muzzle, angle, path[0], Vec2(), path, count, targetBody);
}

void forecastMotion(const Arena& arena, Vec2 position, float speed, float bodyAngle, float lever,
                    float acceleration, float topSpeed, int count, Vec2* out, float turnRate) {
    Vec2 heading = polar(1.0f, bodyAngle);
    // A turning hull's heading is turned on by the same small rotation each
    // update.
    const Vec2 turn = polar(1.0f, turnRate);
    for (int k = 0; k < count; ++k) {
        if (turnRate != 0.0f)
            heading = {heading.x * turn.x - heading.y * turn.y,
                       heading.x * turn.y + heading.y * turn.x};
        if (lever == 0.0f) {
            // Coasting is clamped at zero from either side: at speed 0.3 and acceleration 0.5 it
            // becomes 0, not -0.2, so the tank never creeps backwards.
            speed = speed > 0.0f ? (speed - acceleration > 0.0f ? speed - acceleration : 0.0f)
                                 : (speed + acceleration < 0.0f ? speed + acceleration : 0.0f);
        } else {
            speed += acceleration * lever;
            if (speed > topSpeed)
                speed = topSpeed;
            if (speed < -topSpeed)
                speed = -topSpeed;
        }
        // Rock just ahead of the hull's front (or back) stops it for as long
        // as it drives that way.
        const float side = speed >= 0.0f ? 14.0f : -14.0f;
        const Vec2 next = position + speed * heading;
        const Cell c = cellOf(next + side * heading);
        // Leaving the grid blocks a move just as rock does. A blocked move keeps the position but
        // not a zero speed, so the tank goes on as soon as its heading or lever points it clear.
        if (!isRockKind(arena.tileAt(c.row, c.column)) && c.row >= 0 && c.column >= 0 &&
            c.row < ARENA_ROWS && c.column < ARENA_COLUMNS)
            position = next;
        out[k] = position;
    }
}

bool shotMeets(Vec2 muzzle, float angle, float shotSpeed, const Vec2* path, int count,
               float targetBody) {
    const Vec2 step = polar(shotSpeed, angle);
    const Vec2 along = polar(1.0f, angle);
    Vec2 p = muzzle;
    for (int k = 0; k < count; ++k) {
        p = p + step;
        const Vec2 d = path[k] - p;
        // The cheap distance test spares the exact hull test for most steps.
        if (d.x * d.x + d.y * d.y < PASS_RADIUS * PASS_RADIUS &&
            MatchWorld::insideTank(p, path[k], targetBody))
            return true;
        // Well past the target: a tank is slower than a shot, it is not met.
        if (d.x * along.x + d.y * along.y < -2.0f * PASS_RADIUS)
            return false;
    }
    return false;
}

LeadSolution leadAlong(Vec2 shooter, const Vec2* path, int count, float shotSpeed) {
    LeadSolution s;
    s.flightTicks = 0.0f;
    s.aimPoint = count > 0 ? path[0] : shooter;
    for (int k = 0; k < count; ++k) {
        // path[k] is the position after k + 1 updates, so the shot has flown k + 1 steps too.
        const float reach = MUZZLE_OFFSET + shotSpeed * static_cast<float>(k + 1);
        if (lengthOf(path[k] - shooter) <= reach) {
            s.flightTicks = static_cast<float>(k + 1);
            s.aimPoint = path[k];
            break;
        }
        // If the shot never catches up, the last point of the path and its full length remain as
        // the answer.
        s.aimPoint = path[k];
        s.flightTicks = static_cast<float>(k + 1);
    }
    s.angle = angleOf(s.aimPoint - shooter);
    return s;
}

FuturesAim aimAtFutures(const Arena& arena, const Constants& c, Vec2 from, Vec2 position,
                        float speed, float bodyAngle, int lever, float topSpeed, float turnRate,
                        int futures, int count, Vec2* paths) {
    // The first entry is the lever as it stands: 1 gives {1, 0, -1}, 0 gives {0, 1, -1}.
    const int levers[LEVER_FUTURES] = {lever, lever != 0 ? 0 : 1, lever != 0 ? -lever : -1};
    // The turns it is not making: of left, none and right, the two others.
    const float rate = c.bodyRotationSpeed;
    // Snapping to the full rate lets the exact comparisons below pick the two other turns without
    // repeating the one seen.
    const float seen = turnRate > 0.0f ? rate : (turnRate < 0.0f ? -rate : 0.0f);
    const float turns[3] = {turnRate, seen == -rate ? 0.0f : -rate, seen == rate ? 0.0f : rate};
    const int n = futures < 1 ? 1 : (futures > TANK_FUTURES ? TANK_FUTURES : futures);
    LeadSolution leads[TANK_FUTURES];
    for (int k = 0; k < n; ++k) {
        // The lever varies fastest: k = 4 takes levers[1] with turns[1]. The caller's buffer must
        // hold n * count points.
        forecastMotion(arena, position, speed, bodyAngle,
                       static_cast<float>(levers[k % LEVER_FUTURES]), c.acceleration, topSpeed,
                       count, paths + k * count, turns[k / LEVER_FUTURES]);
        leads[k] = leadAlong(from, paths + k * count, count, c.shotSpeed);
    }
    FuturesAim out = {leads[0], n, 1};
    if (n == 1)
        return out;
    float low = 0.0f;
    float high = 0.0f;
    float flight = 0.0f;
    for (int k = 0; k < n; ++k) {
        // Offsets are taken from the first lead, so angles either side of the wrap compare
        // properly. Offsets from -4 to 10 make the middle aim the first lead plus 3.
        const float off = angleBetween(leads[0].angle, leads[k].angle);
        low = off < low ? off : low;
        high = off > high ? off : high;
        flight = leads[k].flightTicks > flight ? leads[k].flightTicks : flight;
    }
    // The 30 extra updates let an aim meet a path later than its own lead, without reading past
    // count.
    const int window =
        static_cast<int>(flight) + 30 < count ? static_cast<int>(flight) + 30 : count;
    float aims[TANK_FUTURES + 1];
    for (int k = 0; k < n; ++k)
        aims[k] = leads[k].angle;
    aims[n] = wrapAngle(leads[0].angle + 0.5f * (low + high));
    out.met = -1;
    for (int a = 0; a <= n; ++a) {
        int met = 0;
        const Vec2 muzzle = from + polar(MUZZLE_OFFSET, aims[a]);
        for (int k = 0; k < n; ++k)
            met += shotMeets(muzzle, aims[a], c.shotSpeed, paths + k * count, window, bodyAngle)
                       ? 1
                       : 0;
        // Starting from -1 makes the first aim count even if it meets nothing; the strict
        // comparison then keeps the earlier of equals.
        if (met > out.met) {
            out.met = met;
            out.lead.angle = aims[a];
        }
    }
    return out;
}

bool heatAllowsShot(float heat, const Constants& c, bool discipline, bool finishingShot) {
    const float limit = 0.75f * c.maxHeat;
    // This limit holds even for a finishing shot.
    if (heat >= limit)
        return false;
    if (!discipline || finishingShot)
        return true;
    // The gun cools by heatFalloff in the update it fires, then takes its
    // heatGainPerShot.
    return heat - c.heatFalloff + c.heatGainPerShot < limit;
}

bool clearLine(const Arena& arena, Vec2 a, Vec2 b) {
    Vec2 d = b - a;
    float len = lengthOf(d);
    Cell first = cellOf(a);
    Cell last = cellOf(b);
    // Samples lie less than 6 pixels apart: a length of 60 gives 11 steps. Coinciding points give
    // one step, no samples and a clear line.
    int steps = static_cast<int>(len / 6.0f) + 1;
    for (int i = 1; i < steps; ++i) {
        float f = static_cast<float>(i) / static_cast<float>(steps);
        Cell c = cellOf(a + f * d);
        if ((c.row == first.row && c.column == first.column) ||
            (c.row == last.row && c.column == last.column))
            continue;
        if (isRockKind(arena.tileAt(c.row, c.column)))
            return false;
    }
    return true;
}

Cell cellOf(Vec2 p) {
    // Floor, not a plain cast, puts x = -5 in column -1 rather than 0, so points off the grid are
    // not taken for its first cells.
    int column = static_cast<int>(std::floor(p.x / static_cast<float>(CELL_SIZE)));
    int row = static_cast<int>(std::floor(p.y / static_cast<float>(CELL_SIZE)));
    return {row, column};
}

Vec2 cellCentre(Cell c) {
    return {static_cast<float>(c.column * CELL_SIZE + CELL_SIZE / 2),
            static_cast<float>(c.row * CELL_SIZE + CELL_SIZE / 2)};
}

float angleBetween(float a, float b) {
    // fmod leaves a value between -360 and 360, so one correction is enough: from 350 to 10 gives
    // -340, then 20.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    else if (d <= -180.0f)
        d += 360.0f;
    return d;
}
