#pragma once

#include "platform/core/Math.h"

#include <bit>
#include <cstdint>
#include <cstring>

// Pixels worked on packed, two channels at a time: red and blue in the lanes
// of kLanes, green and alpha in the same lanes after a shift by 8. Shared by
// the line and particle shaders, which blend premultiplied colour the same way.
namespace PackedPixels {

static_assert(sizeof(Color32) == 4, "pixels are moved as 32-bit words");
static_assert(std::endian::native == std::endian::little, "packed pixels keep red in the low byte, alpha in the top");

enum class Blend { Over, Add };

constexpr uint32_t kLanes = 0x00FF00FF;
constexpr uint32_t kHalf = 0x00800080;

inline uint32_t Load(const Color32& c)
{
    uint32_t p;
    std::memcpy(&p, &c, 4);
    return p;
}

inline void Store(Color32& c, uint32_t p) { std::memcpy(&c, &p, 4); }

// Every channel times f / 256 (f 0..256), rounded.
inline uint32_t Scale(uint32_t p, uint32_t f)
{
    uint32_t rb = (((p & kLanes) * f + kHalf) >> 8) & kLanes;
    uint32_t ga = ((((p >> 8) & kLanes) * f + kHalf) >> 8) & kLanes;
    return rb | (ga << 8);
}

// Each channel of two pixels added, stopping at 255.
inline uint32_t AddSaturated(uint32_t a, uint32_t b)
{
    uint32_t rb = (a & kLanes) + (b & kLanes);
    uint32_t ga = ((a >> 8) & kLanes) + ((b >> 8) & kLanes);
    rb |= ((rb >> 8) & 0x00010001) * 0xFF;
    ga |= ((ga >> 8) & 0x00010001) * 0xFF;
    return (rb & kLanes) | ((ga & kLanes) << 8);
}

// Premultiplied source over the destination. 256 - a - a / 128 stands in
// for (255 - a) / 255 on the 0..256 scale; the sum never passes 255.
inline uint32_t Over(uint32_t d, uint32_t s)
{
    uint32_t a = s >> 24;
    return s + Scale(d, 256 - a - (a >> 7));
}

// 0..1 with broken values (NaN) as 0, so they never reach an integer cast.
inline float Unit(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }

}
