/*
 * Copies the changing state of a match out of a world and its run, and writes it back later.
 * reserve() has to come first, because save() refuses stores larger than the vectors sized there.
 * save() checks both sizes before it writes any field, so a refused save leaves the previous
 * snapshot whole. The random generator is global state, read and set beside the world.
 */
#include "net/MatchSnapshot.h"

#include "core/Random.h"

#include <algorithm>
#include <new>

bool MatchSnapshot::reserve(std::int32_t shotCapacity, std::int32_t particleCapacity) {
    if (shotCapacity < 0 || particleCapacity < 0)
        return false;
    try {
        shots_.resize(static_cast<std::size_t>(shotCapacity));
        particles_.resize(static_cast<std::size_t>(particleCapacity));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool MatchSnapshot::save(const MatchWorld& world, const MatchRun& run) {
    if (world.shotCount < 0 || world.particleCount < 0 ||
        static_cast<std::size_t>(world.shotCount) > shots_.size() ||
        static_cast<std::size_t>(world.particleCount) > particles_.size())
        return false;
    tanks_[0] = world.greenTank;
    tanks_[1] = world.redTank;
    latches_[0] = world.latches[0];
    latches_[1] = world.latches[1];
    shotCount_ = world.shotCount;
    nextShot_ = world.nextShot;
    // Only the first shotCount_ entries belong to this save: with room for 64 and a count of 20,
    // entries 20 to 63 keep older contents, which restore() does not read.
    if (shotCount_ > 0)
        std::copy(world.shots.get(), world.shots.get() + shotCount_, shots_.begin());
    particleCount_ = world.particleCount;
    nextParticle_ = world.nextParticle;
    if (particleCount_ > 0)
        std::copy(world.particles.get(), world.particles.get() + particleCount_,
                  particles_.begin());
    particlesEnabled_ = world.particlesEnabled;
    ticksLeft_ = world.ticksLeft;
    hasArena_ = world.arena != nullptr;
    if (hasArena_)
        arena_ = *world.arena;
    run_ = run;
    random_ = gameRandomState();
    return true;
}

void MatchSnapshot::restore(MatchWorld& world, MatchRun& run) const {
    world.greenTank = tanks_[0];
    world.redTank = tanks_[1];
    world.latches[0] = latches_[0];
    world.latches[1] = latches_[1];
    // The stores were made once for the match; only their contents go back.
    const std::int32_t shots = std::min(shotCount_, world.shotCount);
    if (shots > 0)
        std::copy(shots_.begin(), shots_.begin() + shots, world.shots.get());
    world.nextShot = nextShot_;
    const std::int32_t particles = std::min(particleCount_, world.particleCount);
    if (particles > 0)
        std::copy(particles_.begin(), particles_.begin() + particles, world.particles.get());
    world.nextParticle = nextParticle_;
    world.particlesEnabled = particlesEnabled_;
    world.ticksLeft = ticksLeft_;
    // Without hasArena_, arena_ could still hold the cells of an earlier save.
    if (hasArena_ && world.arena)
        *world.arena = arena_;
    run = run_;
    setGameRandomState(random_);
}
