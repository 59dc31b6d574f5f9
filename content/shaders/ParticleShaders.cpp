#include "content/shaders/ParticleShaders.h"

#include "content/shaders/PackedPixels.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/Shader.h"
#include "platform/graphics/Texture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using namespace PackedPixels;

#if !defined(__SSE2__)
// a to b by t / 256 (t 0..256), rounded.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t t)
{
    uint32_t s = 256 - t;
    uint32_t rb = (((a & kLanes) * s + (b & kLanes) * t + kHalf) >> 8) & kLanes;
    uint32_t ga = ((((a >> 8) & kLanes) * s + ((b >> 8) & kLanes) * t + kHalf) >> 8) & kLanes;
    return rb | (ga << 8);
}
#endif

inline uint32_t Premultiply(uint32_t p)
{
    uint32_t a = p >> 24;
    return (Scale(p, a + (a >> 7)) & 0x00FFFFFF) | (a << 24);
}

// 16.16 fixed point; 64 bits, so any coordinate a caller passes stays in range.
inline int64_t ToFixed(float v)
{
    float bounded = v > -1e9f ? (v < 1e9f ? v : 1e9f) : -1e9f;
    return static_cast<int64_t>(bounded * 65536.0f);
}

inline int ClampIndex(int64_t i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : static_cast<int>(i)); }

// A premultiplied copy of a particle texture, so filtering never pulls the
// colour of transparent texels in and the texels need no work per pixel.
struct PremultipliedTexture {
    const Texture* source = nullptr;
    uint64_t version = 0;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> texels;
    // Per texel row, the first and last columns whose texel is not clear
    // (first past last for a clear row): a pixel that filters only clear
    // texels adds nothing, and is passed over.
    std::vector<int> firstLit;
    std::vector<int> lastLit;
};

// A few textures are in use per frame (one per kind of particle), drawn in
// turn when a layer draws many renderers a band at a time: there is room
// for all of them. The copy is rebuilt when its texture is applied again.
const PremultipliedTexture& PremultipliedOf(const Texture& texture)
{
    thread_local std::array<PremultipliedTexture, 8> cache;
    thread_local size_t nextSlot = 0;
    for (const PremultipliedTexture& entry : cache) {
        if (entry.source == &texture && entry.version == texture.Version() && entry.width == texture.Width()
            && entry.height == texture.Height())
            return entry;
    }
    PremultipliedTexture& entry = cache[nextSlot];
    nextSlot = (nextSlot + 1) % cache.size();
    entry.source = &texture;
    entry.version = texture.Version();
    entry.width = texture.Width();
    entry.height = texture.Height();
    entry.texels.resize(texture.Pixels().size());
    for (size_t i = 0; i < entry.texels.size(); ++i)
        entry.texels[i] = Premultiply(Load(texture.Pixels()[i]));
    entry.firstLit.assign(static_cast<size_t>(entry.height), entry.width);
    entry.lastLit.assign(static_cast<size_t>(entry.height), -1);
    for (int y = 0; y < entry.height; ++y) {
        const uint32_t* row = entry.texels.data() + static_cast<size_t>(y) * static_cast<size_t>(entry.width);
        for (int x = 0; x < entry.width; ++x) {
            if (row[x] != 0) {
                entry.firstLit[static_cast<size_t>(y)] = std::min(entry.firstLit[static_cast<size_t>(y)], x);
                entry.lastLit[static_cast<size_t>(y)] = x;
            }
        }
    }
    return entry;
}

// The particle's colour, premultiplied, as 0..256 factors per channel.
struct Tint {
    uint32_t r;
    uint32_t g;
    uint32_t b;
    uint32_t a;
    uint32_t packed; // the same colour as a premultiplied pixel

    explicit Tint(Color c)
    {
        float alpha = Unit(c.a);
        auto factor = [alpha](float v) { return static_cast<uint32_t>(v * alpha * 256 + 0.5f); };
        r = factor(Unit(c.r));
        g = factor(Unit(c.g));
        b = factor(Unit(c.b));
        a = factor(1);
        auto byte = [](uint32_t f) { return std::min(f, 255u); };
        packed = byte(r) | byte(g) << 8 | byte(b) << 16 | byte(a) << 24;
    }

    uint32_t Times(uint32_t texel) const
    {
        return (((texel & 0xFF) * r + 128) >> 8) | (((texel >> 8 & 0xFF) * g + 128) >> 8) << 8
            | (((texel >> 16 & 0xFF) * b + 128) >> 8) << 16 | (((texel >> 24) * a + 128) >> 8) << 24;
    }
};

template <Blend blend>
inline void Put(Color32& pixel, uint32_t source)
{
    if constexpr (blend == Blend::Over)
        Store(pixel, Over(Load(pixel), source));
    else
        Store(pixel, AddSaturated(Load(pixel), source));
}

// (1 - r^2)^2 over the square's inscribed circle: smooth at the rim, and no
// square root per pixel.
template <Blend blend>
void DrawDot(const SpanInput& in, const Tint& tint, Color32* row)
{
    float u = in.uv0.x, v = in.uv0.y;
    for (int i = 0; i < in.count; ++i, u += in.uvStep.x, v += in.uvStep.y) {
        float dx = 2 * u - 1, dy = 2 * v - 1;
        float falloff = 1 - (dx * dx + dy * dy);
        if (!(falloff > 0))
            continue;
        Put<blend>(row[i], Scale(tint.packed, static_cast<uint32_t>(falloff * falloff * 256 + 0.5f)));
    }
}

// Filtered per the texture's filterMode, with clamped edges: a particle
// sprite never tiles.
template <Blend blend>
void DrawTextured(const SpanInput& in, const Texture& texture, const Tint& tint, Color32* row)
{
    const PremultipliedTexture& t = PremultipliedOf(texture);
    const int w = t.width, h = t.height;
    const uint32_t* texels = t.texels.data();
    auto at = [&](int x, int y) { return texels[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(w)]; };
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const int64_t dx = ToFixed(in.uvStep.x * fw), dy = ToFixed(in.uvStep.y * fh);

    if (texture.filterMode == FilterMode::Point) {
        int64_t x = ToFixed(in.uv0.x * fw), y = ToFixed(in.uv0.y * fh);
        for (int i = 0; i < in.count; ++i, x += dx, y += dy) {
            uint32_t texel = at(ClampIndex(x >> 16, w), ClampIndex(y >> 16, h));
            if (texel >> 24)
                Put<blend>(row[i], tint.Times(texel));
        }
        return;
    }
    // Texel centres sit half a texel in. Both ways of filtering below blend
    // down the columns first, so they give the same result.
    int64_t x = ToFixed(in.uv0.x * fw - 0.5f), y = ToFixed(in.uv0.y * fh - 0.5f);
#if defined(__SSE2__)
    // One pixel at a time in 16-bit lanes: every product stays below 65536.
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    const __m128i full = _mm_set1_epi16(256);
    const __m128i tintLanes = _mm_set_epi16(0, 0, 0, 0, static_cast<short>(tint.a), static_cast<short>(tint.b),
        static_cast<short>(tint.g), static_cast<short>(tint.r));
    // A particle's row runs along one line of texels (its v does not change
    // along the span), so the two rows it blends and their weights are found
    // once; the per-pixel work below is the same either way.
    const bool level = dy == 0;
    int64_t line = y >> 16;
    auto ty = static_cast<short>((y >> 8) & 0xFF);
    const uint32_t* lowerRow = texels + static_cast<size_t>(ClampIndex(line, h)) * static_cast<size_t>(w);
    const uint32_t* upperRow = texels + static_cast<size_t>(ClampIndex(line + 1, h)) * static_cast<size_t>(w);
    __m128i wy = _mm_set1_epi16(ty);
    __m128i wyLow = _mm_sub_epi16(full, wy);
    // Along a level row, the columns outside the lit texels of both texel
    // rows filter to clear, which adds nothing and is passed over.
    int litFirst = 0, litLast = w - 1;
    if (level) {
        const size_t lower = static_cast<size_t>(ClampIndex(line, h)), upper = static_cast<size_t>(ClampIndex(line + 1, h));
        litFirst = std::min(t.firstLit[lower], t.firstLit[upper]);
        litLast = std::max(t.lastLit[lower], t.lastLit[upper]);
        if (litLast < litFirst)
            return;
    }
    int i = 0;
    if (level) {
        // Two pixels at a time, each in its own half of the lanes, to the
        // same bytes as one at a time below. A pixel whose texel is clear
        // adds nothing and blends to what it was, so it may be written.
        const __m128i tintTwo = _mm_unpacklo_epi64(tintLanes, tintLanes);
        for (; i + 2 <= in.count; i += 2, x += 2 * dx) {
            const int64_t colA = x >> 16, colB = (x + dx) >> 16;
            const int a0 = ClampIndex(colA, w), a1 = ClampIndex(colA + 1, w);
            const int b0 = ClampIndex(colB, w), b1 = ClampIndex(colB + 1, w);
            if ((a1 < litFirst || a0 > litLast) && (b1 < litFirst || b0 > litLast))
                continue;
            const auto txA = static_cast<short>((x >> 8) & 0xFF), txB = static_cast<short>(((x + dx) >> 8) & 0xFF);
            // The left texels of both pixels, then the right ones.
            const __m128i lowerLeft = _mm_unpacklo_epi8(
                _mm_set_epi32(0, 0, static_cast<int>(lowerRow[b0]), static_cast<int>(lowerRow[a0])), zero);
            const __m128i upperLeft = _mm_unpacklo_epi8(
                _mm_set_epi32(0, 0, static_cast<int>(upperRow[b0]), static_cast<int>(upperRow[a0])), zero);
            const __m128i lowerRight = _mm_unpacklo_epi8(
                _mm_set_epi32(0, 0, static_cast<int>(lowerRow[b1]), static_cast<int>(lowerRow[a1])), zero);
            const __m128i upperRight = _mm_unpacklo_epi8(
                _mm_set_epi32(0, 0, static_cast<int>(upperRow[b1]), static_cast<int>(upperRow[a1])), zero);
            const __m128i left = _mm_srli_epi16(
                _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(lowerLeft, wyLow), _mm_mullo_epi16(upperLeft, wy)), half), 8);
            const __m128i right = _mm_srli_epi16(
                _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(lowerRight, wyLow), _mm_mullo_epi16(upperRight, wy)), half), 8);
            const __m128i wRight = _mm_set_epi16(txB, txB, txB, txB, txA, txA, txA, txA);
            const __m128i wLeft = _mm_sub_epi16(full, wRight);
            const __m128i texel = _mm_srli_epi16(
                _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(left, wLeft), _mm_mullo_epi16(right, wRight)), half), 8);
            if ((_mm_extract_epi16(texel, 3) | _mm_extract_epi16(texel, 7)) == 0)
                continue;
            const __m128i source = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(texel, tintTwo), half), 8);
            const __m128i dest = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + i)), zero);
            __m128i out;
            if constexpr (blend == Blend::Over) {
                const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(source, 0xFF), 0xFF);
                const __m128i keep = _mm_sub_epi16(full, _mm_add_epi16(alpha, _mm_srli_epi16(alpha, 7)));
                out = _mm_add_epi16(source, _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(dest, keep), half), 8));
            } else {
                out = _mm_add_epi16(dest, source);
            }
            _mm_storel_epi64(reinterpret_cast<__m128i*>(row + i), _mm_packus_epi16(out, zero));
        }
    }
    for (; i < in.count; ++i, x += dx, y += dy) {
        if (!level) {
            line = y >> 16;
            ty = static_cast<short>((y >> 8) & 0xFF);
            lowerRow = texels + static_cast<size_t>(ClampIndex(line, h)) * static_cast<size_t>(w);
            upperRow = texels + static_cast<size_t>(ClampIndex(line + 1, h)) * static_cast<size_t>(w);
            wy = _mm_set1_epi16(ty);
            wyLow = _mm_sub_epi16(full, wy);
        }
        int64_t col = x >> 16;
        auto tx = static_cast<short>((x >> 8) & 0xFF);
        int x0 = ClampIndex(col, w), x1 = ClampIndex(col + 1, w);
        if (x1 < litFirst || x0 > litLast)
            continue;
        __m128i lower = _mm_unpacklo_epi8(
            _mm_set_epi32(0, 0, static_cast<int>(lowerRow[x1]), static_cast<int>(lowerRow[x0])), zero);
        __m128i upper = _mm_unpacklo_epi8(
            _mm_set_epi32(0, 0, static_cast<int>(upperRow[x1]), static_cast<int>(upperRow[x0])), zero);
        __m128i columns = _mm_add_epi16(_mm_mullo_epi16(lower, wyLow), _mm_mullo_epi16(upper, wy));
        columns = _mm_srli_epi16(_mm_add_epi16(columns, half), 8);
        __m128i wx = _mm_set_epi16(tx, tx, tx, tx, static_cast<short>(256 - tx), static_cast<short>(256 - tx),
            static_cast<short>(256 - tx), static_cast<short>(256 - tx));
        __m128i texel = _mm_mullo_epi16(columns, wx);
        texel = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(texel, _mm_srli_si128(texel, 8)), half), 8);
        if (_mm_extract_epi16(texel, 3) == 0)
            continue;
        __m128i source = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(texel, tintLanes), half), 8);
        __m128i dest = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(Load(row[i]))), zero);
        __m128i out;
        if constexpr (blend == Blend::Over) {
            __m128i alpha = _mm_shufflelo_epi16(source, 0xFF);
            __m128i keep = _mm_sub_epi16(full, _mm_add_epi16(alpha, _mm_srli_epi16(alpha, 7)));
            out = _mm_add_epi16(source, _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(dest, keep), half), 8));
        } else {
            out = _mm_add_epi16(dest, source);
        }
        // Packing saturates, which is what adding needs.
        Store(row[i], static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(out, zero))));
    }
#else
    for (int i = 0; i < in.count; ++i, x += dx, y += dy) {
        int64_t col = x >> 16, line = y >> 16;
        uint32_t tx = static_cast<uint32_t>((x >> 8) & 0xFF), ty = static_cast<uint32_t>((y >> 8) & 0xFF);
        int x0 = ClampIndex(col, w), x1 = ClampIndex(col + 1, w);
        int y0 = ClampIndex(line, h), y1 = ClampIndex(line + 1, h);
        uint32_t texel = Lerp(Lerp(at(x0, y0), at(x0, y1), ty), Lerp(at(x1, y0), at(x1, y1), ty), tx);
        if (texel >> 24)
            Put<blend>(row[i], tint.Times(texel));
    }
#endif
}

template <Blend blend>
void ParticlePass(const SpanInput& in, Color32* row)
{
    const Tint tint(in.vertexColor);
    if (tint.a == 0)
        return;
    const Texture* texture = in.material.GetTexture("_MainTex");
    if (texture && texture->Width() > 0 && texture->Height() > 0)
        DrawTextured<blend>(in, *texture, tint, row);
    else
        DrawDot<blend>(in, tint, row);
}

}

std::shared_ptr<const Shader> ParticleSoftShader()
{
    static auto shader = std::make_shared<const Shader>(Shader {"Colour Meadow/Particle Soft", {ParticlePass<Blend::Over>}});
    return shader;
}

std::shared_ptr<const Shader> ParticleAdditiveShader()
{
    static auto shader
        = std::make_shared<const Shader>(Shader {"Colour Meadow/Particle Additive", {ParticlePass<Blend::Add>}});
    return shader;
}
