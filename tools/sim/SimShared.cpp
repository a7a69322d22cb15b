// What the runner's local and network matches share: reading the tuning
// and the arena as the game does, and the tank part of a tick line.
#include "SimShared.h"

#include "core/Files.h"
#include "core/Random.h"

#include <cstdio>

// The tuning file as the game reads it, but never written: unreadable means
// the defaults.
bool readTuning(const char* file, Constants& c) {
    resetConstants(c, nullptr);
    if (file) {
        std::string reason;
        std::FILE* in = openFileToRead(file, SETTINGS_FILE_MAX_BYTES, &reason);
        if (!in && !isMissingReason(reason)) {
            std::fprintf(stderr, "ferrovox-sim: cannot read the tuning %s: %s\n", file,
                         reason.c_str());
            return false;
        }
        const bool ok = in && readConstants(in, c, nullptr);
        if (in)
            std::fclose(in);
        if (!ok) {
            std::fprintf(stderr, "ferrovox-sim: cannot read %s, using the defaults\n", file);
            resetConstants(c, nullptr);
        }
    }
    validateConstants(c);
    return true;
}

bool loadArena(const char* file, Arena& arena) {
    resetGameRandom();
    std::string reason;
    if (!arena.loadArenaFile(file, &reason)) {
        std::fprintf(stderr, "ferrovox-sim: cannot load the arena %s%s%s\n", file,
                     reason.empty() ? "" : ": ", reason.c_str());
        return false;
    }
    return true;
}

void printTank(const char* name, const Tank& t) {
    std::printf(" %s %.4f %.4f %.4f %.4f %.4f %d %.4f %.4f %d", name, t.position.x, t.position.y,
                t.bodyAngle, t.gunAngle, t.speed, static_cast<int>(t.lever), t.heat, t.armor,
                t.reloadCounter);
}
