#include "content/shaders/LineShaders.h"

#include "content/shaders/PackedPixels.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/Shader.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    int i = 0;
#if defined(__SSE2__)
    // Four pixels at a time, to the same bytes as one at a time: the same
    // float steps on each lane (the distances stepped one after another as
    // below), and the packed blends done in 16-bit lanes, where none of
    // their sums passes 16 bits. A pixel faded to nothing is written back
    // as it was.
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    const __m128i full = _mm_set1_epi16(256);
    const __m128i sourceLanes = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(source)), zero);
    // Keeps red, green and blue of the first and alpha of the second.
    const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128 one = _mm_set1_ps(1), inv = _mm_set1_ps(params.invSoftness);
    const __m128 two = _mm_set1_ps(2), three = _mm_set1_ps(3), scale = _mm_set1_ps(256.0f), round = _mm_set1_ps(0.5f);
    alignas(16) float lanes[4];
    alignas(16) int32_t fades[4];
    auto blendTwo = [&](Color32* at, int fadeA, int fadeB) {
        const __m128i fade = _mm_set_epi16(static_cast<short>(fadeB), static_cast<short>(fadeB), static_cast<short>(fadeB),
            static_cast<short>(fadeB), static_cast<short>(fadeA), static_cast<short>(fadeA), static_cast<short>(fadeA),
            static_cast<short>(fadeA));
        const __m128i s = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(sourceLanes, fade), half), 8);
        const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)), zero);
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
        const __m128i keep = _mm_sub_epi16(full, _mm_add_epi16(a, _mm_srli_epi16(a, 7)));
        __m128i out = _mm_add_epi16(s, _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, keep), half), 8));
        if constexpr (blend == Blend::Add)
            out = _mm_or_si128(_mm_and_si128(colourLanes, _mm_add_epi16(d, s)), _mm_andnot_si128(colourLanes, out));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_packus_epi16(out, zero));
    };
    for (; i + 4 <= in.count; i += 4) {
        for (float& lane : lanes) {
            lane = across;
            across += in.uvStep.y;
        }
        __m128 k = _mm_mul_ps(_mm_sub_ps(one, _mm_load_ps(lanes)), inv);
        // Unit(): 0 below (and for NaN), 1 above.
        k = _mm_and_ps(_mm_cmpgt_ps(k, _mm_setzero_ps()), _mm_or_ps(_mm_and_ps(_mm_cmplt_ps(k, one), k), _mm_andnot_ps(_mm_cmplt_ps(k, one), one)));
        const __m128 smooth = _mm_mul_ps(_mm_mul_ps(k, k), _mm_sub_ps(three, _mm_mul_ps(two, k)));
        _mm_store_si128(reinterpret_cast<__m128i*>(fades), _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(smooth, scale), round)));
        if ((fades[0] | fades[1] | fades[2] | fades[3]) == 0)
            continue;
        blendTwo(row + i, fades[0], fades[1]);
        blendTwo(row + i + 2, fades[2], fades[3]);
    }
#endif
    for (; i < in.count; ++i, across += in.uvStep.y) {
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
