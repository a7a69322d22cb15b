#pragma once
// The arena: 25 x 19 cells of 32 pixels, each with a tile kind and a
// mirror flag, plus the two tanks' start cells.
#include <cstdint>
#include <cstdio>
#include <string>

constexpr int ARENA_COLUMNS = 25;
constexpr int ARENA_ROWS = 19;
constexpr int CELL_SIZE = 32;

enum TileKind {
    TILE_FLOOR = 0,
    TILE_RUBBLE = 1,
    TILE_ROCK1 = 2,
    TILE_ROCK2 = 3,
    TILE_ROCK3 = 4,
    TILE_ROCK4 = 5,
    TILE_ROCK5 = 6,
    TILE_SOLID_ROCK = 7,
    TILE_GREEN_START_MARKER = 8,
    TILE_RED_START_MARKER = 9,
    TILE_NOT_A_TILE = 10,
};

struct Cell {
    std::int32_t row;
    std::int32_t column;
};

struct Arena {
    std::int32_t tiles[ARENA_ROWS][ARENA_COLUMNS];
    std::uint8_t mirrored[ARENA_ROWS][ARENA_COLUMNS];
    Cell greenStart;
    Cell redStart;

    Arena() { clearArena(); }

    // Every cell floor, no mirror flags, both start cells missing (-1, -1).
    void clearArena();
    // The stored kind; floor outside the grid.
    std::int32_t tileAt(std::int32_t row, std::int32_t column) const;
    // The stored mirror flag; false outside the grid.
    bool isMirrored(std::int32_t row, std::int32_t column) const;
    // Stores a tile code: 1..7 as they are, 0/8/9/10 as floor; 8 and 9 also set
    // the green and red start cells. Nothing happens outside the grid.
    void setTile(std::int32_t row, std::int32_t column, std::int32_t code);
    // Whether both tanks have a start cell: a match needs both.
    bool hasStartCells() const {
        return greenStart.row >= 0 && greenStart.column >= 0 && redStart.row >= 0 &&
               redStart.column >= 0;
    }
    // Opens and reads an arena file; false when it cannot be opened or read
    // (reason, when given, then says why). Only a regular file is opened.
    bool loadArenaFile(const char* path, std::string* reason = nullptr);
    // Reads the header and the 19 rows from an open file.
    bool readArena(std::FILE* in);
};

// The characters of an arena file, indexed by tile code.
extern const char ARENA_TILE_CHARACTERS[11];
