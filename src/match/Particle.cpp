/*
 * Advances one particle by one tick: an explosion follows its frame stepper, other kinds may
 * change size or position, and a shared tail counts the lifetime down and resets the slot when it
 * is freed. That happens when the lifetime falls below 0 or the animation ends, whichever comes
 * first.
 */
#include "match/Particle.h"

#include "core/Random.h"

std::int32_t Animation::step() {
    if (frame == -1)
        return -1;
    // The starting call uses up no tick: with ticksPerFrame 3, calls 1 to 3 return frame 0 and
    // call 4 returns frame 1.
    if (started) {
        frame = 0;
        tickCounter = ticksPerFrame;
        started = false;
        return 0;
    }
    tickCounter = tickCounter - 1;
    if (tickCounter > 0)
        return frame;
    if (frame + 1 < frameCount)
        frame = frame + 1;
    else
        frame = -1;
    tickCounter = ticksPerFrame;
    return frame;
}

std::int32_t Particle::updateParticle() {
    if (lifetime < 0 || kind == PARTICLE_NONE)
        return -1;
    std::int32_t result = -1;
    bool animationEnded = false;
    switch (kind) {
    case PARTICLE_EXPLOSION:
        result = animation.step();
        animationEnded = result == -1;
        break;
    case PARTICLE_TRAIL:
        // Swells in the first half of its life, shrinks in the second.
        if (lifetime > initialLifetime / 2)
            size = size + 0.3f;
        else
            size = size - 0.125f;
        break;
    case PARTICLE_SMOKE: {
        size = size + 0.25f;
        position.y = position.y - 0.5f;
        // Both values are drawn even when j is 0 and x stays put, because the number of draws
        // shifts the shared random sequence.
        int r = gameRandom() % 10;
        int j = gameRandom() % 3;
        if (r >= 5)
            position.x = position.x + 0.5f * static_cast<float>(j);
        else
            position.x = position.x - 0.5f * static_cast<float>(j);
        break;
    }
    case PARTICLE_MUZZLE_FLASH:
        size = size - 0.25f;
        if (size < 0.0f)
            size = 0.0f;
        break;
    default:
        break;
    }
    bool freeIt = animationEnded;
    if (!freeIt) {
        // A lifetime of 2 lasts three updates (1, 0, -1) and is freed in the third.
        lifetime = lifetime - 1;
        freeIt = lifetime < 0;
    }
    if (freeIt) {
        kind = PARTICLE_NONE;
        lifetime = -1;
        initialLifetime = -1;
        position = {0.0f, 0.0f};
        angle = 0.0f;
        size = 0.0f;
        animation = Animation();
    }
    return result;
}
