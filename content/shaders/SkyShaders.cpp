#include "content/shaders/SkyShaders.h"

#include "platform/graphics/Material.h"
#include "platform/graphics/Shader.h"
#include "platform/graphics/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

inline uint8_t Mix(uint8_t from, uint8_t to, int alpha256) { return static_cast<uint8_t>(from + (((to - from) * alpha256) >> 8)); }
inline uint8_t Lerp8(uint8_t a, uint8_t b, int w256) { return static_cast<uint8_t>(a + (((b - a) * w256) >> 8)); }

inline Color32 Lerp32(Color32 a, Color32 b, int w256)
{
    return {Lerp8(a.r, b.r, w256), Lerp8(a.g, b.g, w256), Lerp8(a.b, b.b, w256), Lerp8(a.a, b.a, w256)};
}

// A cheap hash of a cell, for where and when a star twinkles.
inline uint32_t Hash(uint32_t x, uint32_t y)
{
    uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Stars twinkle in cells of a few texels, each on its own beat.
constexpr int kTwinkleCell = 3;

// How bright the cell of star texels (cx, cy) twinkles at `time`: 0.18 at
// rest up to 1.
float Shimmer(uint32_t h, float time)
{
    float phase = static_cast<float>(h & 1023) / 1023.0f * 6.2831853f;
    float speed = 2.0f + static_cast<float>((h >> 10) & 7);
    float twinkle = std::pow(std::max(0.0f, std::sin(time * speed + phase)), 6.0f);
    return 0.18f + 0.82f * twinkle;
}

// Brightens `out` towards white (the blue towards `blue`) by the star
// texel's alpha times its cell's shimmer.
void Twinkle(Color32& out, uint8_t starAlpha, uint8_t blue, float shimmer)
{
    int a = static_cast<int>(shimmer * static_cast<float>(starAlpha));
    out.r = Mix(out.r, 255, a);
    out.g = Mix(out.g, 255, a);
    out.b = Mix(out.b, blue, a);
}

// Each cell's shimmer, worked out once a frame: a texel is stretched over
// several pixels and rows, and its cell over several texels.
struct Shimmers {
    int columns = 0;
    std::vector<float> value;
    std::vector<float> time; // what `value` was worked out for; NaN for never

    void Reset(const Texture* stars)
    {
        columns = stars ? (stars->Width() + kTwinkleCell - 1) / kTwinkleCell : 0;
        const int rows = stars ? (stars->Height() + kTwinkleCell - 1) / kTwinkleCell : 0;
        value.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0.0f);
        time.assign(value.size(), std::nanf(""));
    }
    float At(int cell, uint32_t h, float now)
    {
        const auto i = static_cast<size_t>(cell);
        if (!(time[i] == now)) {
            value[i] = Shimmer(h, now);
            time[i] = now;
        }
        return value[i];
    }
};

// One row of a sky as last drawn: the span it was made for, its pixels
// before the stars twinkle, and the star texels it shows.
template <class Star>
struct KeptRow {
    bool made = false;
    int x0 = 0;
    int count = 0;
    Vector2 uv0 {};
    Vector2 uvStep {};
    std::vector<Color32> pixels;
    int sy = 0; // star texel row
    std::vector<Star> stars;

    bool IsFor(const SpanInput& in) const
    {
        return made && x0 == in.x0 && count == in.count && uv0 == in.uv0 && uvStep == in.uvStep;
    }
    void MadeFor(const SpanInput& in)
    {
        made = true;
        x0 = in.x0;
        count = in.count;
        uv0 = in.uv0;
        uvStep = in.uvStep;
    }
};

// Every row of a sky for one material, textures (at their versions) and
// target size; anything else starts it afresh.
template <class Star>
struct KeptSky {
    const Material* material = nullptr;
    const Texture* colour = nullptr;
    uint64_t colourVersion = 0;
    const Texture* stars = nullptr;
    uint64_t starsVersion = 0;
    int width = 0;
    int height = 0;
    std::vector<KeptRow<Star>> rows;

    virtual ~KeptSky() = default;
    // Called when the sky starts afresh.
    virtual void Made(const Texture*) {}

    // The row kept for the span's row; null for a span off the target.
    KeptRow<Star>* RowFor(const SpanInput& in, const Texture* colourTexture, const Texture* starTexture)
    {
        const uint64_t cv = colourTexture->Version(), sv = starTexture ? starTexture->Version() : 0;
        if (material != &in.material || colour != colourTexture || colourVersion != cv || stars != starTexture
            || starsVersion != sv || width != in.targetWidth || height != in.targetHeight) {
            material = &in.material;
            colour = colourTexture;
            colourVersion = cv;
            stars = starTexture;
            starsVersion = sv;
            width = in.targetWidth;
            height = in.targetHeight;
            rows.assign(static_cast<size_t>(std::max(0, height)), KeptRow<Star> {});
            Made(starTexture);
        }
        if (in.y < 0 || in.y >= height || in.count <= 0)
            return nullptr;
        return &rows[static_cast<size_t>(in.y)];
    }
};

struct GlowStar {
    int i; // pixel of the span
    int cell; // of Shimmers
    uint32_t hash; // of the cell
    uint8_t alpha; // of the star texel
    uint8_t blue; // what the blue brightens towards
};

struct GlowSky : KeptSky<GlowStar> {
    Shimmers shimmers;
    void Made(const Texture* starTexture) override { shimmers.Reset(starTexture); }
};

// The sky under a span, bilinear. The quad is never rotated, so along a
// span only u changes: the source rows and their weight are found once per
// span and the columns are stepped in fixed point.
void Stretch(const SpanInput& in, const Texture& colour, Color32* row)
{
    const int w = colour.Width(), h = colour.Height();
    auto pixels = colour.Pixels();
    const float fy = in.uv0.y * static_cast<float>(h) - 0.5f;
    const int y0 = std::clamp(static_cast<int>(std::floor(fy)), 0, h - 1);
    const int y1 = std::min(y0 + 1, h - 1);
    const int wy = std::clamp(static_cast<int>((fy - std::floor(fy)) * 256.0f), 0, 255);
    const Color32* top = &pixels[static_cast<size_t>(y1) * static_cast<size_t>(w)];
    const Color32* bottom = &pixels[static_cast<size_t>(y0) * static_cast<size_t>(w)];
    // Columns in 16.16 fixed point.
    int64_t fx = static_cast<int64_t>((in.uv0.x * static_cast<float>(w) - 0.5f) * 65536.0f);
    const int64_t dfx = static_cast<int64_t>(in.uvStep.x * static_cast<float>(w) * 65536.0f);
    for (int i = 0; i < in.count; ++i, fx += dfx) {
        int64_t whole = fx >> 16;
        const int x0 = static_cast<int>(std::clamp<int64_t>(whole, 0, w - 1));
        const int x1 = std::min(x0 + 1, w - 1);
        const int wx = whole < 0 ? 0 : static_cast<int>((fx >> 8) & 255);
        Color32 c = Lerp32(Lerp32(bottom[x0], bottom[x1], wx), Lerp32(top[x0], top[x1], wx), wy);
        c.a = 255;
        row[i] = c;
    }
}

// The star texels under a span (nearest), those that are not clear.
void FindStars(const SpanInput& in, const Texture& stars, KeptRow<GlowStar>& out)
{
    out.stars.clear();
    out.sy = std::clamp(static_cast<int>(in.uv0.y * static_cast<float>(stars.Height())), 0, stars.Height() - 1);
    const Color32* starRow = &stars.Pixels()[static_cast<size_t>(out.sy) * static_cast<size_t>(stars.Width())];
    float u = in.uv0.x;
    const int cellRow = out.sy / kTwinkleCell;
    const int columns = (stars.Width() + kTwinkleCell - 1) / kTwinkleCell;
    for (int i = 0; i < in.count; ++i, u += in.uvStep.x) {
        const int sx = std::clamp(static_cast<int>(u * static_cast<float>(stars.Width())), 0, stars.Width() - 1);
        const Color32 star = starRow[sx];
        if (!star.a)
            continue;
        const uint32_t h = Hash(static_cast<uint32_t>(sx / kTwinkleCell), static_cast<uint32_t>(cellRow));
        out.stars.push_back({i, cellRow * columns + sx / kTwinkleCell, h, star.a, static_cast<uint8_t>(200 + (h >> 24) % 56)});
    }
}

void StarrySkyPass(const SpanInput& in, Color32* row)
{
    const Texture* colour = in.material.GetTexture("_MainTex");
    const Texture* stars = in.material.GetTexture("_StarBackgroundTex");
    if (!colour || colour->Width() == 0 || colour->Height() == 0) {
        std::fill(row, row + in.count, Color32 {255, 255, 255, 255});
        return;
    }
    if (stars && (stars->Width() == 0 || stars->Height() == 0))
        stars = nullptr;
    thread_local GlowSky sky;
    KeptRow<GlowStar>* kept = sky.RowFor(in, colour, stars);
    if (!kept) {
        Stretch(in, *colour, row);
        return;
    }
    if (!kept->IsFor(in)) {
        kept->pixels.resize(static_cast<size_t>(in.count));
        Stretch(in, *colour, kept->pixels.data());
        kept->stars.clear();
        if (stars)
            FindStars(in, *stars, *kept);
        kept->MadeFor(in);
    }
    std::memcpy(row, kept->pixels.data(), static_cast<size_t>(in.count) * sizeof(Color32));
    for (const GlowStar& s : kept->stars)
        Twinkle(row[s.i], s.alpha, s.blue, sky.shimmers.At(s.cell, s.hash, in.time));
}

// A fireworks sky texel whose alpha is not opaque is a star; its alpha is
// its twinkle phase.
struct PhaseStar {
    int i; // pixel of the span
    Color32 texel;
};

// Brightens a star by its phase at `time`; twinkling only ever brightens,
// so the dark sky round a star never flickers.
Color32 Brightened(Color32 c, float time)
{
    const float phase = static_cast<float>(c.a) * (2 * Mathf::PI / 255.0f);
    const float speed = 1.1f + 0.4f * static_cast<float>(c.a % 5);
    const float wave = std::sin(time * speed + phase);
    const float boost = 1 + (wave > 0 ? 1.2f * wave * wave : 0.0f);
    c.r = static_cast<uint8_t>(std::min(255.0f, static_cast<float>(c.r) * boost));
    c.g = static_cast<uint8_t>(std::min(255.0f, static_cast<float>(c.g) * boost));
    c.b = static_cast<uint8_t>(std::min(255.0f, static_cast<float>(c.b) * boost));
    c.a = 255;
    return c;
}

// The sky texture made at the screen's size, one texel a pixel (nearest).
void Sample(const SpanInput& in, const Texture& sky, KeptRow<PhaseStar>& out)
{
    const int w = sky.Width(), h = sky.Height();
    const int y = std::clamp(static_cast<int>(in.uv0.y * static_cast<float>(h)), 0, h - 1);
    const Color32* source = &sky.Pixels()[static_cast<size_t>(y) * static_cast<size_t>(w)];
    out.pixels.resize(static_cast<size_t>(in.count));
    out.stars.clear();
    // Columns in 16.16 fixed point.
    int64_t fx = static_cast<int64_t>(in.uv0.x * static_cast<float>(w) * 65536.0f);
    const int64_t dfx = static_cast<int64_t>(in.uvStep.x * static_cast<float>(w) * 65536.0f);
    for (int i = 0; i < in.count; ++i, fx += dfx) {
        Color32 c = source[std::clamp<int64_t>(fx >> 16, 0, w - 1)];
        if (c.a != 255)
            out.stars.push_back({i, c});
        c.a = 255;
        out.pixels[static_cast<size_t>(i)] = c;
    }
}

void TwinklingSkyPass(const SpanInput& in, Color32* row)
{
    const Texture* sky = in.material.GetTexture("_MainTex");
    if (!sky || sky->Width() == 0 || sky->Height() == 0) {
        std::fill(row, row + in.count, Color32 {3, 4, 20, 255});
        return;
    }
    thread_local KeptSky<PhaseStar> kept;
    thread_local KeptRow<PhaseStar> loose; // for a span off the target
    KeptRow<PhaseStar>* r = kept.RowFor(in, sky, nullptr);
    if (!r) {
        r = &loose;
        r->made = false;
    }
    if (!r->IsFor(in)) {
        Sample(in, *sky, *r);
        r->MadeFor(in);
    }
    std::memcpy(row, r->pixels.data(), static_cast<size_t>(in.count) * sizeof(Color32));
    for (const PhaseStar& s : r->stars)
        row[s.i] = Brightened(s.texel, in.time);
}

}

std::shared_ptr<const Shader> StarrySkyShader()
{
    static auto shader = std::make_shared<const Shader>(Shader {"Colour Meadow/Starry Sky", {StarrySkyPass}});
    return shader;
}

std::shared_ptr<const Shader> TwinklingSkyShader()
{
    static auto shader = std::make_shared<const Shader>(Shader {"Colour Meadow/Night Sky", {TwinklingSkyPass}});
    return shader;
}
