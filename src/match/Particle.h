#pragma once
#include "match/Vec2.h"

#include <cstdint>

enum ParticleKind {
    PARTICLE_NONE = 0,
    PARTICLE_MUZZLE_FLASH = 1,
    PARTICLE_TRAIL = 2,
    PARTICLE_TRACK = 3,
    PARTICLE_SMOKE = 4,
    PARTICLE_EXPLOSION = 5,
};

// Frame stepper of an explosion.
struct Animation {
    std::int32_t frame = -1; // -1: no frame or finished
    std::int32_t frameCount = 0;
    std::int32_t ticksPerFrame = 0;
    std::int32_t tickCounter = 0;
    bool started = true;

    // One step; the current frame or -1.
    std::int32_t step();
};

struct Particle {
    std::int32_t kind = PARTICLE_NONE;
    Animation animation;
    Vec2 position;
    float angle = 0.0f;
    float size = 1.0f;
    std::int32_t lifetime = 0;
    std::int32_t initialLifetime = 0;

    // One update; the explosion's frame or -1. Draws random values for smoke.
    std::int32_t updateParticle();
};
