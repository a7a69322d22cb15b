// The arena reader: it returns (loaded or not), and the grid holds only tile
// kinds, mirror flags of 0 or 1, and start cells inside the grid or missing.
#include "FuzzInput.h"
#include "arena/Arena.h"

namespace {
bool validCell(const Cell& cell) {
    bool missing = cell.row == -1 && cell.column == -1;
    bool inside =
        cell.row >= 0 && cell.row < ARENA_ROWS && cell.column >= 0 && cell.column < ARENA_COLUMNS;
    return missing || inside;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Arena arena; // kept across inputs, as the game keeps its arena across loads
    if (std::FILE* in = inputStream(data, size)) {
        arena.readArena(in);
        std::fclose(in);
    }
    for (int r = 0; r < ARENA_ROWS; ++r) {
        for (int c = 0; c < ARENA_COLUMNS; ++c) {
            FUZZ_CHECK(arena.tiles[r][c] >= TILE_FLOOR && arena.tiles[r][c] <= TILE_SOLID_ROCK);
            FUZZ_CHECK(arena.mirrored[r][c] == 0 || arena.mirrored[r][c] == 1);
        }
    }
    FUZZ_CHECK(validCell(arena.greenStart));
    FUZZ_CHECK(validCell(arena.redStart));
    return 0;
}
