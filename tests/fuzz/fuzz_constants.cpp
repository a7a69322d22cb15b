// The tuning file reader: whatever the file holds, the repaired values obey
// every repair rule and are finite.
#include "FuzzInput.h"
#include "config/Constants.h"

#include <climits>
#include <cmath>

// Feeds the input through readConstants and then validateConstants, and checks only the repaired
// result. The reader must succeed on whatever bytes come, since bad values are left for the repair
// step.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* in = inputStream(data, size);
    FUZZ_CHECK(in != nullptr);
    Constants c;
    // Starts below the floor of 50 checked further down, so a good default cannot satisfy that
    // check.
    c.maxShots = -1;
    bool ok = readConstants(in, c, nullptr);
    std::fclose(in);
    FUZZ_CHECK(ok);
    validateConstants(c);
    FUZZ_CHECK(c.preferredColorDepth == 8 || c.preferredColorDepth == 16 ||
               c.preferredColorDepth == 24 || c.preferredColorDepth == 32);
    FUZZ_CHECK(c.logicUpdatesPerSecond > 0 && c.framesPerSecond > 0);
    // Worked out in 64 bits because the product can pass INT_MAX: 40,000,000 updates per second
    // give 2,400,000,000, and the floor is then INT_MAX.
    std::int64_t minimum = std::int64_t(60) * c.logicUpdatesPerSecond;
    FUZZ_CHECK(c.logicFramesPerMatch >= (minimum > INT_MAX ? INT_MAX : minimum));
    FUZZ_CHECK(c.reloadDelay >= 1 && c.maxShots >= 50 && c.maxParticles >= 0);
    const float nonNegative[] = {c.heatGainPerShot, c.heatGainPerHit, c.heatFalloff,
                                 c.damagePerHit};
    for (float v : nonNegative)
        FUZZ_CHECK(std::isfinite(v) && v >= 0.0f);
    const float positive[] = {c.maxHeat,      c.maxArmor,  c.maxSpeed,         c.maxSpeedRubble,
                              c.acceleration, c.shotSpeed, c.gunRotationSpeed, c.bodyRotationSpeed};
    for (float v : positive)
        FUZZ_CHECK(std::isfinite(v) && v > 0.0f);
    return 0;
}
