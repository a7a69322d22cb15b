#pragma once
// The computer drivers' own random stream (xorshift32 seeded through a
// splitmix step): the game's generator is never touched, so a match with
// computer opponents keeps the game's particles and arenas as they are and is
// reproduced by its seed.
#include <cstdint>

class AiRandom {
  public:
    explicit AiRandom(std::uint32_t seed = 1) { reseed(seed); }
    void reseed(std::uint32_t seed) {
        std::uint32_t z = seed + 0x9e3779b9u;
        z = (z ^ (z >> 16)) * 0x85ebca6bu;
        z = (z ^ (z >> 13)) * 0xc2b2ae35u;
        z = z ^ (z >> 16);
        state_ = z ? z : 0x6d2b79f5u;
    }
    std::uint32_t next() {
        std::uint32_t x = state_;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        state_ = x;
        return x;
    }
    // Uniform in [-1, 1].
    float signedUnit() {
        return static_cast<float>(next() >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }
    // 0..n-1 (n >= 1).
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
    std::uint32_t state() const { return state_; }

  private:
    std::uint32_t state_ = 1;
};
