/*
 * Generates repeatable pseudo-random numbers. Seed expands one number into the four state words,
 * NextU64 advances them, and the float and int helpers each derive their result from one such
 * step, so the order of calls decides what each caller gets.
 */
#include "platform/core/Random.h"

namespace {
uint64_t SplitMix(uint64_t& x)
{
    // Advances the caller's x, so successive calls give different words. The mixing is one-to-one,
    // so the four state words cannot all be zero, a state xoshiro never leaves.
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}

void Random::Seed(uint64_t seed)
{
    uint64_t x = seed;
    for (auto& s : m_state)
        s = SplitMix(x);
}

// xoshiro256** : small, fast and good enough for games.
uint64_t Random::NextU64()
{
    uint64_t result = Rotl(m_state[1] * 5, 7) * 9;
    uint64_t t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = Rotl(m_state[3], 45);
    return result;
}

float Random::Value()
{
    // 24 bits fit a float exactly, so the largest result is just below 1 and never rounds up to
    // it.
    return static_cast<float>(NextU64() >> 40) / static_cast<float>(1ull << 24);
}

float Random::Range(float min, float max)
{
    // Dividing by 2^24 - 1 instead lets v reach 1, which makes max attainable.
    float v = static_cast<float>(NextU64() >> 40) / static_cast<float>((1ull << 24) - 1);
    return min + (max - min) * v;
}

int Random::Range(int min, int maxExclusive)
{
    if (maxExclusive <= min)
        return min;
    // Widened first because the span from the lowest to the highest int overflows an int.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    return static_cast<int>(min + static_cast<int64_t>(NextU64() % span));
}

Random& Random::Global()
{
    static Random random(1);
    return random;
}
