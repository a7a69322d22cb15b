/*
 * Finds the cheapest driving times with a Dijkstra search that spreads outwards from the goal, so
 * one build answers for every start cell. build copies the tile kinds and costs, then fills the
 * cost grid through a binary heap; cost and nextStep read that result, so later arena changes go
 * unseen until the next build. Extra costs outlive a build and have to be set before it to count.
 * nextStep prices steps by the same entry rules as the search, which keeps its choice in line with
 * the stored costs.
 */
#include "ai/RouteMap.h"

#include "config/Constants.h"

namespace {

// The straight steps come first and the diagonals last: enterCost looks at entries 0 to 3 only,
// and k < 4 decides whether a step is multiplied by DIAGONAL.
const int STEP_ROW[8] = {-1, 1, 0, 0, -1, -1, 1, 1};
const int STEP_COLUMN[8] = {0, 0, -1, 1, -1, 1, -1, 1};
constexpr float DIAGONAL = 1.41421356f;

bool inside(int row, int column) {
    return row >= 0 && row < ARENA_ROWS && column >= 0 && column < ARENA_COLUMNS;
}

} // namespace

RouteCosts routeCostsFrom(const Constants& c) {
    RouteCosts r;
    float cell = static_cast<float>(CELL_SIZE);
    // Pixels per cell over pixels per update gives updates: a top speed of 2 makes 32 / 2 = 16. A
    // speed of 0.1 or less gives 320 instead of dividing by almost nothing.
    r.floorCell = c.maxSpeed > 0.1f ? cell / c.maxSpeed : cell * 10.0f;
    r.rubbleCell = c.maxSpeedRubble > 0.1f ? cell / c.maxSpeedRubble : cell * 10.0f;
    if (r.rubbleCell < r.floorCell)
        r.rubbleCell = r.floorCell;
    // A shot per level and the wait for the gun; a deep wall also heats the
    // gun, so each level counts a little more than one reload.
    r.rockLevel = static_cast<float>(c.reloadDelay) * 1.25f;
    return r;
}

bool isRockKind(std::int32_t kind) {
    return kind >= TILE_ROCK1 && kind <= TILE_SOLID_ROCK;
}

bool isBreakableKind(std::int32_t kind) {
    return kind >= TILE_ROCK1 && kind <= TILE_ROCK5;
}

float RouteMap::enterCost(int row, int column) const {
    std::int32_t kind = kinds_[row][column];
    if (kind == TILE_SOLID_ROCK)
        return UNREACHABLE;
    float c = costs_.floorCell;
    // Levels count down to rubble, so with the default costs TILE_ROCK3 (4) takes 36 + 45 * (4 -
    // 1) = 171 updates.
    if (kind == TILE_RUBBLE)
        c = costs_.rubbleCell;
    else if (isBreakableKind(kind))
        c = costs_.rubbleCell + costs_.rockLevel * static_cast<float>(kind - TILE_RUBBLE);
    c += extra_[row][column];
    // The surcharge is added once however many straight neighbours are rock, and the world's edge
    // counts as rock.
    for (int k = 0; k < 4; ++k) {
        int r = row + STEP_ROW[k];
        int col = column + STEP_COLUMN[k];
        if (!inside(r, col) || isRockKind(kinds_[r][col])) {
            c += costs_.nearWall;
            break;
        }
    }
    return c;
}

// A diagonal step only between two open side cells and onto open ground:
// a tank cutting the corner of rock would scrape it.
bool RouteMap::stepAllowed(int row, int column, int dr, int dc) const {
    int r = row + dr;
    int c = column + dc;
    if (!inside(r, c) || kinds_[r][c] == TILE_SOLID_ROCK)
        return false;
    // Both side cells lie inside the grid whenever the target does, so they need no check of their
    // own. Straight steps into breakable rock pass, at the price enterCost puts on them.
    if (dr != 0 && dc != 0) {
        if (isRockKind(kinds_[r][c]) || isRockKind(kinds_[row + dr][column]) ||
            isRockKind(kinds_[row][column + dc]))
            return false;
    }
    return true;
}

void RouteMap::push(float cost, int row, int column) {
    if (heapCount_ >= HEAP_SIZE)
        return; // cannot happen: each cell is pushed at most once per neighbour
    int i = heapCount_++;
    heap_[i] = {cost, static_cast<std::int16_t>(row), static_cast<std::int16_t>(column)};
    while (i > 0) {
        int parent = (i - 1) / 2;
        if (!(heap_[i].cost < heap_[parent].cost))
            break;
        Entry t = heap_[i];
        heap_[i] = heap_[parent];
        heap_[parent] = t;
        i = parent;
    }
}

// Needs a non-empty heap. The last entry takes the root's place and sinks below its cheaper child
// until the order holds.
RouteMap::Entry RouteMap::pop() {
    Entry top = heap_[0];
    heap_[0] = heap_[--heapCount_];
    int i = 0;
    for (;;) {
        int l = 2 * i + 1;
        int r = l + 1;
        int m = i;
        if (l < heapCount_ && heap_[l].cost < heap_[m].cost)
            m = l;
        if (r < heapCount_ && heap_[r].cost < heap_[m].cost)
            m = r;
        if (m == i)
            break;
        Entry t = heap_[i];
        heap_[i] = heap_[m];
        heap_[m] = t;
        i = m;
    }
    return top;
}

void RouteMap::clearExtra() {
    for (int r = 0; r < ARENA_ROWS; ++r)
        for (int c = 0; c < ARENA_COLUMNS; ++c)
            extra_[r][c] = 0.0f;
}

// Overlapping extras do not add up, the largest stays: 10 then 6 leaves 10.
void RouteMap::addExtra(Cell c, float updates) {
    if (inside(c.row, c.column) && updates > extra_[c.row][c.column])
        extra_[c.row][c.column] = updates;
}

void RouteMap::build(const Arena& arena, Cell goal, const RouteCosts& costs) {
    costs_ = costs;
    goal_ = goal;
    built_ = true;
    for (int r = 0; r < ARENA_ROWS; ++r)
        for (int c = 0; c < ARENA_COLUMNS; ++c) {
            kinds_[r][c] = arena.tileAt(r, c);
            cost_[r][c] = UNREACHABLE;
        }
    if (!inside(goal.row, goal.column))
        return;
    heapCount_ = 0;
    cost_[goal.row][goal.column] = 0.0f;
    push(0.0f, goal.row, goal.column);
    // Costs run backwards from the goal: stepping from cell a into cell b
    // costs b's entry cost, so the cost of a is b's cost plus that.
    while (heapCount_ > 0) {
        Entry e = pop();
        // A cheaper cost was stored after this entry was pushed, and the newer entry does the
        // cell's work.
        if (e.cost > cost_[e.row][e.column])
            continue;
        // The goal is charged as plain floor even when it is breakable rock; a solid goal is still
        // refused by stepAllowed.
        const bool atGoal = e.row == goal.row && e.column == goal.column;
        const float enter = atGoal ? costs_.floorCell : enterCost(e.row, e.column);
        if (enter >= UNREACHABLE)
            continue;
        for (int k = 0; k < 8; ++k) {
            int r = e.row + STEP_ROW[k];
            int c = e.column + STEP_COLUMN[k];
            // The step runs from (r, c) into (e.row, e.column).
            if (!inside(r, c) || !stepAllowed(r, c, -STEP_ROW[k], -STEP_COLUMN[k]))
                continue;
            if (kinds_[r][c] == TILE_SOLID_ROCK)
                continue;
            float step = k < 4 ? enter : enter * DIAGONAL;
            float total = e.cost + step;
            if (total < cost_[r][c]) {
                cost_[r][c] = total;
                push(total, r, c);
            }
        }
    }
}

float RouteMap::cost(Cell c) const {
    if (!built_ || !inside(c.row, c.column))
        return UNREACHABLE;
    return cost_[c.row][c.column];
}

bool RouteMap::nextStep(Cell from, Cell& out) const {
    if (!reachable(from) || (from.row == goal_.row && from.column == goal_.column))
        return false;
    float best = UNREACHABLE;
    bool found = false;
    for (int k = 0; k < 8; ++k) {
        int r = from.row + STEP_ROW[k];
        int c = from.column + STEP_COLUMN[k];
        if (!stepAllowed(from.row, from.column, STEP_ROW[k], STEP_COLUMN[k]))
            continue;
        if (cost_[r][c] >= UNREACHABLE)
            continue;
        bool goal = r == goal_.row && c == goal_.column;
        float enter = goal ? costs_.floorCell : enterCost(r, c);
        float total = cost_[r][c] + (k < 4 ? enter : enter * DIAGONAL);
        // On a tie the earlier step wins, so a straight one beats a diagonal.
        if (total < best) {
            best = total;
            out = {r, c};
            found = true;
        }
    }
    return found;
}
