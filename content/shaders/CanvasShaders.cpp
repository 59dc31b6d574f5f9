#include "content/shaders/CanvasShaders.h"

#include "canvas/CanvasView.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/Shader.h"
#include "platform/graphics/Texture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

inline uint8_t Multiply(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a * b + 127) / 255); }
inline uint8_t Mix(uint8_t from, uint8_t to, int alpha256) { return static_cast<uint8_t>(from + (((to - from) * alpha256) >> 8)); }

// Distance from point p to the segment a-b.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    float dx = bx - ax, dy = by - ay;
    float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0f, 1.0f) : 0.0f;
    float cx = ax + t * dx - px, cy = ay + t * dy - py;
    return std::sqrt(cx * cx + cy * cy);
}

// The brush material's properties, read once per change of the material
// rather than once per span (a bucket fill draws thousands of spans).
struct BrushParams {
    Vector4 from {};
    Vector4 to {};
    float rad = 0;
    bool soft = false;
    float hardness = 1;
    const Texture* outline = nullptr;
    const Texture* pattern = nullptr;
};

const BrushParams& ParamsOf(const Material& m)
{
    thread_local const Material* cachedMaterial = nullptr;
    thread_local uint64_t cachedRevision = 0;
    thread_local BrushParams params;
    if (cachedMaterial == &m && cachedRevision == m.Revision())
        return params;
    params.from = m.GetVector("_From");
    params.to = m.GetVector("_To");
    params.rad = m.GetFloat("_Rad");
    params.soft = m.GetFloat("_isBrush") >= 0.5f;
    params.hardness = std::max(1.0f, m.GetFloat("_Hardness"));
    params.outline = m.GetTexture("_Outline");
    params.pattern = m.GetFloat("_UsePattern") >= 0.5f ? m.GetTexture("_PatternTex") : nullptr;
    if (params.pattern && (params.pattern->Width() == 0 || params.pattern->Height() == 0))
        params.pattern = nullptr;
    cachedMaterial = &m;
    cachedRevision = m.Revision();
    return params;
}

void BrushPass(const SpanInput& in, Color32* row)
{
    const BrushParams& p = ParamsOf(in.material);
    const Color32 paint(in.vertexColor);
    const int y = in.y;
    const Texture* outline = p.outline && y >= 0 && y < p.outline->Height() ? p.outline : nullptr;
    const Color32* outlineRow = outline ? &outline->Pixels()[static_cast<size_t>(y) * static_cast<size_t>(outline->Width())] : nullptr;
    const int outlineWidth = outline ? outline->Width() : 0;
    const Color32* patternRow = nullptr;
    int patternWidth = 0;
    if (p.pattern) {
        int py = ((y % p.pattern->Height()) + p.pattern->Height()) % p.pattern->Height();
        patternRow = &p.pattern->Pixels()[static_cast<size_t>(py) * static_cast<size_t>(p.pattern->Width())];
        patternWidth = p.pattern->Width();
    }
    // The bucket's radius covers the whole canvas: every pixel is inside at
    // full strength, so the distance is not worked out per pixel.
    const float reach = std::max(static_cast<float>(in.targetWidth), static_cast<float>(in.targetHeight)) * 1.5f;
    const bool everywhere = p.rad >= reach + std::hypot(p.to.x - p.from.x, p.to.y - p.from.y);

    if (everywhere && !patternRow && paint.a == 255) {
        // The fill of a whole region in one colour: the paint times the line
        // art, by tables made once per colour.
        thread_local Color32 tablePaint {0, 0, 0, 0};
        thread_local uint8_t red[256], green[256], blue[256];
        thread_local bool tableReady = false;
        if (!tableReady || !(tablePaint == paint)) {
            for (int v = 0; v < 256; ++v) {
                red[v] = Multiply(paint.r, static_cast<uint8_t>(v));
                green[v] = Multiply(paint.g, static_cast<uint8_t>(v));
                blue[v] = Multiply(paint.b, static_cast<uint8_t>(v));
            }
            tablePaint = paint;
            tableReady = true;
        }
        const Color32 opaquePaint {paint.r, paint.g, paint.b, 255};
        // Most of a region lies on white line art, where the paint lands as it is.
        const int from = outlineRow ? std::clamp(-in.x0, 0, in.count) : in.count;
        const int to = outlineRow ? std::clamp(outlineWidth - in.x0, from, in.count) : in.count;
        for (int i = 0; i < from; ++i)
            row[i] = opaquePaint;
        for (int i = from; i < to; ++i) {
            const Color32 o = outlineRow[in.x0 + i];
            row[i] = (o.r & o.g & o.b) == 255 ? opaquePaint : Color32 {red[o.r], green[o.g], blue[o.b], 255};
        }
        for (int i = to; i < in.count; ++i)
            row[i] = opaquePaint;
        return;
    }

    const float cy = static_cast<float>(y) + 0.5f;
    for (int i = 0; i < in.count; ++i) {
        const int x = in.x0 + i;
        int alpha256 = 256;
        if (!everywhere) {
            float d = SegmentDistance(static_cast<float>(x) + 0.5f, cy, p.from.x, p.from.y, p.to.x, p.to.y);
            if (d > p.rad)
                continue;
            float a;
            if (p.soft) {
                // Full strength in the middle, fading to nothing at the rim;
                // a harder brush fades over a narrower rim (the default 10
                // fades over the outer fifth of the radius).
                a = std::clamp((1.0f - d / std::max(p.rad, 1e-3f)) * p.hardness * 0.5f, 0.0f, 1.0f);
            } else {
                // A hard edge, smoothed over one pixel so it does not look jagged.
                a = std::clamp(p.rad - d + 0.5f, 0.0f, 1.0f);
            }
            alpha256 = static_cast<int>(a * 256.0f);
            if (alpha256 <= 0)
                continue;
        }
        Color32 colour = paint;
        if (patternRow) {
            int px = ((x % patternWidth) + patternWidth) % patternWidth;
            const Color32 t = patternRow[px];
            colour = {Multiply(t.r, paint.r), Multiply(t.g, paint.g), Multiply(t.b, paint.b), Multiply(t.a, paint.a)};
        }
        if (outlineRow && x >= 0 && x < outlineWidth) {
            const Color32 o = outlineRow[x];
            colour.r = Multiply(colour.r, o.r);
            colour.g = Multiply(colour.g, o.g);
            colour.b = Multiply(colour.b, o.b);
        }
        alpha256 = alpha256 * (colour.a + (colour.a >> 7)) >> 8;
        Color32& d = row[i];
        d.r = Mix(d.r, colour.r, alpha256);
        d.g = Mix(d.g, colour.g, alpha256);
        d.b = Mix(d.b, colour.b, alpha256);
        d.a = Mix(d.a, 255, alpha256);
    }
}

// A cheap hash of a cell, for where and when glitter twinkles.
inline uint32_t Hash(uint32_t x, uint32_t y)
{
    uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

inline uint8_t Lerp8(uint8_t a, uint8_t b, int w256) { return static_cast<uint8_t>(a + (((b - a) * w256) >> 8)); }

inline Color32 Lerp32(Color32 a, Color32 b, int w256)
{
    return {Lerp8(a.r, b.r, w256), Lerp8(a.g, b.g, w256), Lerp8(a.b, b.b, w256), Lerp8(a.a, b.a, w256)};
}

// Which rows of a star layer hold any glitter, worked out once per upload of
// the layer: most rows hold none and skip the glitter work.
const std::vector<uint8_t>& RowsWithStars(const Texture& stars)
{
    thread_local uint64_t version = 0;
    thread_local const Texture* texture = nullptr;
    thread_local std::vector<uint8_t> rows;
    if (texture == &stars && version == stars.Version())
        return rows;
    rows.assign(static_cast<size_t>(stars.Height()), 0);
    auto pixels = stars.Pixels();
    for (int y = 0; y < stars.Height(); ++y) {
        const Color32* row = &pixels[static_cast<size_t>(y) * static_cast<size_t>(stars.Width())];
        for (int x = 0; x < stars.Width(); ++x) {
            if (row[x].a) {
                rows[static_cast<size_t>(y)] = 1;
                break;
            }
        }
    }
    texture = &stars;
    version = stars.Version();
    return rows;
}

// How bright a glitter cell is at `time`, by the 8 x 1024 beats a cell's
// hash picks (its speed and phase, the hash's low 13 bits): a sharp peak once
// a beat, sin to the sixth power. Worked out once a frame for every beat, not
// once a pixel (a screen of glitter is a million sines a frame).
const std::array<float, 8192>& ShimmerAt(float time)
{
    thread_local std::array<float, 8192> shimmer {};
    thread_local float madeFor = std::numeric_limits<float>::quiet_NaN();
    if (madeFor == time)
        return shimmer;
    for (uint32_t beat = 0; beat < 8192; ++beat) {
        const float phase = static_cast<float>(beat & 1023) / 1023.0f * 6.2831853f;
        const float speed = 2.0f + static_cast<float>((beat >> 10) & 7);
        const float wave = std::max(0.0f, std::sin(time * speed + phase));
        const float wave2 = wave * wave;
        shimmer[beat] = 0.18f + 0.82f * (wave2 * wave2 * wave2);
    }
    madeFor = time;
    return shimmer;
}

// Twinkling glitter over `out` where the star layer is opaque: cells of a
// few texels each twinkle on their own beat.
void AddGlitter(Color32& out, Color32 star, int tx, int ty, float time)
{
    uint32_t h = Hash(static_cast<uint32_t>(tx / 3), static_cast<uint32_t>(ty / 3));
    float shimmer = ShimmerAt(time)[h & 8191];
    int a = static_cast<int>(shimmer * static_cast<float>(star.a));
    out.r = Mix(out.r, 255, a);
    out.g = Mix(out.g, 255, a);
    out.b = Mix(out.b, static_cast<uint8_t>(200 + (h >> 24) % 56), a);
}

// One row of the colour layer scaled bilinearly into `row`: `count` pixels
// from texture coordinate uv0, stepping uStep in u. The quad is never
// rotated, so along a row only u changes: the source rows and their weight
// are found once and the columns are stepped in fixed point.
void ScaleRow(const Texture& colour, Vector2 uv0, float uStep, int count, Color32* row)
{
    const int w = colour.Width(), h = colour.Height();
    auto pixels = colour.Pixels();
    const float fy = uv0.y * static_cast<float>(h) - 0.5f;
    const int y0 = std::clamp(static_cast<int>(std::floor(fy)), 0, h - 1);
    const int y1 = std::min(y0 + 1, h - 1);
    const int wy = std::clamp(static_cast<int>((fy - std::floor(fy)) * 256.0f), 0, 255);
    const Color32* top = &pixels[static_cast<size_t>(y1) * static_cast<size_t>(w)];
    const Color32* bottom = &pixels[static_cast<size_t>(y0) * static_cast<size_t>(w)];
    // Columns in 16.16 fixed point.
    int64_t fx = static_cast<int64_t>((uv0.x * static_cast<float>(w) - 0.5f) * 65536.0f);
    const int64_t dfx = static_cast<int64_t>(uStep * static_cast<float>(w) * 65536.0f);
    for (int i = 0; i < count; ++i, fx += dfx) {
        int64_t whole = fx >> 16;
        const int x0 = static_cast<int>(std::clamp<int64_t>(whole, 0, w - 1));
        const int x1 = std::min(x0 + 1, w - 1);
        const int wx = whole < 0 ? 0 : static_cast<int>((fx >> 8) & 255);
        Color32 c = Lerp32(Lerp32(bottom[x0], bottom[x1], wx), Lerp32(top[x0], top[x1], wx), wy);
        c.a = 255;
        row[i] = c;
    }
}

// What a cached display row was made from.
struct DisplayRowKey {
    const Texture* texture = nullptr;
    uint64_t version = 0;
    int x0 = 0, count = 0;
    float u = 0, v = 0, uStep = 0;
    bool operator==(const DisplayRowKey&) const = default;
};

struct DisplayRow {
    DisplayRowKey key;
    std::vector<Color32> pixels;
};

// The rows of the screen the display pass last drew, by screen row. The
// pass runs on the thread that composes the frame; a thread of its own keeps
// its own rows.
DisplayRow& CachedRow(int y, int targetHeight)
{
    thread_local std::vector<DisplayRow> rows;
    const size_t wanted = static_cast<size_t>(std::max({targetHeight, y + 1, 1}));
    if (rows.size() < wanted)
        rows.resize(wanted);
    return rows[static_cast<size_t>(std::max(y, 0))];
}

// Shows the colour layer over the quad, bilinear, with glitter where the
// star layer is opaque, through the view's zoom and pan. The quad is never
// rotated, so along a span only u changes: the source rows and their weight
// are found once per span and the columns are stepped in fixed point, at any
// zoom for the same work per pixel.
void DisplayPass(const SpanInput& in, Color32* row)
{
    const Texture* colour = in.material.GetTexture("_MainTex");
    const Texture* stars = in.material.GetTexture("_StarBackgroundTex");
    if (!colour || colour->Width() == 0 || colour->Height() == 0) {
        for (int i = 0; i < in.count; ++i)
            row[i] = Color32 {255, 255, 255, 255};
        return;
    }
    // (offset x, offset y, scale x, scale y) of the part of the canvas on
    // show; unset, the whole canvas.
    Vector4 view = in.material.GetVector(CanvasView::kMaterialProperty);
    if (!(view.z > 0) || !(view.w > 0))
        view = {0, 0, 1, 1};
    const Vector2 uv0 {view.x + in.uv0.x * view.z, view.y + in.uv0.y * view.w};
    const float uStep = in.uvStep.x * view.z;
    // Most frames show the same layer through the same view: each row's
    // scaled pixels are kept, and used again until the layer changes (its
    // version) or the view or the row's place does.
    DisplayRow& cached = CachedRow(in.y, in.targetHeight);
    const DisplayRowKey key {colour, colour->Version(), in.x0, in.count, uv0.x, uv0.y, uStep};
    if (cached.key == key) {
        std::memcpy(row, cached.pixels.data(), static_cast<size_t>(in.count) * sizeof(Color32));
    } else {
        ScaleRow(*colour, uv0, uStep, in.count, row);
        cached.key = key;
        cached.pixels.assign(row, row + in.count);
    }
    if (!stars || stars->Width() == 0 || stars->Height() == 0)
        return;
    const int sy = std::clamp(static_cast<int>(uv0.y * static_cast<float>(stars->Height())), 0, stars->Height() - 1);
    if (!RowsWithStars(*stars)[static_cast<size_t>(sy)])
        return;
    const Color32* starRow = &stars->Pixels()[static_cast<size_t>(sy) * static_cast<size_t>(stars->Width())];
    float u = uv0.x;
    for (int i = 0; i < in.count; ++i, u += uStep) {
        const int sx = std::clamp(static_cast<int>(u * static_cast<float>(stars->Width())), 0, stars->Width() - 1);
        const Color32 s = starRow[sx];
        if (s.a)
            AddGlitter(row[i], s, sx, sy, in.time);
    }
}

}

std::shared_ptr<const Shader> BrushShader()
{
    static auto shader = std::make_shared<const Shader>(Shader {"Colour Meadow/Brush", {BrushPass}});
    return shader;
}

std::shared_ptr<const Shader> CanvasDisplayShader()
{
    static auto shader = std::make_shared<const Shader>(Shader {"Colour Meadow/Canvas Display", {DisplayPass}});
    return shader;
}
