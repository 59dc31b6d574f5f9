#pragma once

#include <cstdint>

// The seeded random source behind every random choice of the game (shakes,
// reminder messages, firework colours), so a run with --seed repeats exactly.
class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }

    void Seed(uint64_t seed);
    uint64_t NextU64();
    // Uniform float in [0, 1).
    float Value();
    // Uniform float in [min, max].
    float Range(float min, float max);
    // Uniform int in [min, maxExclusive); min when the range is empty.
    int Range(int min, int maxExclusive);

    // The engine's shared source, seeded at start-up.
    static Random& Global();

private:
    uint64_t m_state[4] {};
};
