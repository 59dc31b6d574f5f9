#pragma once

#include <cstdint>

// Position-keyed noise for generated pictures: the same picture on every run
// and every machine.
namespace TextureNoise {

// A well-mixed 32-bit hash of two numbers and a seed.
inline uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// 0..1 from a hash.
inline float Unit(uint32_t h) { return static_cast<float>(h >> 8) / static_cast<float>(1u << 24); }

}
