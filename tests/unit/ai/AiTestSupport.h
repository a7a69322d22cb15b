#pragma once
// A small match for the computer drivers' tests: an arena drawn as text
// (the arena file's characters), solid rock masks, no sound, any two
// control sources.
#include "MatchFixture.h"

#include "ai/ComputerDriver.h"
#include "arena/Arena.h"
#include "config/Constants.h"
#include "control/ControlSource.h"
#include "core/Random.h"
#include "match/MatchRun.h"
#include "match/MatchWorld.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

struct AiMatch : MatchFixture {
    std::int64_t done = 0;

    // Up to 19 rows of up to 25 characters; missing cells are floor. X and Y
    // mark the green and red start cells.
    explicit AiMatch(const std::vector<std::string>& rows) : MatchFixture(false) {
        for (int r = 0; r < static_cast<int>(rows.size()) && r < ARENA_ROWS; ++r)
            for (int c = 0; c < static_cast<int>(rows[r].size()) && c < ARENA_COLUMNS; ++c) {
                const char* at = std::strchr(ARENA_TILE_CHARACTERS, rows[r][c]);
                if (!at) {
                    ADD_FAILURE() << "bad arena character " << rows[r][c];
                    continue;
                }
                arena.setTile(r, c, static_cast<int>(at - ARENA_TILE_CHARACTERS));
            }
        resetGameRandom();
        startMatch();
    }

    // Runs up to n updates; `last` holds the controls of the latest.
    void step(ControlSource& green, ControlSource& red, int n = 1) {
        for (int i = 0; i < n && !run.finished(); ++i, ++done)
            last = driveUpdate(run, world, green, red);
    }
    UpdateControls last;
};
