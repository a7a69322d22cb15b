#pragma once
// Route finding over the arena's 25 x 19 cells for a computer driver: the
// cheapest time, in updates, from every cell to one goal cell. Floor and
// rubble cost the time to drive across them; breakable rock costs the shots
// and reloads it takes to wear it down to rubble, then the drive across;
// solid rock and the world's edge cannot be passed. Fixed-size arrays, no
// allocation: a search over the whole grid costs a few microseconds.
#include "arena/Arena.h"

#include <cstdint>

struct Constants;

struct RouteCosts {
    float floorCell = 18.0f;  // updates to cross a floor cell
    float rubbleCell = 36.0f; // updates to cross a rubble cell
    float rockLevel = 45.0f;  // updates to wear rock down by one level
    float nearWall = 3.0f;    // extra for a cell beside rock, to keep off walls
};

// The costs from the game's own numbers: top speeds on floor and rubble and
// the reload delay (each rock level takes one shot).
RouteCosts routeCostsFrom(const Constants& c);

// True for the kinds a tank cannot drive onto as they are (rock of any level
// and solid rock).
bool isRockKind(std::int32_t kind);
// True for the kinds a shot wears down (rock of levels 1 to 5).
bool isBreakableKind(std::int32_t kind);

class RouteMap {
  public:
    static constexpr float UNREACHABLE = 1.0e30f;

    // The cheapest cost from every cell to `goal` on the arena as it is now.
    void build(const Arena& arena, Cell goal, const RouteCosts& costs);
    // An extra cost (updates) for entering cells, counted by the next
    // searches until cleared: the cells in the other tank's line of fire.
    void clearExtra();
    void addExtra(Cell c, float updates);
    // UNREACHABLE where no route leads to the goal (walled in by solid rock).
    float cost(Cell c) const;
    bool reachable(Cell c) const { return cost(c) < UNREACHABLE; }
    // The neighbour of `from` one step along its cheapest route; false at the
    // goal itself and where no route exists.
    bool nextStep(Cell from, Cell& out) const;
    Cell goal() const { return goal_; }
    bool built() const { return built_; }

  private:
    float enterCost(int row, int column) const;
    bool stepAllowed(int row, int column, int dr, int dc) const;

    std::int32_t kinds_[ARENA_ROWS][ARENA_COLUMNS] = {};
    float extra_[ARENA_ROWS][ARENA_COLUMNS] = {};
    float cost_[ARENA_ROWS][ARENA_COLUMNS] = {};
    RouteCosts costs_;
    Cell goal_ = {-1, -1};
    bool built_ = false;

    // The search's heap of (cost, cell) entries; a cell may enter it more
    // than once (stale entries are skipped), at most once per neighbour.
    struct Entry {
        float cost;
        std::int16_t row;
        std::int16_t column;
    };
    static constexpr int HEAP_SIZE = ARENA_ROWS * ARENA_COLUMNS * 9;
    Entry heap_[HEAP_SIZE];
    int heapCount_ = 0;
    void push(float cost, int row, int column);
    Entry pop();
};
