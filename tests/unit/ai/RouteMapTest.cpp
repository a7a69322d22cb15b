#include "ai/RouteMap.h"
#include "AiTestSupport.h"

namespace {

// Follows the route from `from` to the goal; the cells visited in order.
std::vector<Cell> walk(const RouteMap& map, Cell from) {
    std::vector<Cell> cells{from};
    Cell next;
    while (cells.size() < 200 && map.nextStep(cells.back(), next))
        cells.push_back(next);
    return cells;
}

bool passesThrough(const std::vector<Cell>& cells, int row, int column) {
    for (Cell c : cells)
        if (c.row == row && c.column == column)
            return true;
    return false;
}

Arena arenaOf(const std::vector<std::string>& rows) {
    Arena a;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c)
            a.setTile(r, c,
                      static_cast<int>(std::strchr(ARENA_TILE_CHARACTERS, rows[r][c]) -
                                       ARENA_TILE_CHARACTERS));
    return a;
}

const RouteCosts COSTS = routeCostsFrom(Constants());

// A wall of one-level rock across the whole field but for a gap at the far
// bottom: blasting through beats the long drive round.
TEST(RouteMap, GoesThroughRockWhenThatIsShorter) {
    std::vector<std::string> rows(ARENA_ROWS, std::string(ARENA_COLUMNS, '.'));
    for (int r = 0; r < ARENA_ROWS - 1; ++r)
        rows[r][12] = '1';
    Arena a = arenaOf(rows);
    RouteMap map;
    map.build(a, {2, 20}, COSTS);
    std::vector<Cell> route = walk(map, {2, 4});
    ASSERT_TRUE(route.back().row == 2 && route.back().column == 20);
    EXPECT_TRUE(passesThrough(route, 2, 12));
    EXPECT_LT(route.size(), 20u);
}

// The same wall of five-level rock with a gap two rows away: round it is.
TEST(RouteMap, GoesRoundDeepRockWhenTheWayRoundIsShort) {
    std::vector<std::string> rows(ARENA_ROWS, std::string(ARENA_COLUMNS, '.'));
    for (int r = 0; r < ARENA_ROWS; ++r)
        rows[r][12] = r == 4 ? '.' : '5';
    Arena a = arenaOf(rows);
    RouteMap map;
    map.build(a, {2, 20}, COSTS);
    std::vector<Cell> route = walk(map, {2, 4});
    ASSERT_TRUE(route.back().row == 2 && route.back().column == 20);
    EXPECT_TRUE(passesThrough(route, 4, 12));
    for (Cell c : route)
        EXPECT_FALSE(isRockKind(a.tileAt(c.row, c.column))) << c.row << "," << c.column;
}

// Solid rock cannot be shot through: however long the way round, it is taken.
TEST(RouteMap, GoesRoundSolidRock) {
    std::vector<std::string> rows(ARENA_ROWS, std::string(ARENA_COLUMNS, '.'));
    for (int r = 0; r < ARENA_ROWS - 1; ++r)
        rows[r][12] = 'B';
    Arena a = arenaOf(rows);
    RouteMap map;
    map.build(a, {2, 20}, COSTS);
    std::vector<Cell> route = walk(map, {2, 4});
    ASSERT_TRUE(route.back().row == 2 && route.back().column == 20);
    EXPECT_TRUE(passesThrough(route, ARENA_ROWS - 1, 12));
    for (Cell c : route)
        EXPECT_NE(a.tileAt(c.row, c.column), TILE_SOLID_ROCK);
    // No diagonal step cuts the corner of the wall's end.
    for (std::size_t i = 1; i < route.size(); ++i) {
        Cell p = route[i - 1], c = route[i];
        if (p.row != c.row && p.column != c.column) {
            EXPECT_FALSE(isRockKind(a.tileAt(p.row, c.column)));
            EXPECT_FALSE(isRockKind(a.tileAt(c.row, p.column)));
        }
    }
}

TEST(RouteMap, FindsNoRouteIntoARingOfSolidRock) {
    std::vector<std::string> rows(ARENA_ROWS, std::string(ARENA_COLUMNS, '.'));
    rows[8].replace(15, 3, "BBB");
    rows[9].replace(15, 3, "B.B");
    rows[10].replace(15, 3, "BBB");
    Arena a = arenaOf(rows);
    RouteMap map;
    map.build(a, {9, 16}, COSTS);
    Cell next;
    EXPECT_FALSE(map.reachable({2, 4}));
    EXPECT_FALSE(map.nextStep({2, 4}, next));
    EXPECT_EQ(map.cost({9, 16}), 0.0f);
    // From inside the ring out is just as closed.
    map.build(a, {2, 4}, COSTS);
    EXPECT_FALSE(map.nextStep({9, 16}, next));
    // A ring of rock (not solid) can be blasted open.
    rows[8][16] = '3';
    Arena b = arenaOf(rows);
    map.build(b, {9, 16}, COSTS);
    EXPECT_TRUE(map.reachable({2, 4}));
    ASSERT_TRUE(map.nextStep({7, 16}, next));
    EXPECT_TRUE(next.row == 8 && next.column == 16);
}

TEST(RouteMap, CostsFollowTheGamesNumbers) {
    Constants c;
    c.maxSpeed = 2.0f;
    c.maxSpeedRubble = 1.0f;
    c.reloadDelay = 60;
    RouteCosts r = routeCostsFrom(c);
    EXPECT_FLOAT_EQ(r.floorCell, 16.0f);
    EXPECT_FLOAT_EQ(r.rubbleCell, 32.0f);
    EXPECT_GE(r.rockLevel, 60.0f);
}

} // namespace
