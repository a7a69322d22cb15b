// What the runner's local and network matches share: reading the tuning
// and the arena as the game does, and the tank part of a tick line.
#include "SimShared.h"

#include "core/Random.h"

#include <cstdio>

// The tuning file as the game reads it, but never written: unreadable means
// the defaults.
void readTuning(const char* file, Constants& c) {
    resetConstants(c, nullptr);
    if (file) {
        std::FILE* in = std::fopen(file, "r");
        bool ok = in && readConstants(in, c, nullptr);
        if (in)
            std::fclose(in);
        if (!ok) {
            std::fprintf(stderr, "ferrovox-sim: cannot read %s, using the defaults\n", file);
            resetConstants(c, nullptr);
        }
    }
    validateConstants(c);
}

bool loadArena(const char* file, Arena& arena) {
    resetGameRandom();
    if (!arena.loadArenaFile(file)) {
        std::fprintf(stderr, "ferrovox-sim: cannot load the arena %s\n", file);
        return false;
    }
    return true;
}

void printTank(const char* name, const Tank& t) {
    std::printf(" %s %.4f %.4f %.4f %.4f %.4f %d %.4f %.4f %d", name, t.position.x, t.position.y,
                t.bodyAngle, t.gunAngle, t.speed, static_cast<int>(t.lever), t.heat, t.armor,
                t.reloadCounter);
}
