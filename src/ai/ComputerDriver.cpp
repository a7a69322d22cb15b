#include "ai/ComputerDriver.h"

#include "ai/Gunnery.h"
#include "config/Constants.h"

#include <cmath>

namespace {

// Within this many pixels of a cell's centre the tank counts as there.
constexpr float ARRIVED = 9.0f;
// Updates of backing out once stuck.
constexpr std::int32_t UNSTICK_TICKS = 50;
// With no new cell reached for this long while driving, it tries another way.
constexpr std::int64_t NO_HEADWAY_TICKS = 120;
// A gun ready and aimed that finds no line for this long: close in instead.
constexpr std::int32_t BLOCKED_TICKS = 40;
constexpr std::int32_t CLOSE_IN_TICKS = 90;
constexpr int COVER_SEARCH_DEPTH = 7;
// The legs of a weave last this many updates and up to WEAVE_SPREAD more.
constexpr std::int32_t WEAVE_MIN = 35;
constexpr int WEAVE_SPREAD = 50;
// A gun that has not turned on its hull for this long is held still.
constexpr std::int32_t STILL_GUN_TICKS = 15;
// Extra route cost of a cell in the line of a gun held still.
constexpr float LINE_OF_FIRE_COST = 120.0f;
// At most this long out of the fight to get out of a line of fire.
constexpr std::int32_t LEAVE_LINE_TICKS = 75;
// Breaking rock within this range of the other tank, it fires at the rock
// only with the gun at most this hot.
constexpr float BREACH_RANGE = 200.0f;
constexpr float BREACH_HEAT = 20.0f;
// Updates it waits, at most, for the other to open the last rock between them.
constexpr std::int32_t AMBUSH_MIN = 120;
constexpr int AMBUSH_SPREAD = 120;
// Updates over which the Veteran reads the other tank's speed for its lead.
constexpr std::int64_t SMOOTH_SPAN = 6;
// A lane one cell wide at least this many cells long, straight ahead on the
// way to the other tank, is where the first shot decides: whoever stands at
// one end, its gun on the other, as the other comes round the far end.
constexpr int LONG_LANE = 6;
// The other tank (out of sight, moving) within this much route cost
// (updates) is on its way to the lane's far end.
constexpr float LANE_WATCH_COST = 460.0f;
constexpr std::int32_t LANE_WAIT_MIN = 120;
constexpr int LANE_WAIT_SPREAD = 120;
// Its gun locked and the other's no more than this hotter: it takes cover.
constexpr float HOT_MARGIN = 5.0f;
// Pixels off a passage's axis, at most, from which it drives into the passage.
constexpr float LINE_UP_SLACK = 6.0f;
// A shot of the other tank's passing this far from the centre, at least,
// misses.
constexpr float DODGE_CLEAR = 24.0f;
// Updates: a hull turned square to a shot and driven off its line takes
// about this long.
constexpr int DODGE_REACT = 160;
// A shot within 15 degrees of the hull's axis comes along the hull.
constexpr float ALONG_HULL_COS = 0.966f;
// A target whose lever changed within this many updates may change it
// again before a shot gets there; so may one that this many shots in a row
// have missed.
constexpr std::int64_t CHANGE_MEMORY = 150;
constexpr std::int32_t MISSES_TO_DOUBT = 2;
// Its futures are weighed from this many updates before the gun is ready.
constexpr std::int32_t WEIGH_RELOAD = 3;
// After this many misses in a row it closes in for a while.
constexpr std::int32_t MISSES_TO_CLOSE_IN = 3;
// Updates it stands, at most, in the other's sight with a locked gun before
// it looks for cover whatever the other's heat.
constexpr std::int32_t STAND_LOCKED_TICKS = 20;

// A cell one wide: rock (or the edge) on two opposite sides. 0: not such a
// cell; otherwise the passage runs along 0 degrees (rock above and below)
// or 90 (rock left and right), given as 1 and 2.
int passageAxis(const Arena& arena, Cell c) {
    auto closed = [&](int r, int col) {
        return r < 0 || r >= ARENA_ROWS || col < 0 || col >= ARENA_COLUMNS ||
               isRockKind(arena.tileAt(r, col));
    };
    if (closed(c.row - 1, c.column) && closed(c.row + 1, c.column))
        return 1;
    if (closed(c.row, c.column - 1) && closed(c.row, c.column + 1))
        return 2;
    return 0;
}

// How far a hull at `bodyAngle` is turned off the axis of a passage
// (`passageAxis`: 1 along 0 degrees, 2 along 90), either way along it:
// -90 to 90 degrees.
float offPassage(int axis, float bodyAngle) {
    float off = angleBetween(axis == 1 ? 0.0f : 90.0f, bodyAngle);
    if (off > 90.0f)
        off -= 180.0f;
    else if (off < -90.0f)
        off += 180.0f;
    return off;
}

bool sameCell(Cell a, Cell b) {
    return a.row == b.row && a.column == b.column;
}

// Whether solid rock lies on the straight line between two points (their own
// cells not counted): cover that cannot be shot away.
bool solidBetween(const Arena& arena, Vec2 a, Vec2 b) {
    const Vec2 d = b - a;
    const Cell first = cellOf(a);
    const Cell last = cellOf(b);
    const int steps = static_cast<int>(lengthOf(d) / 6.0f) + 1;
    for (int i = 1; i < steps; ++i) {
        const Cell c = cellOf(a + (static_cast<float>(i) / static_cast<float>(steps)) * d);
        if (!sameCell(c, first) && !sameCell(c, last) &&
            arena.tileAt(c.row, c.column) == TILE_SOLID_ROCK)
            return true;
    }
    return false;
}

// Whether `rock` is the only rock on the straight line between two points
// (their own cells not counted).
bool onlyRockBetween(const Arena& arena, Vec2 a, Vec2 b, Cell rock) {
    const Vec2 d = b - a;
    const Cell first = cellOf(a);
    const Cell last = cellOf(b);
    const int steps = static_cast<int>(lengthOf(d) / 6.0f) + 1;
    bool met = false;
    for (int i = 1; i < steps; ++i) {
        const Cell c = cellOf(a + (static_cast<float>(i) / static_cast<float>(steps)) * d);
        if (sameCell(c, first) || sameCell(c, last) || !isRockKind(arena.tileAt(c.row, c.column)))
            continue;
        if (!sameCell(c, rock))
            return false;
        met = true;
    }
    return met;
}

// The four cells beside a cell: above, below, left, right.
constexpr int NEIGHBOUR_ROW[4] = {-1, 1, 0, 0};
constexpr int NEIGHBOUR_COLUMN[4] = {0, 0, -1, 1};

bool validCell(Cell c) {
    return c.row >= 0 && c.row < ARENA_ROWS && c.column >= 0 && c.column < ARENA_COLUMNS;
}

// The hull turn that squares a hull to the cells (the way it fits every
// lane): towards the nearest of 0, 90, 180 and 270 degrees, none once there.
int squaringTurn(float bodyAngle) {
    const float axis = 90.0f * std::floor((bodyAngle + 45.0f) / 90.0f);
    const float square = angleBetween(bodyAngle, axis);
    return std::fabs(square) > 0.7f ? signOf(square) : 0;
}

// The lever that drives a tank along its hull towards `goal`: forward when
// the goal lies ahead, reverse when behind, none within `slack` of abreast.
int leverAlongHull(const Tank& me, Vec2 goal, float slack) {
    const Vec2 to = goal - me.position;
    const Vec2 hull = polar(1.0f, me.bodyAngle);
    const float ahead = to.x * hull.x + to.y * hull.y;
    if (std::fabs(ahead) <= slack)
        return 0;
    return ahead > 0.0f ? 1 : -1;
}

// The reach of a hull's corners taken to be in rock, and how far its
// opposite corner may slide before it is, when judging a wedge.
constexpr float WEDGE_MARGIN = 1.0f;
constexpr float WEDGE_SLIDE = 6.0f;
// A turn is judged by where it takes the hull this many degrees on.
constexpr float WEDGE_LOOK = 10.0f;
// And a move by where it takes the hull this many pixels on.
constexpr float WEDGE_AHEAD = 6.0f;
// Updates it stands, at most, for want of a safe turn or move.
constexpr std::int32_t WEDGE_WAIT = 20;
// On its way to cover (losing, or its gun locked in the other's sight)
// standing is what it must not do: it waits only this long.
constexpr std::int32_t WEDGE_WAIT_FOR_COVER = 6;

// Whether a hull at `at` turned to `angle` risks a wedge, there or knocked
// `knock` further on: a corner in rock (reaching `margin` further) while the
// opposite corner is within `slide` of rock. The match nudges a hull away
// from a corner in rock, so the opposite corner is pushed into its rock
// too; with two opposite corners in rock neither a turn nor a move is
// allowed until the rock is shot away. A hull askew in a narrow lane is
// wedged so by the next hit.
bool wedgeRisk(const Arena& arena, Vec2 at, float angle, float margin, float slide, Vec2 knock) {
    auto inRock = [&](Vec2 from, int k, float reach) {
        const Vec2 p =
            from + polar(TANK_CORNER_RADIUS + reach, angle + static_cast<float>(45 + 90 * k));
        const Cell c = cellOf(p);
        return p.x >= 0.0f && p.y >= 0.0f && validCell(c) &&
               isRockKind(arena.tileAt(c.row, c.column));
    };
    for (const Vec2 from : {at, at + knock})
        for (int k = 0; k < 4; ++k)
            if (inRock(from, k, margin) && inRock(from, (k + 2) % 4, slide))
                return true;
    return false;
}

// Whether a cell is open ground: no rock (nor the edge) on any of its four
// sides.
bool openGround(const Arena& arena, Cell c) {
    for (int k = 0; k < 4; ++k) {
        const Cell n = {c.row + NEIGHBOUR_ROW[k], c.column + NEIGHBOUR_COLUMN[k]};
        if (!validCell(n) || isRockKind(arena.tileAt(n.row, n.column)))
            return false;
    }
    return true;
}

// Degrees off its axis beyond which a hull does not drive into a passage.
constexpr float ASKEW_ENTRY = 15.0f;
// A hull's way on is judged by where its leading corners get this many
// pixels on.
constexpr float CORNER_LOOK = 8.0f;

// Where a leading corner (`side` +1 or -1) of a hull driven `direction`
// (+1 forward, -1 back) along itself gets CORNER_LOOK pixels on.
Vec2 leadingCorner(const Tank& me, int direction, float side) {
    const float front = direction > 0 ? 0.0f : 180.0f;
    return me.position + polar(TANK_CORNER_RADIUS, me.bodyAngle + front + 45.0f * side) +
           polar(CORNER_LOOK * static_cast<float>(direction), me.bodyAngle);
}

// Whether a hull driven `direction` takes a leading corner into a passage
// one cell wide (not its own cell) while it is more than ASKEW_ENTRY off
// the passage's axis: the rock on either side of the passage would wedge it.
bool askewIntoPassage(const Arena& arena, const Tank& me, int direction) {
    const Cell own = cellOf(me.position);
    // Only from open ground: in a lane or at a turn into a side opening
    // the wedge rule's own test judges the move.
    if (!openGround(arena, own))
        return false;
    for (const float side : {1.0f, -1.0f}) {
        const Cell c = cellOf(leadingCorner(me, direction, side));
        if (!validCell(c) || sameCell(c, own) || isRockKind(arena.tileAt(c.row, c.column)))
            continue;
        const int axis = passageAxis(arena, c);
        if (axis == 0)
            continue;
        if (std::fabs(offPassage(axis, me.bodyAngle)) > ASKEW_ENTRY)
            return true;
    }
    return false;
}

// Whether a hull driven `direction` along itself finds no way on within a
// short way: rock or the screen's edge before its middle or either leading
// corner, or a passage it would enter askew.
bool wallAhead(const MatchWorld& world, const Tank& me, int direction) {
    const Vec2 points[3] = {
        me.position + polar(30.0f * static_cast<float>(direction), me.bodyAngle),
        leadingCorner(me, direction, 1.0f), leadingCorner(me, direction, -1.0f)};
    for (const Vec2 p : points) {
        const Cell c = cellOf(p);
        if (!validCell(c) || isRockKind(world.arena->tileAt(c.row, c.column)) || p.x < 16.0f ||
            p.y < 16.0f || p.x > static_cast<float>(world.screenWidth) - 16.0f ||
            p.y > static_cast<float>(world.screenHeight) - 16.0f)
            return true;
    }
    return askewIntoPassage(*world.arena, me, direction);
}

// Whether a rock cell can be shot away and lies in or next to a tank's cell.
bool breakableBy(const Arena& arena, Cell rock, Cell tank) {
    if (!validCell(rock) || std::abs(rock.row - tank.row) > 1 ||
        std::abs(rock.column - tank.column) > 1)
        return false;
    const std::int32_t kind = arena.tileAt(rock.row, rock.column);
    return kind >= TILE_ROCK1 && kind <= TILE_ROCK5;
}

} // namespace

std::uint32_t computerDriverSeed(std::uint32_t matchSeed, int tank) {
    return matchSeed * 2654435761u +
           static_cast<std::uint32_t>(tank == 0 ? 0x1234567u : 0x7654321u);
}

ComputerDriver::ComputerDriver(AiLevel level, std::uint32_t seed)
    : level_(level), skill_(aiSkill(level)), random_(seed) {
    aimError_ = random_.signedUnit() * skill_.aimErrorDegrees;
    // Its own taste in ways: a small cost of its own on every cell, so that
    // of two nearly equal routes each driver and each seed takes its own.
    for (int r = 0; r < ARENA_ROWS; ++r)
        for (int c = 0; c < ARENA_COLUMNS; ++c)
            taste_[r][c] = skill_.routeTaste * static_cast<float>(random_.below(1000)) / 1000.0f;
    weaveDirection_ = random_.below(2) == 0 ? 1 : -1;
    if (skill_.startSpread > 0)
        startDelay_ = random_.below(skill_.startSpread);
    if (skill_.planAhead)
        planner_.p = std::make_unique<MasterPlanner>();
}

void ComputerDriver::planIfDue(const MatchWorld& world, Cell goal, std::int64_t update,
                               const Tank& foe) {
    const std::int64_t since = update - lastPlan_;
    const bool moved = !sameCell(goal, route_.goal());
    if (!route_.built() || since >= skill_.replanTicks || (moved && since >= 4)) {
        // The line of a gun held still costs extra: the way round it is
        // taken when there is one.
        route_.clearExtra();
        for (int r = 0; r < ARENA_ROWS; ++r)
            for (int c = 0; c < ARENA_COLUMNS; ++c)
                route_.addExtra({r, c}, taste_[r][c]);
        if (skill_.avoidLineOfFire && foeGunStill_ >= STILL_GUN_TICKS) {
            const Vec2 along = polar(8.0f, foe.gunAngle);
            const Vec2 side = polar(20.0f, foe.gunAngle + 90.0f);
            Vec2 p = foe.position + polar(24.0f, foe.gunAngle);
            for (int k = 0; k < 100; ++k, p = p + along) {
                const Cell c = cellOf(p);
                if (!validCell(c) || isRockKind(world.arena->tileAt(c.row, c.column)))
                    break;
                route_.addExtra(c, LINE_OF_FIRE_COST);
                route_.addExtra(cellOf(p + side), LINE_OF_FIRE_COST);
                route_.addExtra(cellOf(p - side), LINE_OF_FIRE_COST);
            }
        }
        route_.build(*world.arena, goal, costs_);
        lastPlan_ = update;
    }
}

bool ComputerDriver::inLineOfGun(const Tank& me, const Tank& foe) {
    const Vec2 d = me.position - foe.position;
    const Vec2 g = polar(1.0f, foe.gunAngle);
    const float ahead = d.x * g.x + d.y * g.y;
    const float across = d.x * g.y - d.y * g.x;
    return ahead > 0.0f && std::fabs(across) < 24.0f;
}

ComputerDriver::Drive ComputerDriver::driveTo(const Tank& me, Vec2 point, bool stopThere,
                                              bool turnAhead, float aheadAngle) {
    Drive d;
    const Vec2 to = point - me.position;
    const float distance = lengthOf(to);
    if (stopThere && distance < 5.0f) {
        // Arrived to stay: stand and face the way on.
        if (turnAhead) {
            float e = angleBetween(me.bodyAngle, aheadAngle);
            d.turn = std::fabs(e) > 1.0f ? signOf(e) : 0;
        }
        return d;
    }
    float heading = angleOf(to);
    float error = angleBetween(me.bodyAngle, heading);
    lastError_ = error;
    int direction = 1;
    if (skill_.reverseDriving && std::fabs(error) > 110.0f && distance < 72.0f) {
        heading = wrapAngle(heading + 180.0f);
        error = angleBetween(me.bodyAngle, heading);
        direction = -1;
    }
    d.turn = std::fabs(error) > 1.0f ? signOf(error) : 0;
    // Drive on only while pointing at the spot; the nearer it is, the truer.
    float slack = distance * 0.5f;
    if (slack > 30.0f)
        slack = 30.0f;
    if (slack < 8.0f)
        slack = 8.0f;
    bool go = std::fabs(error) < slack;
    // Coast to a stop at the spot, or slow down for a sharp turn there.
    const float speed = std::fabs(me.speed);
    const float brake = speed * speed / (2.0f * accel_) + 2.0f;
    const bool sharp = turnAhead && std::fabs(angleBetween(heading, aheadAngle)) > 50.0f;
    if ((stopThere || sharp) && distance < brake)
        go = false;
    d.lever = go ? direction : 0;
    return d;
}

bool ComputerDriver::findCover(const MatchWorld& world, Cell from, Vec2 threat, Cell& step,
                               Cell& cover) {
    const Arena& arena = *world.arena;
    if (!validCell(from))
        return false;
    for (int r = 0; r < ARENA_ROWS; ++r)
        for (int c = 0; c < ARENA_COLUMNS; ++c)
            depth_[r][c] = -1;
    int head = 0;
    int tail = 0;
    queue_[tail++] = from;
    depth_[from.row][from.column] = 0;
    parent_[from.row][from.column] = from;
    // The nearest cell behind solid rock; else the nearest behind any rock.
    Cell found = {-1, -1};
    while (head < tail) {
        Cell c = queue_[head++];
        if (depth_[c.row][c.column] > 0 && !clearLine(arena, cellCentre(c), threat)) {
            if (!validCell(found))
                found = c;
            if (solidBetween(arena, cellCentre(c), threat)) {
                found = c;
                break;
            }
        }
        if (depth_[c.row][c.column] >= COVER_SEARCH_DEPTH)
            continue;
        for (int k = 0; k < 4; ++k) {
            Cell n = {c.row + NEIGHBOUR_ROW[k], c.column + NEIGHBOUR_COLUMN[k]};
            if (!validCell(n) || depth_[n.row][n.column] >= 0 ||
                isRockKind(arena.tileAt(n.row, n.column)))
                continue;
            depth_[n.row][n.column] = depth_[c.row][c.column] + 1;
            parent_[n.row][n.column] = c;
            queue_[tail++] = n;
        }
    }
    if (!validCell(found))
        return false;
    cover = found;
    Cell s = found;
    while (!sameCell(parent_[s.row][s.column], from))
        s = parent_[s.row][s.column];
    step = s;
    return true;
}

bool ComputerDriver::shotComing(const MatchWorld& world, const Tank& me, int shooter,
                                Vec2& nearest) const {
    if (!world.shots)
        return false;
    bool coming = false;
    float best = 18.0f * 18.0f;
    const Vec2 myVelocity = polar(me.speed, me.bodyAngle);
    for (std::int32_t i = 0; i < world.shotCount; ++i) {
        const Shot& s = world.shots[i];
        if (s.owner != shooter)
            continue;
        // Closest approach of the shot to the tank going on as it goes now.
        const Vec2 p = s.position - me.position;
        const Vec2 v = s.velocity - myVelocity;
        const float vv = v.x * v.x + v.y * v.y;
        if (vv <= 0.0f)
            continue;
        float t = -(p.x * v.x + p.y * v.y) / vv;
        if (t < 0.0f || t > 150.0f)
            continue;
        const Vec2 miss = p + t * v;
        const float m2 = miss.x * miss.x + miss.y * miss.y;
        if (m2 < best) {
            best = m2;
            nearest = miss;
            coming = true;
        }
    }
    return coming;
}

// Fighting on the move: the hull across the line to the other tank, driving
// one way along it, then the other after a random while or at a wall.
ComputerDriver::Drive ComputerDriver::weave(const MatchWorld& world, const Tank& me, Vec2 foe,
                                            bool blocked, bool threatened, Vec2 miss) {
    Drive d;
    const float toFoe = angleOf(foe - me.position);
    float across = wrapAngle(toFoe + 90.0f);
    if (std::fabs(angleBetween(me.bodyAngle, across)) > 90.0f)
        across = wrapAngle(across + 180.0f);
    const float error = angleBetween(me.bodyAngle, across);
    d.turn = std::fabs(error) > 3.0f ? signOf(error) : 0;
    if (weaveLeft_ > 0)
        --weaveLeft_;
    // Turn back at the end of a leg, when stuck, or when rock lies just ahead.
    const bool wall = wallAhead(world, me, weaveDirection_);
    // A shot on its way: away from where it passes, across its line, and on
    // that way until it has gone by (turning back into a stream of shots is
    // what gets a tank hit). A shot dead on keeps the way it goes, and so
    // does a tank whose way away is shut by rock (it would only stand).
    const Vec2 heading = polar(1.0f, me.bodyAngle);
    const float side = heading.x * miss.x + heading.y * miss.y;
    int away = side > 2.0f ? -1 : (side < -2.0f ? 1 : weaveDirection_);
    if (away != weaveDirection_ && wallAhead(world, me, away))
        away = weaveDirection_;
    if (threatened && !wall) {
        if (away != weaveDirection_) {
            weaveDirection_ = away;
            weaveLeft_ = WEAVE_MIN + random_.below(WEAVE_SPREAD);
        } else if (weaveLeft_ < WEAVE_MIN) {
            weaveLeft_ = WEAVE_MIN;
        }
    } else if (weaveLeft_ == 0 || blocked || (wall && weaveLeft_ < WEAVE_MIN - 10)) {
        weaveDirection_ = -weaveDirection_;
        weaveLeft_ = WEAVE_MIN + random_.below(WEAVE_SPREAD);
    }
    d.lever = std::fabs(error) < 45.0f ? weaveDirection_ : 0;
    // In a passage one cell wide the hull cannot turn across: it weaves
    // along the passage, in and out of the other's sight.
    if (passageAxis(*world.arena, cellOf(me.position)) != 0) {
        d.turn = 0;
        d.lever = weaveDirection_;
    }
    return d;
}

// In the other's sight: a hull turn or a move that would leave the hull
// where a hit could wedge it waits. The hull squares to the cells instead
// when that is safe, and a tank heading somewhere lines up along its hull
// with its goal, where the turn is safe (in the middle of the opening it
// turns into). Left with nothing safe to do it waits a moment at most:
// standing in the other's sight is no better than the risk.
void ComputerDriver::holdBackWedges(const Arena& arena, const Tank& me, Vec2 foe, bool heading,
                                    Vec2 goal, Drive& drive) {
    const Drive wanted = drive;
    const Vec2 knock = TANK_KNOCK_BACK * normalized(me.position - foe);
    const Vec2 hull = polar(1.0f, me.bodyAngle);
    auto risky = [&](int turn, int lever) {
        const float angle = me.bodyAngle + WEDGE_LOOK * static_cast<float>(turn);
        const Vec2 at = me.position + (WEDGE_AHEAD * static_cast<float>(lever)) * hull;
        if (lever != 0 && askewIntoPassage(arena, me, lever))
            return true;
        return wedgeRisk(arena, at, angle, WEDGE_MARGIN, WEDGE_SLIDE, knock);
    };
    const int back = squaringTurn(me.bodyAngle);
    if (risky(0, 0)) {
        // Already where a hit could wedge it: only squaring the hull, and
        // only moves that take it out of there. A planner, whose plans keep
        // it moving, also drives out the way that leads out.
        if (drive.turn != 0 && drive.turn != back)
            drive.turn = back;
        if (drive.lever != 0 && risky(drive.turn, drive.lever))
            drive.lever = 0;
        if (drive.lever == 0 && skill_.planAhead) {
            if (!risky(drive.turn, 1))
                drive.lever = 1;
            else if (!risky(drive.turn, -1))
                drive.lever = -1;
        }
    } else {
        if (drive.turn != 0 && risky(drive.turn, 0)) {
            drive.turn = back != 0 && back != drive.turn && !risky(back, 0) ? back : 0;
            if (heading && drive.lever == 0)
                drive.lever = leverAlongHull(me, goal, 1.0f);
        }
        if (drive.lever != 0 && risky(drive.turn, drive.lever))
            drive.lever = 0;
    }
    // On its way to cover, standing with a move held back is waiting,
    // whatever the hull does, and so is a hull turned back and forth on the
    // spot (at the edge of a risky pose it is held back one update and let
    // go the next).
    const bool heldBack = drive.lever != wanted.lever || drive.turn != wanted.turn;
    const bool dither = drive.turn != 0 && drive.turn == -lastDrive_.turn;
    if (drive.lever == 0 &&
        (drive.turn == 0 || ((heldBack || dither) && activity_ == Activity::TakingCover))) {
        if (wedgeWait_ < (activity_ == Activity::TakingCover ? WEDGE_WAIT_FOR_COVER : WEDGE_WAIT))
            ++wedgeWait_;
        else
            drive = wanted;
    } else {
        wedgeWait_ = 0;
    }
}

// What one update's decision knows, filled in step by step: the two tanks,
// the other tank as seen, and what the drive chose.
struct ComputerDriver::Situation {
    Situation(const MatchWorld& w, int t, std::int64_t u)
        : world(w), tank(t), update(u), c(*w.constants), me(t == 0 ? w.greenTank : w.redTank),
          foe(t == 0 ? w.redTank : w.greenTank) {}
    const MatchWorld& world;
    const int tank;
    const std::int64_t update;
    const Constants& c;
    const Tank& me;
    const Tank& foe;
    // The other tank as seen (late by the reaction time; the Ace reckons
    // on to now).
    Vec2 foePos;
    Vec2 foeVel;
    Vec2 foeDrift; // its mean velocity over the last SMOOTH_SPAN updates
    float foeBody = 0.0f;
    Cell myCell = {-1, -1};
    Cell foeCell = {-1, -1};
    float distance = 0.0f;
    bool visible = false;
    bool engage = false;
    bool standingLocked = false;
    // The rock the drive stops to break, and where the drive heads for
    // (when `heading`).
    Cell rock = {-1, -1};
    bool heading = false;
    Vec2 goal;
};

void ComputerDriver::perceive(Situation& s) {
    const Constants& c = s.c;
    // What it sees of the other tank, late by its reaction time; the best
    // reckon on from there to where the tank must be by now.
    const int slot = static_cast<int>(s.update % SEEN);
    seen_[slot] = s.foe.position;
    seenBody_[slot] = s.foe.bodyAngle;
    if (firstSeen_ < 0)
        firstSeen_ = s.update;
    std::int64_t lag = skill_.reactionTicks < SEEN - 2 ? skill_.reactionTicks : SEEN - 2;
    std::int64_t at = s.update - lag < firstSeen_ ? firstSeen_ : s.update - lag;
    std::int64_t before = at - 1 < firstSeen_ ? firstSeen_ : at - 1;
    s.foePos = seen_[at % SEEN];
    s.foeVel = s.foePos - seen_[before % SEEN];
    s.foeBody = seenBody_[at % SEEN];
    // Its hull turn as seen, and its lever (on its panel) as it changes.
    const float turned = angleBetween(seenBody_[before % SEEN], s.foeBody);
    foeTurnRate_ =
        std::fabs(turned) > 0.5f ? static_cast<float>(signOf(turned)) * c.bodyRotationSpeed : 0.0f;
    if (leverOf(s.foe) != foeLever_) {
        foeLever_ = leverOf(s.foe);
        foeLeverChanged_ = s.update;
    }
    // A knock-back or a push is no speed.
    if (lengthOf(s.foeVel) > c.maxSpeed)
        s.foeVel = Vec2();
    // Its way over the last few updates: a tank pushing against rock jitters
    // to and fro by the match's nudges, and the last update alone reads as a
    // speed it does not have.
    std::int64_t early = at - SMOOTH_SPAN < firstSeen_ ? firstSeen_ : at - SMOOTH_SPAN;
    s.foeDrift = at > early
                     ? (1.0f / static_cast<float>(at - early)) * (s.foePos - seen_[early % SEEN])
                     : Vec2();
    if (lengthOf(s.foeDrift) > c.maxSpeed)
        s.foeDrift = Vec2();
    if (skill_.leadFactor >= 1.0f)
        s.foePos = s.foePos + static_cast<float>(s.update - at) * s.foeVel;
}

void ComputerDriver::beginUnstick(const Situation& s, int lever) {
    // Backing out into rock only pushes against it (into a corner, where a
    // hit wedges the hull): the other way, when that way is open.
    if (wallAhead(s.world, s.me, lever) && !wallAhead(s.world, s.me, -lever))
        lever = -lever;
    unstickLeft_ = UNSTICK_TICKS;
    unstickLever_ = lever;
    lastUnstick_ = s.update;
    ++unstickCount_;
}

bool ComputerDriver::watchHeadway(const Situation& s, Activity lastActivity) {
    // The unsticking rule, on what it tried in the last update.
    // (What it wanted counts: a turn it held back for fear of a wedge is a
    // turn that the rock refuses.)
    const bool triedMove = lastWanted_.lever != 0 && leverOf(s.me) != 0;
    const bool triedTurn = lastWanted_.turn != 0;
    const bool stuck =
        unstickLeft_ == 0 && stuck_.update(s.me.position, s.me.bodyAngle, triedMove, triedTurn);
    if (!stuck)
        return false;
    if (lastActivity == Activity::Engaging && skill_.dodge && !skill_.planAhead)
        return true; // weaving into a wall: it only turns back (a planner backs out)
    // Back out the way it came; a hull turn refused where it stands (a
    // narrow lane) is made room for by driving towards where it wants to
    // go: backwards when that lies behind.
    int lever;
    if (s.update - lastUnstick_ < 2 * UNSTICK_TICKS)
        lever = -unstickLever_; // that did not help: the other way
    else if (lastDrive_.lever != 0)
        lever = -lastDrive_.lever;
    else
        lever = std::fabs(lastError_) > 90.0f ? -1 : 1;
    beginUnstick(s, lever);
    waypoint_ = {-1, -1};
    lastPlan_ = -1000000; // and look for the way afresh afterwards
    return false;
}

void ComputerDriver::watchFoeGun(const Tank& foe) {
    // The other tank's gun: turning on its hull, or held still.
    const float gunOnHull = angleBetween(foe.bodyAngle, foe.gunAngle);
    if (std::fabs(angleBetween(foeGunOnHull_, gunOnHull)) > 0.5f)
        foeGunStill_ = 0;
    else if (foeGunStill_ < 1000000)
        ++foeGunStill_;
    foeGunOnHull_ = gunOnHull;
}

void ComputerDriver::judgeFight(Situation& s) {
    s.distance = lengthOf(s.foePos - s.me.position);
    s.visible = clearLine(*s.world.arena, s.me.position, s.foePos);
    if (closeInLeft_ > 0)
        --closeInLeft_;
    // In the line of a gun held still it gets out first (for a while).
    const bool inLine = skill_.avoidLineOfFire && foeGunStill_ >= STILL_GUN_TICKS &&
                        inLineOfGun(s.me, s.foe) && s.visible;
    inLine_ = inLine ? inLine_ + 1 : 0;
    if (inLine_ == 1)
        lastPlan_ = -1000000; // a route round the line at once
    const bool leaving = inLine && inLine_ < LEAVE_LINE_TICKS;
    s.engage = s.visible && s.distance < skill_.engageRange && closeInLeft_ == 0 && !leaving;

    // Standing in the other's sight with a locked gun: it gets out of sight.
    const bool lockedGun = !heatAllowsShot(s.me.heat, s.c, false, false);
    if (standAnchor_.moved(s.me.position, s.me.bodyAngle) || !lockedGun || !s.visible)
        standLocked_ = 0;
    else
        ++standLocked_;
    s.standingLocked = standLocked_ >= STAND_LOCKED_TICKS;
}

void ComputerDriver::decideCover(const Situation& s) {
    const Constants& c = s.c;
    const Tank& me = s.me;
    const Tank& foe = s.foe;
    // Cover: losing badly and the gun not ready, it gets out of sight until
    // the gun is ready again.
    const bool gunBusy = me.reloadCounter > 10 || !heatAllowsShot(me.heat, c, true, false);
    const bool losing = me.armor <= 0.4f * c.maxArmor && foe.armor >= me.armor + 0.4f * c.maxArmor;
    // A locked gun facing a gun that will be ready no later (its heat is on
    // the other's panel): out of its sight until this one cools.
    const bool outgunned =
        !heatAllowsShot(me.heat, c, false, false) && foe.heat < me.heat + HOT_MARGIN;
    // Cover reached is no cover once the other has moved into sight of it:
    // it looks again rather than wait there in the open.
    const bool seenInCover = coverLeft_ > 0 && sameCell(s.myCell, coverCell_) && s.visible;
    if (!(losing || outgunned || s.standingLocked) || !gunBusy) {
        coverLeft_ = 0;
    } else if ((coverLeft_ == 0 || seenInCover) && s.visible && s.update % 10 == 0) {
        if (findCover(s.world, s.myCell, s.foePos, coverStep_, coverCell_))
            coverLeft_ = 90;
        else if (seenInCover)
            coverLeft_ = 0; // none near: it fights on the move
    }
}

ComputerDriver::Drive ComputerDriver::chooseDrive(Situation& s, bool dodgeStuck) {
    Drive drive;
    // Backed out as far as a wall: pushing on only stands it against the
    // rock (in a corner, where a hit wedges the hull).
    if (unstickLeft_ > 0 && wallAhead(s.world, s.me, unstickLever_))
        unstickLeft_ = 0;
    if (unstickLeft_ > 0) {
        --unstickLeft_;
        // Square the hull to the cells (it fits every lane that way) while
        // backing out.
        drive.lever = unstickLever_;
        drive.turn = squaringTurn(s.me.bodyAngle);
        activity_ = Activity::Unsticking;
    } else if (coverLeft_ > 0) {
        --coverLeft_;
        const Cell myCell = s.myCell;
        Cell target =
            sameCell(myCell, coverStep_) || !validCell(coverStep_) ? coverCell_ : coverStep_;
        if (std::abs(target.row - myCell.row) > 1 || std::abs(target.column - myCell.column) > 1)
            target = coverCell_;
        drive = driveTo(s.me, cellCentre(target), sameCell(target, coverCell_), false, 0.0f);
        s.heading = true;
        s.goal = cellCentre(target);
        if (sameCell(myCell, coverStep_))
            coverStep_ = coverCell_;
        activity_ = Activity::TakingCover;
    } else if (s.engage) {
        activity_ = Activity::Engaging;
        if (skill_.dodge) {
            Vec2 miss;
            const bool coming = shotComing(s.world, s.me, 1 - s.tank, miss);
            drive = weave(s.world, s.me, s.foePos, dodgeStuck, coming, miss);
        }
    } else if (holdLane(s)) {
        // Its gun already on the far end of the lane (aimAndFire aims at the
        // other tank wherever it is): the first shot down the lane is its own.
        activity_ = Activity::Idle;
        waypointSince_ = s.update;
    } else if (validCell(s.myCell) && route_.built() && !route_.reachable(s.myCell) && !s.visible) {
        // No way to the other tank and no line of fire: it waits where it
        // is, lever in neutral, gun towards where the other would come from.
        activity_ = Activity::Idle;
        waypointSince_ = s.update;
    } else {
        drive = followRoute(s);
    }
    return drive;
}

// Along the route, from cell centre to cell centre; at rock on the way it
// stops and faces it (the gun shoots it down).
ComputerDriver::Drive ComputerDriver::followRoute(Situation& s) {
    const Arena& arena = *s.world.arena;
    const Cell myCell = s.myCell;
    const bool near = validCell(waypoint_) && std::abs(waypoint_.row - myCell.row) <= 1 &&
                      std::abs(waypoint_.column - myCell.column) <= 1;
    if (!near) {
        waypoint_ = myCell;
        waypointSince_ = s.update;
    }
    Vec2 spot = cellCentre(waypoint_);
    Cell next;
    if (lengthOf(spot - s.me.position) < ARRIVED && route_.nextStep(waypoint_, next)) {
        if (isRockKind(arena.tileAt(next.row, next.column))) {
            s.rock = next;
        } else {
            waypoint_ = next;
            waypointSince_ = s.update;
            spot = cellCentre(next);
        }
    }
    const bool atRock = validCell(s.rock);
    // A passage one cell wide is entered straight, along its axis: a hull
    // driven in askew from off the axis wedges itself between the
    // passage's walls. Off the axis, on open ground, it first drives onto
    // it in the middle of the cell before the passage.
    bool lineUp = false;
    const int entryAxis = atRock ? 0 : passageAxis(arena, waypoint_);
    if (skill_.dodge && entryAxis != 0 && !sameCell(myCell, waypoint_) &&
        openGround(arena, myCell)) {
        const Vec2 entry = cellCentre(waypoint_);
        const bool inLineCell =
            entryAxis == 1 ? myCell.row == waypoint_.row : myCell.column == waypoint_.column;
        const float off = entryAxis == 1 ? s.me.position.y - entry.y : s.me.position.x - entry.x;
        if (inLineCell && std::fabs(off) > LINE_UP_SLACK) {
            lineUp = true;
            spot = cellCentre(myCell);
        }
    }
    bool turnAhead = false;
    float aheadAngle = 0.0f;
    if (atRock) {
        turnAhead = true;
        aheadAngle = angleOf(cellCentre(s.rock) - spot);
    } else if (lineUp) {
        turnAhead = true;
        aheadAngle = angleOf(cellCentre(waypoint_) - spot);
    } else if (route_.nextStep(waypoint_, next)) {
        turnAhead = true;
        aheadAngle = angleOf(cellCentre(next) - spot);
    }
    const bool stop = atRock || lineUp || !route_.nextStep(waypoint_, next);
    const Drive drive = driveTo(s.me, spot, stop, turnAhead, aheadAngle);
    s.heading = !stop;
    s.goal = spot;
    activity_ = atRock ? Activity::BreakingRock : Activity::Driving;
    if (activity_ == Activity::Driving && s.update - waypointSince_ > NO_HEADWAY_TICKS) {
        waypointSince_ = s.update;
        beginUnstick(s, leverOf(s.me) > 0 ? -1 : 1);
    }
    return drive;
}

void ComputerDriver::planFight(const Situation& s, Drive& drive) {
    MasterPlanner* planner = planner_.get();
    // Planning ahead: in a fight (the other tank in sight and near, or its
    // shots in flight) the hull and lever follow the best plan played
    // forward; on its way to cover (losing, or its gun locked in the other's
    // sight) it goes there.
    planner->watch(s.world, s.tank, s.update);
    bool foeShots = false;
    for (std::int32_t i = 0; i < s.world.shotCount && !foeShots; ++i)
        foeShots = s.world.shots[i].owner == 1 - s.tank;
    // Shots of an unseen tank are left to the dodge unless one is on its way
    // to this tank near by: the plans, which look two seconds ahead, would
    // rather stand clear of the others for ever than go and find the tank
    // that fires them.
    Vec2 miss;
    const bool fight = (s.visible && (s.distance < 1.3f * skill_.engageRange || foeShots)) ||
                       (foeShots && s.distance < skill_.engageRange &&
                        shotComing(s.world, s.me, 1 - s.tank, miss));
    if (fight && activity_ != Activity::Unsticking && activity_ != Activity::TakingCover &&
        !validCell(s.rock)) {
        if (planner->choose(s.world, s.tank, route_, random_, drive.lever, drive.turn, drive.lever,
                            drive.turn))
            activity_ = Activity::Engaging;
    } else {
        planner->rest();
    }
}

void ComputerDriver::keepToPassages(const Situation& s, Drive& drive) {
    const Arena& arena = *s.world.arena;
    // In the other's sight, a hull turn or a move that a hit could make a
    // wedge of waits.
    if (skill_.dodge && s.visible && (drive.turn != 0 || drive.lever != 0) &&
        activity_ != Activity::Unsticking)
        holdBackWedges(arena, s.me, s.foePos, s.heading, s.goal, drive);
    else
        wedgeWait_ = 0;

    // A hull turned across a passage one cell wide wedges itself between its
    // walls: there the hull only turns back along the passage.
    if (drive.turn == 0)
        return;
    const int axis = passageAxis(arena, s.myCell);
    if (axis == 0)
        return;
    const float off = offPassage(axis, s.me.bodyAngle);
    const int back = std::fabs(off) > 0.7f ? -signOf(off) : 0;
    // A turn on the spot refused (the way lies behind): the passage goes
    // only two ways, so it drives along it, backwards when the way lies
    // behind, rather than stand there.
    if (drive.turn != back && back == 0 && drive.lever == 0 && s.heading &&
        activity_ != Activity::Engaging)
        drive.lever = leverAlongHull(s.me, s.goal, ARRIVED);
    if (drive.turn != back)
        drive.turn = back;
}

void ComputerDriver::dodgeShots(const Situation& s, Drive& drive) {
    const MatchWorld& world = s.world;
    const Constants& c = s.c;
    const Tank& me = s.me;
    // The other's shots that could reach this tank before rock, the edge or
    // the horizon ends them.
    struct Threat {
        Vec2 position;
        Vec2 velocity;
        int life;
    };
    constexpr int MAX_THREATS = 8;
    Threat threats[MAX_THREATS];
    int n = 0;
    const Vec2 nowhere = {-10000.0f, -10000.0f};
    for (std::int32_t i = 0; i < world.shotCount && n < MAX_THREATS; ++i) {
        const Shot& shot = world.shots[i];
        if (shot.owner != 1 - s.tank)
            continue;
        const Vec2 to = me.position - shot.position;
        const float speed = lengthOf(shot.velocity);
        if (speed <= 0.0f)
            continue;
        const float along = (to.x * shot.velocity.x + to.y * shot.velocity.y) / speed;
        const float across = std::fabs(to.x * shot.velocity.y - to.y * shot.velocity.x) / speed;
        // Behind it, or so far off its line that this tank cannot drive into it.
        if (along < -DODGE_CLEAR ||
            across > DODGE_CLEAR + c.maxSpeed * (along / speed + DODGE_CLEAR / speed))
            continue;
        const ShotTrace t = traceShot(world, shot.position, shot.angle, nowhere, Vec2(), 0.0f);
        int life = t.end == ShotEnd::Rock ? t.ticks : DODGE_HORIZON;
        threats[n++] = {shot.position, shot.velocity, life < DODGE_HORIZON ? life : DODGE_HORIZON};
    }
    if (n == 0)
        return;
    const float top = c.maxSpeed * me.armor / c.maxArmor;
    // How near the nearest threat comes to this tank driving with `lever`
    // and `turn` from now on.
    int meets = DODGE_HORIZON; // the first update a threat comes too near
    auto nearest = [&](int lever, int turn, int turnUpdates) {
        forecastMotion(*world.arena, me.position, me.speed, me.bodyAngle, static_cast<float>(lever),
                       c.acceleration, top, DODGE_HORIZON, dodgePath_,
                       static_cast<float>(turn) * c.bodyRotationSpeed, turnUpdates);
        float closest = 1.0e9f;
        meets = DODGE_HORIZON;
        for (int j = 0; j < n; ++j) {
            Vec2 p = threats[j].position;
            for (int k = 0; k < threats[j].life; ++k) {
                p = p + threats[j].velocity;
                const float d = lengthOf(p - dodgePath_[k]);
                closest = d < closest ? d : closest;
                if (d < DODGE_CLEAR && k < meets)
                    meets = k;
            }
        }
        return closest;
    };
    // A shot that would meet it only later than a dodge takes is dodged
    // later: while it is far off, the drive goes on (through a doorway
    // between two of a stream of shots).
    if (nearest(drive.lever, drive.turn, -1) >= DODGE_CLEAR || meets > DODGE_REACT) {
        dodging_ = false;
        return;
    }
    // Beside rock a hull turned to dodge catches its corners (in a lane one
    // cell wide, at a side opening): there only the lever dodges.
    const bool open = openGround(*world.arena, cellOf(me.position));
    // The way out it took in the last update, while it still keeps clear:
    // a dodge that changes its mind every update gets nowhere.
    if (open && dodging_ && nearest(dodge_.lever, dodge_.turn, dodgeTurnFor_) >= DODGE_CLEAR) {
        drive = dodge_;
        if (dodgeTurnFor_ > 0)
            --dodgeTurnFor_;
        return;
    }
    dodging_ = false;
    // The lever first, keeping the turn; then (with the skill) every turn.
    // When nothing keeps clear (a lane along the shot's line), the drive
    // stays as it was: a dodge that cannot work only spoils the fight.
    // With the hull too: always, or (skill 2) when a shot comes along the
    // hull, where the lever only drives it up or down the shot's line.
    bool alongHull = false;
    const Vec2 hull = polar(1.0f, me.bodyAngle);
    float across = 0.0f; // degrees of hull turn that put the hull across the first such shot
    for (int j = 0; j < n; ++j) {
        const Vec2 v = threats[j].velocity;
        const bool along = std::fabs(v.x * hull.x + v.y * hull.y) > ALONG_HULL_COS * lengthOf(v);
        if (along && !alongHull)
            across =
                90.0f - std::fabs(angleBetween(angleOf(v), me.bodyAngle) > 90.0f
                                      ? 180.0f - std::fabs(angleBetween(angleOf(v), me.bodyAngle))
                                      : std::fabs(angleBetween(angleOf(v), me.bodyAngle)));
        alongHull = alongHull || along;
    }
    const int turns =
        open && (skill_.dodgeShots >= 3 || (skill_.dodgeShots == 2 && alongHull)) ? 3 : 1;
    for (int t = 0; t < turns; ++t) {
        const int turn =
            t == 0 ? drive.turn : (t == 1 ? -1 : 1) * (drive.turn == 0 ? 1 : -drive.turn);
        for (const int lever : {drive.lever, 1, -1, 0}) {
            const float gap = nearest(lever, turn, -1);
            if (gap >= DODGE_CLEAR) {
                drive = {lever, turn};
                dodge_ = drive;
                dodgeTurnFor_ = -1;
                dodging_ = true;
                return;
            }
        }
    }
    // A shot along the hull that no lever and no steady turn gets out of the
    // way of (the hull comes round into its line again, or rock stops it):
    // the hull turned square to the shot, and driven off its line.
    if (turns == 3 && alongHull) {
        const int squareIn = static_cast<int>(across / c.bodyRotationSpeed + 0.5f);
        for (const int turn : {1, -1})
            for (const int lever : {1, -1}) {
                if (nearest(lever, turn, squareIn) >= DODGE_CLEAR) {
                    drive = {lever, turn};
                    dodge_ = drive;
                    dodgeTurnFor_ = squareIn;
                    dodging_ = true;
                    return;
                }
            }
    }
}

bool ComputerDriver::holdLane(const Situation& s) {
    if (s.visible) {
        laneWaitLeft_ = -1;
        return false;
    }
    if (!skill_.predictHit || laneWaitLeft_ == 0 || !validCell(s.myCell) || !route_.built() ||
        !route_.reachable(s.myCell) || route_.cost(s.myCell) > LANE_WATCH_COST ||
        std::fabs(s.foe.speed) < 0.3f)
        return false;
    const Arena& arena = *s.world.arena;
    Cell next;
    if (!route_.nextStep(s.myCell, next) || isRockKind(arena.tileAt(next.row, next.column)))
        return false;
    const int dr = next.row - s.myCell.row;
    const int dc = next.column - s.myCell.column;
    if (dr != 0 && dc != 0)
        return false;
    const int axis = dr == 0 ? 1 : 2;
    int run = 0;
    for (Cell c = next; validCell(c) && !isRockKind(arena.tileAt(c.row, c.column)) &&
                        passageAxis(arena, c) == axis;
         c = {c.row + dr, c.column + dc})
        ++run;
    if (run < LONG_LANE)
        return false;
    if (laneWaitLeft_ < 0)
        laneWaitLeft_ = LANE_WAIT_MIN + random_.below(LANE_WAIT_SPREAD);
    --laneWaitLeft_;
    return true;
}

// Whether the other tank's gun reaches this tank past the rock between them:
// its muzzle, 20 px out, already lies beyond the face of the rock it is
// pressed against, so its shots fly where the cells say no line is.
bool ComputerDriver::shootsPast(const Situation& s) const {
    if (s.visible)
        return false;
    const Vec2 muzzle = s.foe.position + polar(MUZZLE_OFFSET, s.foe.gunAngle);
    return traceShot(s.world, muzzle, s.foe.gunAngle, s.me.position, Vec2(), s.me.bodyAngle).end ==
           ShotEnd::Target;
}

bool ComputerDriver::lieInWait(const Situation& s) {
    const Cell rock = s.rock;
    // Shot at past the rock already: waiting only hands it the next hit.
    if (shootsPast(s)) {
        ambushLeft_ = -1;
        return false;
    }
    // The last rock between the two tanks while the other shoots at it from
    // its side: it lets the other open the way, its gun already on it (the
    // other reloads after its breaking shot), for a while of its own.
    if (validCell(rock) && skill_.predictHit &&
        onlyRockBetween(*s.world.arena, s.me.position, s.foe.position, rock) &&
        std::fabs(angleBetween(s.foe.gunAngle, angleOf(s.me.position - s.foe.position))) < 10.0f) {
        // Afresh whenever the other wears the rock down: it is coming.
        const std::int32_t kind = s.world.arena->tileAt(rock.row, rock.column);
        if (ambushLeft_ < 0 || kind < ambushKind_)
            ambushLeft_ = AMBUSH_MIN + random_.below(AMBUSH_SPREAD);
        ambushKind_ = kind;
        if (ambushLeft_ > 0) {
            --ambushLeft_;
            return true;
        }
    } else if (!validCell(rock)) {
        ambushLeft_ = -1;
    }
    return false;
}

void ComputerDriver::watchShots(const Situation& s) {
    std::int32_t mine = 0;
    for (std::int32_t i = 0; i < s.world.shotCount; ++i)
        mine += s.world.shots[i].owner == s.tank ? 1 : 0;
    if (s.foe.armor < foeArmorSeen_) {
        missesInRow_ = 0;
    } else if (mine < myShots_ && s.visible) {
        missesInRow_ += myShots_ - mine;
        // Missing a target that moves about again and again: it closes in
        // (the Master's plans choose its range themselves).
        if (missesInRow_ % MISSES_TO_CLOSE_IN == 0 && !skill_.planAhead &&
            s.update - foeLeverChanged_ < CHANGE_MEMORY)
            closeInLeft_ = CLOSE_IN_TICKS;
    }
    myShots_ = mine;
    foeArmorSeen_ = s.foe.armor;
}

bool ComputerDriver::changeable(const Situation& s) const {
    return s.update - foeLeverChanged_ < CHANGE_MEMORY || missesInRow_ >= MISSES_TO_DOUBT;
}

ComputerDriver::Gun ComputerDriver::aimAndFire(const Situation& s, int bodyTurn) {
    const Constants& c = s.c;
    const MatchWorld& world = s.world;
    const Tank& me = s.me;
    const Cell rock = s.rock;
    // The gun: at the rock in the way while the other tank is out of sight,
    // otherwise at where the other tank will be when the shot gets there.
    const Vec2 firingFrom = me.position + polar(me.speed, me.bodyAngle);
    const Vec2 foeNext = s.foePos + s.foeVel;
    const bool ambush = lieInWait(s);
    const bool atRock = validCell(rock) && !s.visible && !ambush;
    int futures = 1;
    float aim;
    Vec2 aimPoint;
    if (atRock) {
        aimPoint = cellCentre(rock);
        aim = angleOf(aimPoint - firingFrom);
    } else {
        LeadSolution lead;
        if (skill_.predictHit) {
            // The best read the other tank's lever and speed off its panel
            // and reckon with how it will speed up or slow down; a target
            // that changes its mind may also stop or reverse before the
            // shot gets there.
            // The futures of a target that changes its mind are weighed
            // once the gun is nearly ready; until then the gun follows the
            // first. Each is forecast as far as a shot can take to meet it.
            const bool weigh = changeable(s) && me.reloadCounter <= WEIGH_RELOAD;
            const float reach = s.distance / (c.shotSpeed - 0.5f * c.maxSpeed) + 40.0f;
            forecastCount_ =
                reach < static_cast<float>(FORECAST) ? static_cast<int>(reach) : FORECAST;
            const FuturesAim f =
                aimAtFutures(*world.arena, c, firingFrom, s.foePos, s.foe.speed, s.foeBody,
                             leverOf(s.foe), c.maxSpeed * s.foe.armor / c.maxArmor, foeTurnRate_,
                             weigh ? skill_.surety : 1, forecastCount_, forecast_[0]);
            futures = f.futures;
            lead = f.lead;
        } else {
            lead = leadTargetStopped(*world.arena, firingFrom, foeNext, s.foeDrift, c.shotSpeed,
                                     skill_.leadFactor);
        }
        aimPoint = lead.aimPoint;
        aim = wrapAngle(lead.angle + aimError_);
    }
    Gun gun;
    gun.turn = gunTurnTowards(me.gunAngle, bodyTurn, aim, c).turn;
    const float gunAfter =
        wrapAngle(me.gunAngle + static_cast<float>(bodyTurn) * c.bodyRotationSpeed +
                  static_cast<float>(gun.turn) * c.gunRotationSpeed);

    // Fire: aimed, a shot that can land, and the heat allows it.
    const bool gunReady = me.reloadCounter <= 1;
    const bool finishing = !atRock && s.foe.armor <= c.damagePerHit;
    const bool closeDuel = !atRock && s.visible && s.distance < CLOSE_DUEL_RANGE;
    // Breaking rock with the other tank near, the gun is kept cool for the
    // moment the way opens.
    const bool keepCool = atRock && s.distance < BREACH_RANGE && skill_.checkLine &&
                          me.heat > BREACH_HEAT && !shootsPast(s);
    if (!gunReady || !(atRock || s.visible) || keepCool ||
        !heatAllowsShot(me.heat, c, skill_.heatDiscipline, finishing || closeDuel))
        return gun;
    float range = lengthOf(aimPoint - firingFrom);
    if (range < 1.0f)
        range = 1.0f;
    const float tolerance = static_cast<float>(std::atan2(skill_.aimSlackPixels, range) * 57.29578);
    if (std::fabs(angleBetween(gunAfter, aim)) > tolerance)
        return gun;
    bool lands = true;
    if (skill_.predictHit || skill_.checkLine) {
        const Vec2 muzzle = firingFrom + polar(MUZZLE_OFFSET, gunAfter);
        ShotTrace t =
            skill_.predictHit && !atRock
                ? traceShotAlong(world, muzzle, gunAfter, forecast_[0], forecastCount_, s.foeBody)
                : traceShot(world, muzzle, gunAfter, foeNext, s.foeVel, s.foeBody);
        if (atRock)
            lands = t.end == ShotEnd::Rock && sameCell(t.rock, rock);
        else if (skill_.predictHit)
            lands = t.end == ShotEnd::Target;
        else
            lands = t.end != ShotEnd::Rock;
        // A target that changes its mind: only a shot that meets it
        // whatever it does with its lever.
        for (int k = 1; k < futures && lands; ++k)
            lands = traceShotAlong(world, muzzle, gunAfter, forecast_[0] + k * forecastCount_,
                                   forecastCount_, s.foeBody)
                        .end == ShotEnd::Target;
        // The other tank pressed into breakable rock (at the edge, in a
        // corner) is seen, but the shot strikes that rock first: wearing it
        // away is what opens the way.
        if (!atRock && t.end == ShotEnd::Rock && breakableBy(*world.arena, t.rock, s.foeCell))
            lands = true;
    }
    gun.fire = lands;
    if (!atRock && s.engage) {
        blocked_ = lands ? 0 : blocked_ + 1;
        if (blocked_ > BLOCKED_TICKS) {
            blocked_ = 0;
            closeInLeft_ = skill_.planAhead ? 0 : CLOSE_IN_TICKS;
        }
    }
    return gun;
}

TankControls ComputerDriver::nextControls(const MatchWorld& world, int tank, std::int64_t update) {
    if (tank != 1 || !world.constants || !world.arena)
        return decide(world, tank, update);
    mirror_.copyFrom(world, true);
    return mirroredControls(decide(mirror_, tank, update));
}

TankControls ComputerDriver::decide(const MatchWorld& world, int tank, std::int64_t update) {
    TankControls out;
    const Activity lastActivity = activity_;
    activity_ = Activity::Idle;
    if (!world.constants || !world.arena || tank < 0 || tank > 1 || update < 0)
        return out;
    Situation s(world, tank, update);
    if (!costsSet_) {
        costs_ = routeCostsFrom(s.c);
        accel_ = s.c.acceleration > 0.001f ? s.c.acceleration : 0.001f;
        costsSet_ = true;
    }
    perceive(s);
    if (s.me.armor <= 0.0f || s.foe.armor <= 0.0f || update - firstSeen_ < startDelay_)
        return out;

    // A shot has just left: the next one is aimed off anew.
    if (s.me.reloadCounter > lastReload_ && s.me.reloadCounter > 1)
        aimError_ = random_.signedUnit() * skill_.aimErrorDegrees;
    lastReload_ = s.me.reloadCounter;

    const bool dodgeStuck = watchHeadway(s, lastActivity);
    watchFoeGun(s.foe);
    s.myCell = cellOf(s.me.position);
    s.foeCell = cellOf(s.foePos);
    planIfDue(world, s.foeCell, update, s.foe);
    judgeFight(s);
    watchShots(s);
    if (skill_.useCover)
        decideCover(s);

    Drive drive = chooseDrive(s, dodgeStuck);
    if (planner_.get())
        planFight(s, drive);
    if (skill_.dodgeShots > 0 && activity_ != Activity::Unsticking)
        dodgeShots(s, drive);
    const Drive wanted = drive;
    keepToPassages(s, drive);
    const Gun gun = aimAndFire(s, drive.turn);

    pressTowards(world.latches[tank].body, drive.turn, out.bodyLeft, out.bodyRight);
    pressTowards(world.latches[tank].gun, gun.turn, out.gunLeft, out.gunRight);
    out.lever = leverOf(s.me) != drive.lever;
    out.fire = gun.fire;
    lastDrive_ = drive;
    lastWanted_ = wanted;
    return out;
}
