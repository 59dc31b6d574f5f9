#include "content/shaders/CanvasShaders.h"

#include "canvas/CanvasView.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/Shader.h"
#include "platform/graphics/Texture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>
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

// Glitter cells are this many texels a side; each twinkles on its own beat.
constexpr int kCell = 3;

// How bright a glitter cell is at `time`, by the 8 x 1024 beats a cell's
// hash picks (its speed and phase, the hash's low 13 bits): a sharp peak once
// a beat, sin to the sixth power. Worked out once a frame for every beat, not
// once a pixel (a screen of glitter is a million sines a frame).
void MakeShimmer(float time, std::array<float, 8192>& shimmer)
{
    for (uint32_t beat = 0; beat < 8192; ++beat) {
        const float phase = static_cast<float>(beat & 1023) / 1023.0f * 6.2831853f;
        const float speed = 2.0f + static_cast<float>((beat >> 10) & 7);
        const float wave = std::max(0.0f, std::sin(time * speed + phase));
        const float wave2 = wave * wave;
        shimmer[beat] = 0.18f + 0.82f * (wave2 * wave2 * wave2);
    }
}

// One row of the colour layer scaled bilinearly into `row`: `count` pixels
// from texture coordinate uv0, stepping uStep in u. The quad is never
// rotated, so along a row only u changes: the source rows and their weight
// are found once and the columns are stepped in fixed point.
struct SourceRows {
    int y0 = 0, y1 = 0, wy = 0;
};

SourceRows SourceRowsAt(float v, int h)
{
    const float fy = v * static_cast<float>(h) - 0.5f;
    const int y0 = std::clamp(static_cast<int>(std::floor(fy)), 0, h - 1);
    return {y0, std::min(y0 + 1, h - 1), std::clamp(static_cast<int>((fy - std::floor(fy)) * 256.0f), 0, 255)};
}

void ScaleRow(const Texture& colour, const SourceRows& rows, float u0, float uStep, int count, Color32* row)
{
    const int w = colour.Width();
    auto pixels = colour.Pixels();
    const int wy = rows.wy;
    const Color32* top = &pixels[static_cast<size_t>(rows.y1) * static_cast<size_t>(w)];
    const Color32* bottom = &pixels[static_cast<size_t>(rows.y0) * static_cast<size_t>(w)];
    // Columns in 16.16 fixed point.
    int64_t fx = static_cast<int64_t>((u0 * static_cast<float>(w) - 0.5f) * 65536.0f);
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

// Which rows of a texture changed between the versions the display saw: a
// copy of the texture as last seen, compared row by row when its version
// moves, so that a stroke rescales the few screen rows over it rather than
// the whole picture.
class RowChanges {
public:
    // Brings the copy up to `texture`; rows that differ are stamped with a
    // new generation from `generation`.
    void Follow(const Texture& texture, uint64_t& generation)
    {
        if (m_texture == &texture && m_version == texture.Version())
            return;
        const int w = texture.Width(), h = texture.Height();
        auto pixels = texture.Pixels();
        const uint64_t now = ++generation;
        if (m_texture != &texture || m_width != w || m_height != h) {
            m_copy.assign(pixels.begin(), pixels.end());
            m_changedAt.assign(static_cast<size_t>(std::max(h, 0)), now);
        } else {
            const size_t rowBytes = static_cast<size_t>(w) * sizeof(Color32);
            for (int y = 0; y < h; ++y) {
                const size_t at = static_cast<size_t>(y) * static_cast<size_t>(w);
                if (std::memcmp(&m_copy[at], &pixels[at], rowBytes) != 0) {
                    std::memcpy(&m_copy[at], &pixels[at], rowBytes);
                    m_changedAt[static_cast<size_t>(y)] = now;
                }
            }
        }
        m_texture = &texture;
        m_version = texture.Version();
        m_width = w;
        m_height = h;
    }
    // The generation in which row y last changed.
    uint64_t ChangedAt(int y) const { return m_changedAt[static_cast<size_t>(y)]; }

private:
    const Texture* m_texture = nullptr;
    uint64_t m_version = 0;
    int m_width = 0, m_height = 0;
    std::vector<Color32> m_copy;
    std::vector<uint64_t> m_changedAt;
};

// Where along a screen row the display glitters, and the column of the
// star layer each glittering pixel shows.
constexpr uint16_t kNoStar = 0xFFFF;

// One screen row of the display as last drawn.
struct DisplayRow {
    // The span and the canvas part it showed.
    int x0 = 0, count = 0;
    float u = 0, v = 0, uStep = 0;
    // The colour layer scaled into the span, made in generation `scaledAt`
    // (0: never).
    uint64_t scaledAt = 0;
    std::vector<Color32> pixels;
    // The star layer's row under the span, and per pixel its column there
    // (kNoStar where it holds no glitter), made in generation `starsAt`.
    uint64_t starsAt = 0;
    int starRow = 0;
    bool glitters = false;
    std::vector<uint16_t> starColumns;
};

// What one display material's passes keep between frames: the changes of
// its two layers, each beat's brightness at the frame's time, each glitter
// cell's beat and colour, and the screen rows as last drawn. Rows of a frame
// may be drawn on several threads at once; each row is drawn by one, and
// the rest is brought up to date under `lock` before any row is drawn.
struct DisplayState {
    std::mutex lock;
    uint64_t generation = 0;
    RowChanges colour;
    RowChanges stars;
    float shimmerTime = std::numeric_limits<float>::quiet_NaN();
    std::array<float, 8192> shimmer {};
    // Per glitter cell (kCell x kCell texels), row by row: its beat and the
    // blue its glitter tends to. They depend on the cell's place only.
    int cellsWide = 0, cellsHigh = 0;
    std::vector<uint16_t> cellBeat;
    std::vector<uint8_t> cellBlue;
    std::vector<DisplayRow> rows;
};

// The state of the display drawn with `material`. A few materials are kept
// (a test or a second display may draw its own); the state of one no longer
// drawn is let go when a newer one needs the place. What the state holds is
// known by the textures' identities and versions, so a material made where
// an old one was starts from no stale pixels.
DisplayState& StateOf(const Material& material)
{
    static std::mutex mapLock;
    static std::vector<std::pair<const Material*, std::unique_ptr<DisplayState>>> states;
    std::lock_guard<std::mutex> hold(mapLock);
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].first == &material) {
            // Most recent first, so the oldest goes.
            std::rotate(states.begin(), states.begin() + static_cast<std::ptrdiff_t>(i), states.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return *states.front().second;
        }
    }
    constexpr size_t kKept = 4;
    if (states.size() >= kKept)
        states.pop_back();
    states.insert(states.begin(), {&material, std::make_unique<DisplayState>()});
    return *states.front().second;
}

// Brings `state` up to the layers and the time a span is drawn with.
void Prepare(DisplayState& state, const Texture& colour, const Texture* stars, int targetHeight)
{
    std::lock_guard<std::mutex> hold(state.lock);
    state.colour.Follow(colour, state.generation);
    if (stars) {
        state.stars.Follow(*stars, state.generation);
        const int wide = (stars->Width() + kCell - 1) / kCell, high = (stars->Height() + kCell - 1) / kCell;
        if (wide != state.cellsWide || high != state.cellsHigh) {
            state.cellBeat.resize(static_cast<size_t>(wide) * static_cast<size_t>(high));
            state.cellBlue.resize(state.cellBeat.size());
            for (int cy = 0; cy < high; ++cy) {
                for (int cx = 0; cx < wide; ++cx) {
                    const uint32_t h = Hash(static_cast<uint32_t>(cx), static_cast<uint32_t>(cy));
                    const size_t at = static_cast<size_t>(cy) * static_cast<size_t>(wide) + static_cast<size_t>(cx);
                    state.cellBeat[at] = static_cast<uint16_t>(h & 8191);
                    state.cellBlue[at] = static_cast<uint8_t>(200 + (h >> 24) % 56);
                }
            }
            state.cellsWide = wide;
            state.cellsHigh = high;
        }
    }
    const size_t wanted = static_cast<size_t>(std::max(targetHeight, 1));
    if (state.rows.size() < wanted)
        state.rows.resize(wanted);
}

// Each beat's brightness at `time`, made by the first glittering row of a
// frame for all of them.
void MakeShimmerFor(DisplayState& state, float time)
{
    std::lock_guard<std::mutex> hold(state.lock);
    // NaN never equals itself, so the first frame makes the table.
    if (!(state.shimmerTime == time)) {
        MakeShimmer(time, state.shimmer);
        state.shimmerTime = time;
    }
}

// The star layer's columns under a span, from u0 stepping uStep: the same
// steps as the glitter is drawn at, so each pixel shows the texel it did.
void FindStarColumns(const Texture& stars, int sy, float u0, float uStep, DisplayRow& row)
{
    const Color32* starRow = &stars.Pixels()[static_cast<size_t>(sy) * static_cast<size_t>(stars.Width())];
    row.starColumns.resize(static_cast<size_t>(row.count));
    row.glitters = false;
    float u = u0;
    for (int i = 0; i < row.count; ++i, u += uStep) {
        const int sx = std::clamp(static_cast<int>(u * static_cast<float>(stars.Width())), 0, stars.Width() - 1);
        const bool star = starRow[sx].a != 0;
        row.starColumns[static_cast<size_t>(i)] = star ? static_cast<uint16_t>(sx) : kNoStar;
        row.glitters |= star;
    }
}

// Twinkling glitter over the row where the star layer is opaque: each cell
// of kCell x kCell texels twinkles on its own beat, towards white with a
// touch of its own blue.
void AddGlitter(const DisplayState& state, const Texture& stars, const DisplayRow& cached, Color32* row)
{
    const int sy = cached.starRow;
    const Color32* starRow = &stars.Pixels()[static_cast<size_t>(sy) * static_cast<size_t>(stars.Width())];
    const size_t cells = static_cast<size_t>(sy / kCell) * static_cast<size_t>(state.cellsWide);
    const uint16_t* beat = &state.cellBeat[cells];
    const uint8_t* blue = &state.cellBlue[cells];
    const uint16_t* columns = cached.starColumns.data();
    for (int i = 0; i < cached.count; ++i) {
        const uint16_t sx = columns[i];
        if (sx == kNoStar)
            continue;
        const int cx = sx / kCell;
        const int a = static_cast<int>(state.shimmer[beat[cx]] * static_cast<float>(starRow[sx].a));
        Color32& out = row[i];
        out.r = Mix(out.r, 255, a);
        out.g = Mix(out.g, 255, a);
        out.b = Mix(out.b, blue[cx], a);
    }
}

// Shows the colour layer over the quad, bilinear, with glitter where the
// star layer is opaque, through the view's zoom and pan. The quad is never
// rotated, so along a span only u changes: the source rows and their weight
// are found once per span and the columns are stepped in fixed point, at any
// zoom for the same work per pixel. Each screen row keeps what it scaled and
// where it glitters, until the layer rows under it or the view change.
void DisplayPass(const SpanInput& in, Color32* row)
{
    const Texture* colour = in.material.GetTexture("_MainTex");
    const Texture* stars = in.material.GetTexture("_StarBackgroundTex");
    if (!colour || colour->Width() == 0 || colour->Height() == 0) {
        for (int i = 0; i < in.count; ++i)
            row[i] = Color32 {255, 255, 255, 255};
        return;
    }
    if (stars && (stars->Width() == 0 || stars->Height() == 0 || stars->Width() > kNoStar))
        stars = nullptr;
    // (offset x, offset y, scale x, scale y) of the part of the canvas on
    // show; unset, the whole canvas.
    Vector4 view = in.material.GetVector(CanvasView::kMaterialProperty);
    if (!(view.z > 0) || !(view.w > 0))
        view = {0, 0, 1, 1};
    const Vector2 uv0 {view.x + in.uv0.x * view.z, view.y + in.uv0.y * view.w};
    const float uStep = in.uvStep.x * view.z;
    DisplayState& state = StateOf(in.material);
    Prepare(state, *colour, stars, in.targetHeight);

    DisplayRow& cached = state.rows[static_cast<size_t>(std::max(in.y, 0))];
    const bool samePlace = cached.x0 == in.x0 && cached.count == in.count && cached.u == uv0.x && cached.v == uv0.y
        && cached.uStep == uStep;
    if (!samePlace) {
        cached.x0 = in.x0;
        cached.count = in.count;
        cached.u = uv0.x;
        cached.v = uv0.y;
        cached.uStep = uStep;
        cached.scaledAt = 0;
        cached.starsAt = 0;
    }
    const SourceRows source = SourceRowsAt(uv0.y, colour->Height());
    if (cached.scaledAt == 0 || state.colour.ChangedAt(source.y0) > cached.scaledAt || state.colour.ChangedAt(source.y1) > cached.scaledAt) {
        cached.pixels.resize(static_cast<size_t>(in.count));
        ScaleRow(*colour, source, uv0.x, uStep, in.count, cached.pixels.data());
        cached.scaledAt = state.generation;
    }
    std::memcpy(row, cached.pixels.data(), static_cast<size_t>(in.count) * sizeof(Color32));
    if (!stars)
        return;
    const int sy = std::clamp(static_cast<int>(uv0.y * static_cast<float>(stars->Height())), 0, stars->Height() - 1);
    if (cached.starsAt == 0 || cached.starRow != sy || state.stars.ChangedAt(sy) > cached.starsAt) {
        cached.starRow = sy;
        FindStarColumns(*stars, sy, uv0.x, uStep, cached);
        cached.starsAt = state.generation;
    }
    if (!cached.glitters)
        return;
    // The time is read only where glitter shows, so that a still picture
    // without any is not drawn again each frame.
    MakeShimmerFor(state, in.time);
    AddGlitter(state, *stars, cached, row);
}

}

std::shared_ptr<const Shader> BrushShader()
{
    static auto shader = std::make_shared<const Shader>(Shader {"Colour Meadow/Brush", {BrushPass}});
    return shader;
}

std::shared_ptr<const Shader> CanvasDisplayShader()
{
    static auto shader = [] {
        // Its rows keep their own cache entries and share only what they
        // bring up to date under a lock.
        ShadeRowsInParallel(DisplayPass);
        return std::make_shared<const Shader>(Shader {"Colour Meadow/Canvas Display", {DisplayPass}});
    }();
    return shader;
}
