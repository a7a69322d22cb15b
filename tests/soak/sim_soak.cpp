// A long simulation soak: many whole matches from seeded random key scripts
// on every shipped arena and under extreme tuning values, checking after every
// update what the game promises (heat and armour in range, armour never
// rising, tanks on the screen, rock never growing back, stores never
// overfilled, finite numbers) and that a replay gives the same match.
//
//   sim_soak GAME_DIR [--matches N] [--updates N]
#include "arena/Arena.h"
#include "config/Constants.h"
#include "control/KeyboardSource.h"
#include "control/MatchKeys.h"
#include "core/Random.h"
#include "match/MatchRun.h"
#include "match/MatchWorld.h"
#include "shell/TileMasksAllegro.h"

#include <allegro.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

namespace {

// Plays matches without a display: main loads the tile masks and the arena list, then picks a
// tuning, an arena and a seed from each match number and hands them to playMatch. That function
// flips keys at random, advances the match through driveUpdate and folds the state after each
// update into one running hash. Given a Totals it also checks the state and counts what it finds;
// a replay passes null and is judged by its hash alone. Violations, replay mismatches among them,
// decide the exit code.
struct Tuning {
    const char* name;
    void (*apply)(Constants&);
};

// Entry 0 must stay the untouched defaults, because main gives it to every even match and shares
// the other entries among the odd ones. Changes made here still pass through validateConstants
// before play.
const Tuning tunings[] = {
    {"defaults", [](Constants&) {}},
    {"one update per second", [](Constants& c) { c.logicUpdatesPerSecond = 1; }},
    {"seven per second, one particle",
     [](Constants& c) {
         c.logicUpdatesPerSecond = 7;
         c.maxParticles = 1;
     }},
    {"no particles, fewest shots",
     [](Constants& c) {
         c.maxParticles = 0;
         c.maxShots = 10;
     }},
    {"very fast",
     [](Constants& c) {
         c.maxSpeed = 1000.0f;
         c.maxSpeedRubble = 900.0f;
         c.acceleration = 300.0f;
         c.shotSpeed = 5000.0f;
         c.gunRotationSpeed = 720.0f;
         c.bodyRotationSpeed = 359.0f;
         c.reloadDelay = 0;
     }},
    {"harmless and cold",
     [](Constants& c) {
         c.damagePerHit = 0.0f;
         c.heatGainPerShot = 0.0f;
         c.heatGainPerHit = 0.0f;
     }},
    {"crawling",
     [](Constants& c) {
         c.maxSpeed = 0.01f;
         c.acceleration = 0.0001f;
         c.gunRotationSpeed = 0.001f;
     }},
    {"hair-trigger heat, glass armour",
     [](Constants& c) {
         c.maxHeat = 0.001f;
         c.heatFalloff = 1000.0f;
         c.maxArmor = 0.5f;
         c.damagePerHit = 1e30f;
     }},
    {"fast clock", [](Constants& c) { c.logicUpdatesPerSecond = 240; }},
};

// The key script's own generator (xorshift), apart from the game's random
// source so that scripts never change what the game draws.
struct ScriptRandom {
    // Must not be zero: shifts and xors of zero give zero again, and the script would draw the
    // same number for ever.
    std::uint64_t state;
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::uint32_t>(state >> 11);
    }
};

struct Totals {
    long matches = 0;
    long updates = 0;
    long checks = 0;
    long violations = 0;
};

void report(Totals& totals, const std::string& where, const char* what) {
    // Only the first twenty are printed, to keep a broken run readable; the count goes on
    // regardless.
    if (totals.violations < 20)
        std::fprintf(stderr, "VIOLATION %s: %s\n", where.c_str(), what);
    ++totals.violations;
}

// Xors in one byte, then multiplies, in the manner of FNV-1a, so the order of the bytes matters.
// The unsigned product wraps by definition.
std::uint64_t mix(std::uint64_t hash, const void* data, std::size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ p[i]) * 1099511628211ull;
    return hash;
}

// Feeds chosen fields instead of whole objects, which keeps padding bytes and pointers out of the
// hash. Floats go in as raw bytes, so a replay has to agree bit for bit. The incoming hash is
// carried on, so the final value depends on every update and not just the last.
std::uint64_t digest(std::uint64_t hash, const MatchWorld& w, const MatchRun& run) {
    for (const Tank* t : {&w.greenTank, &w.redTank}) {
        const float values[] = {t->bodyAngle,  t->gunAngle,   t->heat,  t->armor,
                                t->position.x, t->position.y, t->speed, t->lever};
        hash = mix(hash, values, sizeof values);
        hash = mix(hash, &t->reloadCounter, sizeof t->reloadCounter);
    }
    const int counts[] = {w.liveShots(), w.liveParticles(), w.ticksLeft, run.winner};
    return mix(hash, counts, sizeof counts);
}

// Plays one match; returns its digest. Checks every update when totals is given.
std::uint64_t playMatch(const std::string& arenaPath, const Constants& constants,
                        const TileMasks& masks, std::uint64_t seed, long maxUpdates, Totals* totals,
                        const std::string& label) {
    // The game's generator is shared by all matches in the process; without the reset, a replay
    // would start from wherever the previous match left it.
    resetGameRandom();
    Arena arena;
    if (!arena.loadArenaFile(arenaPath.c_str())) {
        if (totals)
            report(*totals, label, "arena did not load");
        // The stores do not exist yet, so there is nothing to release. A replay of the same arena
        // would return 0 as well and not count as a mismatch on top.
        return 0;
    }
    MatchWorld world;
    // The world keeps pointers to all three, so they must outlive it; the local arena is declared
    // before the world for that reason.
    world.constants = &constants;
    world.arena = &arena;
    world.masks = &masks;
    world.resetTanks();
    world.createShots();
    world.createParticles();
    MatchRun run;
    run.start(world);

    // The added 1 keeps match 0 from starting at state zero: seed 0 gives 1, seed 1 gives
    // 2654435762.
    ScriptRandom random{seed * 2654435761u + 1};
    MatchKeys keys;
    MatchKeyboard keyboard;
    // Both sources read the same keyboard, which is sampled once per update before driveUpdate, so
    // the two tanks act on one snapshot of the keys.
    KeyboardSource greenSource(keyboard);
    KeyboardSource redSource(keyboard);
    std::uint64_t hash = 1469598103934665603ull;
    int previousTiles[ARENA_ROWS][ARENA_COLUMNS];
    std::memcpy(previousTiles, arena.tiles, sizeof previousTiles);
    float previousArmor[2] = {world.greenTank.armor, world.redTank.armor};

    long updates = 0;
    while (!run.finished() && updates < maxUpdates) {
        // Stops before MK_ESC, so the script never touches that key or those numbered after it.
        for (int k = 0; k < MK_ESC; ++k) {
            // Fire keys are held for long stretches, the others tapped.
            std::uint32_t chance = (k == MK_E || k == MK_O || k == MK_9_PAD) ? 40 : 12;
            // A flip holds until the next one. A chance of 40 in 1000 flips a key about once in 25
            // updates, 12 about once in 83. One number is drawn per key whatever the result, so
            // the script depends only on the seed and the update count.
            if (random.next() % 1000 < chance)
                keys.down[k] = !keys.down[k];
        }
        keyboard.sample(keys);
        driveUpdate(run, world, greenSource, redSource);
        ++updates;
        hash = digest(hash, world, run);
        // A replay needs nothing beyond the hash, which is already taken; past this point totals
        // is dereferenced.
        if (!totals)
            continue;
        const std::string where = label + " update " + std::to_string(updates);
        const Tank* tanks[2] = {&world.greenTank, &world.redTank};
        for (int i = 0; i < 2; ++i) {
            const Tank& t = *tanks[i];
            // Matches the six conditions tested per tank below; change it along with them.
            totals->checks += 6;
            // Written as a negated range so that NaN is reported too: every comparison with NaN is
            // false, and the negation turns that into a violation.
            if (!(t.heat >= 0.0f && t.heat <= constants.maxHeat))
                report(*totals, where, "heat out of range");
            if (!(t.armor >= 0.0f && t.armor <= constants.maxArmor))
                report(*totals, where, "armour out of range");
            if (t.armor > previousArmor[i])
                report(*totals, where, "armour rose");
            // The baseline moves on with each update, so a rise is caught even if armour is still
            // below its starting value.
            previousArmor[i] = t.armor;
            if (t.reloadCounter < 0)
                report(*totals, where, "negative reload counter");
            if (!(t.position.x >= 0.0f && t.position.x < world.screenWidth &&
                  t.position.y >= 0.0f && t.position.y < world.screenHeight))
                report(*totals, where, "tank off the screen");
            // The hull angle must lie from 0 up to but not including 360; the gun angle and the
            // speed need only be finite.
            if (!std::isfinite(t.bodyAngle) || !std::isfinite(t.gunAngle) ||
                !std::isfinite(t.speed) || t.bodyAngle < 0.0f || t.bodyAngle >= 360.0f)
                report(*totals, where, "angle or speed not a finite wrapped value");
        }
        totals->checks += 2;
        if (world.liveShots() > world.shotCount)
            report(*totals, where, "more live shots than slots");
        // With particles switched off the limit is zero, so a single live one is a violation.
        if (world.liveParticles() > (world.particlesEnabled ? world.particleCount : 0))
            report(*totals, where, "more live particles than slots");
        for (int r = 0; r < ARENA_ROWS; ++r) {
            for (int c = 0; c < ARENA_COLUMNS; ++c) {
                ++totals->checks;
                // A cell's tile number may stay or fall from one update to the next but never
                // rise.
                if (arena.tiles[r][c] > previousTiles[r][c])
                    report(*totals, where, "rock grew back");
            }
        }
        std::memcpy(previousTiles, arena.tiles, sizeof previousTiles);
    }
    // Pairs with createShots and createParticles above, and runs on checked and replayed matches
    // alike.
    world.destroyStores();
    if (totals) {
        totals->updates += updates;
        ++totals->matches;
    }
    return hash;
}

// readdir promises no order, so the same match number can land on another arena on another
// machine; the label names the one used. A folder that cannot be opened gives an empty list, which
// main turns into an error.
std::vector<std::string> arenaFiles(const std::string& folder) {
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            // The length test keeps the subtraction from wrapping and excludes a file named just
            // ".txt". Case matters.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
                files.push_back(folder + "/" + name);
        }
        closedir(dir);
    }
    return files;
}

} // namespace

// Returns 2 when the run cannot be set up, 1 when a violation was counted and 0 otherwise.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: sim_soak GAME_DIR [--matches N] [--updates N]\n");
        return 2;
    }
    const std::string gameDir = argv[1];
    long matches = 200;
    long maxUpdates = 12000;
    // Reads options in pairs; an unknown pair is skipped, and so is a last option without a value.
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--matches") == 0)
            matches = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--updates") == 0)
            maxUpdates = std::atol(argv[i + 1]);
    }
    // SYSTEM_NONE starts Allegro without a display or input devices, which is enough to read the
    // mask images.
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0)
        return 2;
    TileMasks masks;
    std::string failed;
    if (!loadTileMasks(gameDir + "/gfx/", masks, &failed)) {
        std::fprintf(stderr, "cannot load %s\n", failed.c_str());
        return 2;
    }
    std::vector<std::string> arenas = arenaFiles(gameDir + "/maps");
    if (arenas.empty()) {
        std::fprintf(stderr, "no arenas in %s/maps\n", gameDir.c_str());
        return 2;
    }

    Totals totals;
    long replays = 0, replayMismatches = 0;
    // With nine tunings, match 1 takes entry 1, match 3 entry 2 and match 15 entry 8; match 17
    // starts over at entry 1.
    const long tuningCount = sizeof tunings / sizeof tunings[0];
    for (long m = 0; m < matches; ++m) {
        // Half the matches with the defaults, the rest spread over the extremes.
        const Tuning& tuning = tunings[m % 2 == 0 ? 0 : 1 + (m / 2) % (tuningCount - 1)];
        Constants constants;
        tuning.apply(constants);
        validateConstants(constants);
        const std::string& arena = arenas[static_cast<std::size_t>(m) % arenas.size()];
        const std::string label = arena + " / " + tuning.name + " / match " + std::to_string(m);
        std::uint64_t first = playMatch(arena, constants, masks, m, maxUpdates, &totals, label);
        if (m % 4 == 0) { // every fourth match is played again and must come out the same
            // Multiples of four are even, so the replayed matches are ones played with the default
            // tuning.
            ++replays;
            if (playMatch(arena, constants, masks, m, maxUpdates, nullptr, label) != first) {
                ++replayMismatches;
                // Counted as a violation as well as a mismatch, so a differing replay alone makes
                // the run fail.
                report(totals, label, "the replay differs");
            }
        }
    }
    std::printf("matches %ld updates %ld checks %ld violations %ld replays %ld mismatches %ld\n",
                totals.matches, totals.updates, totals.checks, totals.violations, replays,
                replayMismatches);
    return totals.violations == 0 ? 0 : 1;
}
