#pragma once
// The 21 tuning constants and the tuning file "constants.cfg".
#include <cstdint>
#include <cstdio>
#include <string>

class Logger;

struct Constants {
    bool preferFullscreen = false;
    std::int32_t preferredColorDepth = 32;
    std::int32_t logicUpdatesPerSecond = 30;
    // Read, repaired, written, recorded in replays and sent to the other
    // computer like the others, but nothing is paced by it: a match draws one
    // frame after each batch of updates that fell due, a screen when it
    // changes. It stays so that the tuning file, the replays and the start
    // message keep their layout.
    std::int32_t framesPerSecond = 30;
    // The length of a match in updates (the file's key keeps its old name).
    std::int32_t logicFramesPerMatch = 9000;
    std::int32_t reloadDelay = 45;
    std::int32_t maxShots = 100;
    std::int32_t maxParticles = 400;
    float heatGainPerShot = 20.0f;
    float heatGainPerHit = 40.0f;
    float heatFalloff = 0.2f;
    float damagePerHit = 20.0f;
    float maxHeat = 100.0f;
    float maxArmor = 100.0f;
    float maxSpeed = 1.75f;
    float maxSpeedRubble = 0.9f;
    float acceleration = 0.0725f;
    float shotSpeed = 3.5f;
    float gunRotationSpeed = 1.8f;
    float bodyRotationSpeed = 1.25f;
    bool reverseStereo = false;
};

// The number of tuning keys, and each key's line as the file holds it
// ("maxSpeed = 1.750000", without the line end), in the file's order.
constexpr int CONSTANT_COUNT = 21;
std::string constantLine(const Constants& c, int index);

// The tuning key table: each value's key in the file, its kind, whether the
// match reads it (the others are this computer's own settings: the screen and
// the speakers), and its member. The table's order is the file's, and the
// byte order of the values in replays and in the network's start message
// (config/TuningCodec.h).
enum class TuningKind : std::uint8_t { Bool, Int, Float };
struct TuningKey {
    const char* name;
    TuningKind kind;
    bool matchValue;
    bool Constants::*boolField;
    std::int32_t Constants::*intField;
    float Constants::*floatField;
};
extern const TuningKey TUNING_KEYS[CONSTANT_COUNT];

// The tuning of a match agreed elsewhere (the other computer's, a replay's)
// with this computer's own settings of the screen and the speakers.
Constants withOwnSettings(const Constants& match, const Constants& own);

// All constants back to the defaults; logs "resetting constants to hardcoded values".
void resetConstants(Constants& c, Logger* logger);
// Reads key = value triples word by word (after a reset to the defaults).
// False on a read error of the stream.
bool readConstants(std::FILE* in, Constants& c, Logger* logger);
// Writes the header and the 21 lines; false at the first line that fails.
bool writeConstants(std::FILE* out, const Constants& c);
// The most slots the shot and particle stores may have: a million slots
// already cost milliseconds per update, and billions would take all memory.
constexpr std::int32_t MAX_STORE_SLOTS = 1 << 20;

// Repairs out-of-range values in place so the rest of the game needs no checks.
// Store sizes above MAX_STORE_SLOTS are held there, with a log line (when a
// logger is given).
void validateConstants(Constants& c, Logger* logger = nullptr);
// Reads the file, or writes it with the defaults when it cannot be read, then
// repairs. When that write fails (a full disk, a read-only folder), unwritten
// (when given) gets a short line that says so, for the screen.
bool readConfiguration(const char* fileName, Constants& c, Logger* logger,
                       std::string* unwritten = nullptr);

// Helpers for values derived from the logic rate: computed in 64 bits and
// capped at the largest 32-bit value so a huge rate cannot overflow.
std::int32_t cappedProduct(std::int64_t a, std::int64_t b);
