/*
 * Feeds the match state field by field into one running 64-bit value. The Hasher reduces each
 * value to bytes, and matchStateHash walks tanks, shots, particles, arena, run state and random
 * state in a fixed order. That order and the set of fields shape the result, so hashes can be
 * compared only between builds that use the same sequence.
 */
#include "match/StateHash.h"

#include "core/Random.h"

#include <cstring>

namespace {

// FNV-1a, 64 bits.
class Hasher {
  public:
    void bytes(const void* data, std::size_t size) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i)
            hash_ = (hash_ ^ p[i]) * 1099511628211ull;
    }
    // Hashing the bit pattern makes the comparison exact: 0.0 and -0.0 compare equal as floats but
    // hash differently.
    void f(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        i(bits);
    }
    // The bytes are split off by shifts, lowest first, so the result does not depend on the
    // machine's byte order.
    void i(std::uint32_t v) {
        unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16),
                              static_cast<unsigned char>(v >> 24)};
        bytes(b, sizeof b);
    }
    void s(std::int32_t v) { i(static_cast<std::uint32_t>(v)); }
    void v2(Vec2 v) {
        f(v.x);
        f(v.y);
    }
    std::uint64_t value() const { return hash_; }

  private:
    std::uint64_t hash_ = 1469598103934665603ull;
};

void tank(Hasher& h, const Tank& t, const TurnLatches& l) {
    h.f(t.bodyAngle);
    h.f(t.gunAngle);
    h.f(t.heat);
    h.f(t.armor);
    h.v2(t.position);
    h.v2(t.velocity);
    h.f(t.speed);
    h.f(t.lever);
    h.f(t.lastLeverDirection);
    h.s(t.reloadCounter);
    h.f(l.gun);
    h.f(l.body);
}

} // namespace

std::uint64_t matchStateHash(const MatchWorld& world, const MatchRun& run) {
    Hasher h;
    tank(h, world.greenTank, world.latches[0]);
    tank(h, world.redTank, world.latches[1]);

    h.s(world.shotCount);
    h.s(world.nextShot);
    for (std::int32_t n = 0; n < world.shotCount; ++n) {
        const Shot& s = world.shots[n];
        // What a free slot still holds in its other fields is left out, so stale values cannot
        // make two equal matches differ. The slot number goes in for live shots, so the same shot
        // in another slot gives another hash.
        if (s.owner == -1)
            continue;
        h.s(n);
        h.v2(s.position);
        h.v2(s.velocity);
        h.f(s.angle);
        h.f(s.speed);
        h.s(s.owner);
    }

    h.s(world.particleCount);
    h.s(world.nextParticle);
    h.i(world.particlesEnabled ? 1 : 0);
    for (std::int32_t n = 0; n < world.particleCount; ++n) {
        const Particle& p = world.particles[n];
        if (p.kind == PARTICLE_NONE)
            continue;
        h.s(n);
        h.s(p.kind);
        h.s(p.animation.frame);
        h.s(p.animation.frameCount);
        h.s(p.animation.ticksPerFrame);
        h.s(p.animation.tickCounter);
        h.i(p.animation.started ? 1 : 0);
        h.v2(p.position);
        h.f(p.angle);
        h.f(p.size);
        h.s(p.lifetime);
        h.s(p.initialLifetime);
    }

    // A world without an arena adds nothing here and can still be hashed.
    if (world.arena) {
        const Arena& a = *world.arena;
        for (int r = 0; r < ARENA_ROWS; ++r)
            for (int c = 0; c < ARENA_COLUMNS; ++c) {
                h.s(a.tiles[r][c]);
                h.i(a.mirrored[r][c]);
            }
        h.s(a.greenStart.row);
        h.s(a.greenStart.column);
        h.s(a.redStart.row);
        h.s(a.redStart.column);
    }

    h.s(world.ticksLeft);
    h.i(run.matchOver ? 1 : 0);
    h.i(run.timeUp ? 1 : 0);
    h.s(run.winner);
    h.s(run.runOut);
    h.i(run.heldFire[0] ? 1 : 0);
    h.i(run.heldFire[1] ? 1 : 0);
    // The random state goes in because smoke particles draw from it: two matches that look equal
    // but have drawn differently would soon part.
    h.i(gameRandomState());
    return h.value();
}
