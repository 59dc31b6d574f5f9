#include "content/shaders/LineShaders.h"

#include "platform/graphics/Material.h"
#include "platform/graphics/Shader.h"

#include <cstdint>
#include <cstring>

namespace {

enum class Blend { Over, Add };

// 0..1 with broken values (NaN) as 0, so they never reach an integer cast.
inline float Unit(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }

// The material is read once per change of it, not per span.
struct LineParams {
    float softness = 0;
    float invSoftness = 0;
};

const LineParams& ParamsOf(const Material& m)
{
    thread_local const Material* cachedMaterial = nullptr;
    thread_local uint64_t cachedRevision = 0;
    thread_local LineParams params;
    if (cachedMaterial != &m || cachedRevision != m.Revision()) {
        params.softness = Unit(m.GetFloat("_Softness"));
        params.invSoftness = params.softness > 0 ? 1 / params.softness : 0;
        cachedMaterial = &m;
        cachedRevision = m.Revision();
    }
    return params;
}

// Pixels are worked on packed, two channels at a time: red and blue in the
// lanes of kLanes, green and alpha in the same lanes after a shift by 8.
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

// Blends the span's premultiplied colour, faded by `fade` (0..256), into
// the pixel. Adding keeps alpha as blending does: it only rises.
template <Blend blend>
inline void Put(Color32& pixel, uint32_t source, uint32_t fade)
{
    const uint32_t s = fade >= 256 ? source : Scale(source, fade);
    const uint32_t d = Load(pixel);
    const uint32_t over = Over(d, s);
    if constexpr (blend == Blend::Over)
        Store(pixel, over);
    else
        Store(pixel, (AddSaturated(d, s) & 0x00FFFFFF) | (over & 0xFF000000));
}

// uv.y (the distance from the centre line in half-widths) steps along the
// span and fades the edge, smoothstep over the outer `softness` of it.
template <Blend blend>
void LinePass(const SpanInput& in, Color32* row)
{
    const float alpha = Unit(in.vertexColor.a);
    if (!(alpha > 0))
        return;
    auto byte = [](float v) { return static_cast<uint32_t>(v * 255.0f + 0.5f); };
    const uint32_t source = byte(Unit(in.vertexColor.r) * alpha) | byte(Unit(in.vertexColor.g) * alpha) << 8
        | byte(Unit(in.vertexColor.b) * alpha) << 16 | byte(alpha) << 24;
    const LineParams& params = ParamsOf(in.material);
    if (!(params.softness > 0)) {
        for (int i = 0; i < in.count; ++i)
            Put<blend>(row[i], source, 256);
        return;
    }
    float across = in.uv0.y;
    for (int i = 0; i < in.count; ++i, across += in.uvStep.y) {
        float k = Unit((1 - across) * params.invSoftness);
        auto fade = static_cast<uint32_t>(k * k * (3 - 2 * k) * 256.0f + 0.5f);
        if (fade > 0)
            Put<blend>(row[i], source, fade);
    }
}

}

std::shared_ptr<const Shader> LineShader()
{
    static auto shader = std::make_shared<const Shader>(Shader {"Colour Meadow/Line", {LinePass<Blend::Over>}});
    return shader;
}

std::shared_ptr<const Shader> LineAdditiveShader()
{
    static auto shader = std::make_shared<const Shader>(Shader {"Colour Meadow/Line Additive", {LinePass<Blend::Add>}});
    return shader;
}
