#include "content/shaders/LineShaders.h"

#include "content/shaders/PackedPixels.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/Shader.h"

#include <cstdint>
#include <cstring>

namespace {

using namespace PackedPixels;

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
