#pragma once
// A small match for tests: an open arena built in code, hand-made rock masks,
// a sound recorder and key scripts in the runner's format.
#include "KeyScript.h"
#include "MatchFixture.h"

#include "arena/Arena.h"
#include "config/Constants.h"
#include "control/KeyboardSource.h"
#include "control/MatchKeys.h"
#include "core/Random.h"
#include "core/ResourceIds.h"
#include "match/MatchRun.h"
#include "match/MatchSound.h"
#include "match/MatchWorld.h"
#include "match/SoundOutput.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Green starts at cell (9, 3) = (112, 304) facing right, red at (9, 21) =
// (688, 304) facing left. Every rock mask is solid all over unless a test
// changes it; the default constants apply.
struct TestMatch : MatchFixture {
    KeyScript script;
    // Both tanks on the keyboard, as in the game; `last` holds the controls
    // of the latest update.
    MatchKeyboard keyboard;
    KeyboardSource greenSource{keyboard};
    KeyboardSource redSource{keyboard};
    UpdateControls last;
    std::int64_t done = 0;

    TestMatch() {
        arena.setTile(9, 3, TILE_GREEN_START_MARKER);
        arena.setTile(9, 21, TILE_RED_START_MARKER);
    }

    // Tanks on their start cells, fresh stores, match clock running.
    void begin() {
        resetGameRandom();
        startMatch();
        keyboard.reset();
        done = 0;
    }
    // Script lines in the runner's format, "UPDATE KEY down|up" each.
    void keys(const std::string& text) {
        std::size_t start = 0;
        int number = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            if (!script.parseLine(text.substr(start, end - start), ++number))
                ADD_FAILURE() << "bad key script line " << number << ": " << script.error;
            start = end + 1;
        }
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            keyboard.sample(script.keysFor(done++));
            last = driveUpdate(run, world, greenSource, redSource);
            if (keyboard.released(MK_ESC))
                run.stopRequested = true;
        }
    }
    int particlesOf(int kind) const {
        int n = 0;
        for (int i = 0; i < world.particleCount; ++i)
            if (world.particles[i].kind == kind)
                ++n;
        return n;
    }
    // Moves red out of every line of fire of a green tank in row 9.
    void parkRed() { world.redTank.position = {700.0f, 40.0f}; }
};
