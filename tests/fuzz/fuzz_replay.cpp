// The replay reader: any bytes give a result and never a crash; what it
// accepts has controls for exactly its updates, the hashes the format
// promises (after every 300th update and the last, so no more updates than
// 300 for each hash the file holds), a repaired tuning and an arena of tile kinds with its start
// cells inside, and writes back to bytes that read again to the same replay.
#include "FuzzInput.h"
#include "replay/Replay.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Replay replay;
    const ReplayReadResult read = decodeReplay(data, size, replay);
    if (!read.ok) {
        FUZZ_CHECK(read.byte <= size);
        FUZZ_CHECK(!read.message.empty());
        FUZZ_CHECK(replay.runs.empty() && replay.hashes.empty());
        return 0;
    }
    std::int64_t total = 0;
    for (const ReplayRun& run : replay.runs) {
        FUZZ_CHECK(run.count >= 1);
        FUZZ_CHECK(run.controls < 4096);
        total += run.count;
    }
    FUZZ_CHECK(total == replay.updates);
    std::int64_t previous = -1;
    const std::size_t hashes = replay.hashes.size();
    for (std::size_t i = 0; i < hashes; ++i) {
        const std::int64_t update = replay.hashes[i].update;
        FUZZ_CHECK(update > previous && update < replay.updates);
        if (i + 1 < hashes)
            FUZZ_CHECK(update == static_cast<std::int64_t>(300 * i));
        else
            FUZZ_CHECK(update == replay.updates - 1 && update - previous <= 300);
        previous = update;
    }
    FUZZ_CHECK((replay.updates == 0) == (hashes == 0));
    FUZZ_CHECK(replay.updates <= 300 * static_cast<std::int64_t>(hashes));
    for (int r = 0; r < ARENA_ROWS; ++r)
        for (int c = 0; c < ARENA_COLUMNS; ++c) {
            FUZZ_CHECK(replay.arena.tiles[r][c] >= TILE_FLOOR &&
                       replay.arena.tiles[r][c] <= TILE_SOLID_ROCK);
            FUZZ_CHECK(replay.arena.mirrored[r][c] <= 1);
        }
    FUZZ_CHECK(replay.arena.greenStart.row >= 0 && replay.arena.greenStart.row < ARENA_ROWS);
    FUZZ_CHECK(replay.arena.redStart.column >= 0 && replay.arena.redStart.column < ARENA_COLUMNS);
    Constants repaired = replay.constants;
    validateConstants(repaired);
    FUZZ_CHECK(repaired.maxShots == replay.constants.maxShots);
    FUZZ_CHECK(repaired.logicFramesPerMatch == replay.constants.logicFramesPerMatch);
    FUZZ_CHECK(replay.result.winner >= -1 && replay.result.winner <= 1);

    const std::vector<std::uint8_t> again = encodeReplay(replay);
    Replay second;
    FUZZ_CHECK(decodeReplay(again.data(), again.size(), second).ok);
    FUZZ_CHECK(encodeReplay(second) == again);
    FUZZ_CHECK(again.size() <= size); // the written form is never longer
    return 0;
}
