#pragma once
// A match's parts wired together, as every match test needs them: the default
// constants, an arena (open floor until a test builds on it), rock masks solid
// all over, the world and the run over them, and a sound recorder behind the
// match sound when the test wants one.
#include "RecordingOutput.h"

#include "arena/Arena.h"
#include "config/Constants.h"
#include "match/MatchRun.h"
#include "match/MatchSound.h"
#include "match/MatchWorld.h"

#include <cstring>

struct MatchFixture {
    Constants constants;
    Arena arena;
    TileMasks masks;
    RecordingOutput output;
    MatchSound sound;
    MatchWorld world;
    MatchRun run;

    explicit MatchFixture(bool withSound = true) {
        std::memset(masks.solid, 1, sizeof masks.solid);
        world.constants = &constants;
        world.arena = &arena;
        world.masks = &masks;
        if (withSound) {
            sound.output = &output;
            sound.enabled = true;
            sound.constants = &constants;
            world.sound = &sound;
        }
    }
    MatchFixture(const MatchFixture&) = delete;
    MatchFixture& operator=(const MatchFixture&) = delete;

    // Both tanks on their start cells, fresh stores, the match clock running
    // (the game's random generator as the test left it).
    void startMatch() {
        world.resetTanks();
        world.createShots();
        world.createParticles();
        run.start(world);
    }
};
