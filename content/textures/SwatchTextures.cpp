/*
 * Draws the textures for a palette of swatches pixel by pixel, in two families. Glitter and
 * pattern tiles are opaque and repeat, so each must meet itself at its edges; sparkles, frame,
 * ring, glow and fades carry their shape in alpha and clamp. The public functions at the end pick
 * names, seeds, colours or an alpha function and hand these to the helpers above, though the fade
 * fills its own pixels. Every path ends the same way: get a texture from NewTexture, write through
 * Pixels(), then call Apply().
 */
#include "content/textures/SwatchTextures.h"

#include "content/textures/TextureNoise.h"
#include "platform/core/ColorSpace.h"
#include "platform/graphics/Texture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace SwatchTextures {

namespace {

// Must stay a multiple of 8, so that whole flakes and patches fit and none is cut at the seam.
constexpr int kGlitterSize = 64;
// Must stay a multiple of 64, not just of kCell: the waves motif takes 64 pixels for one period.
constexpr int kPatternSize = 128;
// The shapes write a soft edge as 2.0f / 64, which is two pixels at this size, since 64 pixels
// span one unit. Another size changes the softness in pixels.
constexpr int kShapeSize = 128;
// Pattern motifs repeat every cell; 128 holds four, so the tile is seamless.
constexpr float kCell = 32;

using TextureNoise::Hash;
using TextureNoise::Unit;

std::shared_ptr<Texture> NewTexture(int w, int h, const std::string& name, WrapMode wrap)
{
    auto t = std::make_shared<Texture>(w, h);
    t->name = name;
    t->filterMode = FilterMode::Bilinear;
    t->wrapMode = wrap;
    return t;
}

Color Scale(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }
Color Lighten(Color c, float amount) { return Color::Lerp(c, Color::White(), Mathf::Clamp01(amount)); }

// The remainder of a negative number is negative in C++, hence the second step: -1 in 64 gives -1,
// then 63.
int Wrap(int value, int size) { return ((value % size) + size) % size; }

// Glitter: flakes of 2 x 2 pixels, each catching the light differently, in
// patches of 8 x 8 that lean brighter or darker, fine grain over them and a
// few bright glints whose rays wrap round the tile's edges. `flakeColour`
// gets a place 0..1 along the tile's diagonal.
std::shared_ptr<Texture> GlitterTile(const std::string& name, uint32_t seed, const std::function<Color(float)>& flakeColour)
{
    const int n = kGlitterSize;
    auto tile = NewTexture(n, n, "glitter_" + name, WrapMode::Repeat);
    std::vector<Color> pixels(static_cast<size_t>(n * n));
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            uint32_t cx = static_cast<uint32_t>(x / 2), cy = static_cast<uint32_t>(y / 2);
            uint32_t px = static_cast<uint32_t>(x / 8), py = static_cast<uint32_t>(y / 8);
            // Flake and patch weights add up to 1. The offsets on `seed`, 0 to 4, keep the random
            // choices independent of each other, so a new one needs an offset of its own.
            float facet = 0.7f * Unit(Hash(cx, cy, seed)) + 0.3f * Unit(Hash(px, py, seed + 4));
            float grain = Unit(Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed + 1)) - 0.5f;
            // Along the diagonal, so a rainbow runs round the tile seamlessly.
            float along = static_cast<float>(x + y) / static_cast<float>(n) + 0.15f * Unit(Hash(cx, cy, seed + 2));
            // Keeps the fraction, so the place starts again at 0 after each full tile: x + y = 100
            // gives 1.5625, then 0.5625. One step past the right edge is 1.0, which is 0 again,
            // the place of the left edge.
            Color c = flakeColour(along - std::floor(along));
            c = Scale(c, 0.55f + 0.65f * facet + 0.12f * grain);
            // A flake gets here only in a patch above 0.5, because 0.7 + 0.3 * 0.5 is just 0.85.
            // The bright flakes therefore gather in the brighter patches.
            if (facet > 0.85f)
                c = Lighten(c, 0.55f);
            pixels[static_cast<size_t>(x + y * n)] = c;
        }
    }
    // Drawn after the whole base is filled, as rays reach into neighbouring pixels that the loop
    // above would otherwise overwrite.
    for (uint32_t i = 0; i < 9; ++i) {
        int gx = static_cast<int>(Hash(i, 7, seed + 3) % static_cast<uint32_t>(n));
        int gy = static_cast<int>(Hash(i, 11, seed + 3) % static_cast<uint32_t>(n));
        // Offset in x and y, then the share of white in percent; the middle turns fully white.
        // Overlapping rays only move a pixel further towards white.
        const std::array<std::array<int, 3>, 9> rays {{{0, 0, 100}, {1, 0, 60}, {-1, 0, 60}, {0, 1, 60}, {0, -1, 60},
            {2, 0, 25}, {-2, 0, 25}, {0, 2, 25}, {0, -2, 25}}};
        for (auto& r : rays) {
            Color& p = pixels[static_cast<size_t>(Wrap(gx + r[0], n) + Wrap(gy + r[1], n) * n)];
            p = Lighten(p, static_cast<float>(r[2]) / 100.0f);
        }
    }
    auto out = tile->Pixels();
    for (size_t i = 0; i < pixels.size(); ++i) {
        Color c = pixels[i];
        c.a = 1;
        out[i] = Color32(c);
    }
    tile->Apply();
    return tile;
}

// Coverage of a shape at a pixel from four samples, so edges are smooth.
template <class Inside>
float Coverage(int x, int y, Inside&& inside)
{
    // The centres of the pixel's four quarters, so coverage comes in steps of 0.25.
    static constexpr float offsets[] = {0.25f, 0.75f};
    int hits = 0;
    for (float oy : offsets) {
        for (float ox : offsets)
            hits += inside(static_cast<float>(x) + ox, static_cast<float>(y) + oy) ? 1 : 0;
    }
    return static_cast<float>(hits) * 0.25f;
}

// Remainder that is never negative, for offsets that push a coordinate below 0: -5 with a period
// of 32 gives 27.
float Positive(float v, float period) { return v - std::floor(v / period) * period; }

// Position inside the motif cell, centred: -16..16.
Vector2 InCell(float x, float y) { return {Positive(x, kCell) - kCell / 2, Positive(y, kCell) - kCell / 2}; }

// On the axis x = 0 the curve runs from -1 to 1, so the tip sits at 11 * (-1 - 0.15), about -12.7,
// within the cell's half width of 16. The 0.15 shifts the shape down to centre it.
bool Heart(Vector2 p)
{
    // The classic heart curve, scaled to fill most of the cell, point down.
    float x = p.x / 11.0f, y = p.y / 11.0f + 0.15f;
    float a = x * x + y * y - 1;
    return a * a * a - x * x * y * y * y <= 0;
}

bool Star(Vector2 p)
{
    float r = std::sqrt(p.x * p.x + p.y * p.y);
    if (r < 1e-4f)
        return true;
    // A quarter turn is taken off so that sector 0, a point, faces straight up.
    float angle = std::atan2(p.y, p.x) - Mathf::PI / 2;
    // Five points: the radius swings between inner and outer every 36 degrees.
    float sector = Positive(angle, 2 * Mathf::PI / 5) / (2 * Mathf::PI / 5);
    float t = std::fabs(sector - 0.5f) * 2; // 1 at a point, 0 between points
    // Squaring `t` makes the points slender: halfway between point and notch the radius is 7.375,
    // where a straight blend would give 9.25.
    float edge = 5.5f + (13.0f - 5.5f) * t * t;
    return r <= edge;
}

bool Flower(Vector2 p)
{
    float r = std::sqrt(p.x * p.x + p.y * p.y);
    if (r < 3.5f)
        return true;
    float angle = std::atan2(p.y, p.x);
    // The absolute cosine repeats every 72 degrees, which makes five petals, and it agrees at -180
    // and 180 degrees, so no cut shows where atan2 jumps.
    float petal = std::fabs(std::cos(2.5f * angle));
    return r <= 4.0f + 9.0f * petal;
}

using PatternShape = bool (*)(float x, float y);

// `inside` takes tile pixel coordinates and must repeat every kPatternSize in both directions. It
// is a plain function pointer, so its lambdas cannot capture.
struct PatternStyle {
    const char* name;
    PatternShape inside;
};

// Patterns() uses the index here for both colouring tables as well, so a new motif needs an entry
// at the same place in each, or the read runs past their ends.
const PatternStyle kPatternStyles[] = {
    {"stripes", [](float x, float y) { return Positive(x + y, kCell) < 13.0f; }},
    {"dots",
        [](float x, float y) {
            // Staggered: one dot in the middle of each cell and one on its corners.
            Vector2 c = InCell(x, y);
            // Shifting by half a cell brings the cell's corners to the middle, so the four quarter
            // dots there are tested as one.
            Vector2 k = InCell(x + kCell / 2, y + kCell / 2);
            return c.x * c.x + c.y * c.y <= 36.0f || k.x * k.x + k.y * k.y <= 20.0f;
        }},
    {"checks", [](float x, float y) { return ((static_cast<int>(x / 16) + static_cast<int>(y / 16)) & 1) == 0; }},
    {"hearts", [](float x, float y) { return Heart(InCell(x, y)); }},
    {"stars", [](float x, float y) { return Star(InCell(x, y)); }},
    {"zigzag",
        [](float x, float y) {
            float tooth = std::fabs(Positive(x, kCell) - kCell / 2); // 0..16..0 across a cell
            // Bands 6 thick repeat every 16 pixels upwards. `tooth` is 16 at both sides of a cell,
            // so the zigzag joins up from one cell to the next.
            return Positive(y - tooth, kCell / 2) < 6.0f;
        }},
    {"waves",
        [](float x, float y) {
            float crest = 5.0f * std::sin(2 * Mathf::PI * x / 64.0f);
            return Positive(y - crest, kCell / 2) < 6.0f;
        }},
    {"flowers", [](float x, float y) { return Flower(InCell(x, y)); }},
    {"diamonds",
        [](float x, float y) {
            Vector2 c = InCell(x, y);
            // The tips reach 11 of 16, which leaves a gap of 10 pixels between neighbouring
            // diamonds.
            return std::fabs(c.x) + std::fabs(c.y) <= 11.0f;
        }},
};

struct Colouring {
    Color ground;
    Color ink;
};

constexpr Color kSky {0.26f, 0.71f, 0.94f, 1};
constexpr Color kGrass {0.42f, 0.80f, 0.27f, 1};
constexpr Color kSun {1.0f, 0.79f, 0.16f, 1};
constexpr Color kCoral {1.0f, 0.45f, 0.38f, 1};
constexpr Color kLavender {0.66f, 0.55f, 0.98f, 1};
constexpr Color kWhite {1, 1, 1, 1};

// Two colourings per motif, in motif order: first soft grounds with bright
// shapes, then bright grounds with light shapes.
const Colouring kFirstColourings[] = {
    {{0.85f, 0.94f, 1.0f, 1}, kSky},      {kWhite, kCoral},                     {{0.88f, 0.97f, 0.84f, 1}, kGrass},
    {{1.0f, 0.88f, 0.92f, 1}, kCoral},    {{0.20f, 0.24f, 0.52f, 1}, kSun},     {{0.92f, 0.89f, 1.0f, 1}, kLavender},
    {{0.85f, 0.94f, 1.0f, 1}, {0.16f, 0.45f, 0.85f, 1}}, {{0.88f, 0.97f, 0.84f, 1}, {1.0f, 0.50f, 0.72f, 1}},
    {{1.0f, 0.93f, 0.80f, 1}, {1.0f, 0.58f, 0.18f, 1}},
};
const Colouring kSecondColourings[] = {
    {kCoral, kWhite},     {kLavender, kSun},    {kSun, kSky},
    {kSky, kWhite},       {{1.0f, 0.96f, 0.80f, 1}, {1.0f, 0.58f, 0.18f, 1}}, {kGrass, kWhite},
    {{0.20f, 0.78f, 0.76f, 1}, kWhite}, {kCoral, kSun}, {{0.55f, 0.36f, 0.85f, 1}, {1.0f, 0.82f, 0.90f, 1}},
};

std::shared_ptr<Texture> PatternTile(const PatternStyle& style, const Colouring& colouring, int variant)
{
    const int n = kPatternSize;
    auto tile = NewTexture(n, n, std::string("pattern_") + style.name + "_" + std::to_string(variant), WrapMode::Repeat);
    auto out = tile->Pixels();
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Blending by coverage softens the motif's outline: two samples of four inside give an
            // even mix of ground and ink.
            float cover = Coverage(x, y, style.inside);
            Color c = Color::Lerp(colouring.ground, colouring.ink, cover);
            c.a = 1;
            out[static_cast<size_t>(x + y * n)] = Color32(c);
        }
    }
    tile->Apply();
    return tile;
}

// White shapes on clear: alpha from `alphaAt` (x, y in -1..1 across the
// square, y up).
std::shared_ptr<Texture> Shape(const std::string& name, int size, const std::function<float(float, float)>& alphaAt)
{
    auto t = NewTexture(size, size, name, WrapMode::Clamp);
    auto out = t->Pixels();
    float half = static_cast<float>(size) / 2;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Measured at the pixel's centre, so the square is symmetrical: at size 128 the
            // outermost columns lie at -0.992 and 0.992.
            float u = (static_cast<float>(x) + 0.5f - half) / half;
            float w = (static_cast<float>(y) + 0.5f - half) / half;
            // Clear pixels stay white too, so bilinear filtering blends alpha alone and leaves no
            // dark fringe.
            out[static_cast<size_t>(x + y * size)] = Color32(Color {1, 1, 1, Mathf::Clamp01(alphaAt(u, w))});
        }
    }
    t->Apply();
    return t;
}

// 1 inside distance `edge`, 0 outside, over `soft` (same units) between.
float Smooth(float distance, float edge, float soft) { return Mathf::Clamp01((edge - distance) / soft + 0.5f); }

}

std::vector<std::shared_ptr<Texture>> Glitters()
{
    struct Tint {
        const char* name;
        Color colour;
    };
    // A tint's place sets its seed, so inserting one changes the flakes of all that follow; append
    // to keep them. The rainbow's empty colour is not used.
    const Tint tints[] = {
        {"gold", {1.0f, 0.76f, 0.22f, 1}},  {"silver", {0.78f, 0.80f, 0.86f, 1}},   {"pink", {1.0f, 0.45f, 0.72f, 1}},
        {"blue", {0.25f, 0.55f, 1.0f, 1}},  {"green", {0.30f, 0.80f, 0.36f, 1}},    {"purple", {0.62f, 0.40f, 0.95f, 1}},
        {"rainbow", {}},                    {"red", {0.95f, 0.20f, 0.22f, 1}},      {"orange", {1.0f, 0.55f, 0.15f, 1}},
        {"yellow", {1.0f, 0.92f, 0.30f, 1}}, {"turquoise", {0.20f, 0.85f, 0.80f, 1}}, {"lilac", {0.82f, 0.68f, 1.0f, 1}},
        {"mint", {0.60f, 0.95f, 0.76f, 1}}, {"copper", {0.80f, 0.46f, 0.26f, 1}},   {"rosegold", {0.93f, 0.62f, 0.56f, 1}},
        {"navy", {0.18f, 0.24f, 0.60f, 1}}, {"lime", {0.72f, 0.95f, 0.22f, 1}},     {"pearl", {0.95f, 0.93f, 0.90f, 1}},
    };
    std::vector<std::shared_ptr<Texture>> tiles;
    uint32_t seed = 1;
    for (const Tint& tint : tints) {
        Color base = tint.colour;
        bool rainbow = std::string(tint.name) == "rainbow";
        // Seeds lie 101 apart while a tile uses five in a row, so no two tiles share a flake
        // layout.
        tiles.push_back(GlitterTile(tint.name, seed++ * 101, [base, rainbow](float pick) {
            return rainbow ? HsbToRgb(pick * 360.0f, 0.75f, 1.0f, 1) : base;
        }));
    }
    return tiles;
}

std::vector<std::shared_ptr<Texture>> Patterns()
{
    std::vector<std::shared_ptr<Texture>> tiles;
    for (size_t i = 0; i < std::size(kPatternStyles); ++i)
        tiles.push_back(PatternTile(kPatternStyles[i], kFirstColourings[i], 1));
    // The second variants follow all the first ones, so a motif's two tiles lie nine apart in the
    // result.
    for (size_t i = 0; i < std::size(kPatternStyles); ++i)
        tiles.push_back(PatternTile(kPatternStyles[i], kSecondColourings[i], 2));
    return tiles;
}

std::shared_ptr<Texture> Sparkles()
{
    struct Glint {
        float x, y, size;
    };
    // Upper right, clear of the middle where the colour shows best.
    const Glint glints[] = {{0.45f, 0.45f, 0.42f}, {-0.05f, 0.70f, 0.22f}, {0.70f, -0.05f, 0.20f}};
    // Capturing the local array by reference works because Shape calls the function before it
    // returns and does not keep it.
    return Shape("swatch_sparkles", kShapeSize, [&glints](float u, float w) {
        float alpha = 0;
        for (const Glint& g : glints) {
            // An astroid: four thin points, brightest in the middle.
            float dx = std::fabs(u - g.x) / g.size, dy = std::fabs(w - g.y) / g.size;
            float d = std::sqrt(dx) + std::sqrt(dy);
            // Full strength up to d = 2/3, then a fade to 0 at d = 1, which on an axis is `size`
            // from the middle. Taking the maximum keeps overlapping glints from adding up.
            alpha = std::max(alpha, Mathf::Clamp01((1.0f - d) * 3.0f));
        }
        return alpha;
    });
}

std::shared_ptr<Texture> SwatchFrame(Color surround)
{
    auto t = Shape("swatch_frame", kShapeSize, [](float u, float w) {
        // Inverted, so the inside of the circle is clear and the corners are opaque.
        return 1 - Smooth(std::sqrt(u * u + w * w), 0.92f, 2.0f / 64);
    });
    // Recolours the white shape but keeps its alpha; the alpha of `surround` is ignored. Shape has
    // already applied the white version, so Apply is needed again.
    for (Color32& p : t->Pixels())
        p = Color32(Color {surround.r, surround.g, surround.b, static_cast<float>(p.a) / 255.0f});
    t->Apply();
    return t;
}

std::shared_ptr<Texture> SelectionRing()
{
    return Shape("selection_ring", kShapeSize, [](float u, float w) {
        float r = std::sqrt(u * u + w * w);
        // Distance from the ring's middle line, so one call softens both rims. The band runs from
        // 0.855 to 0.945, clear of the texture's edge.
        return Smooth(std::fabs(r - 0.90f), 0.045f, 2.0f / 64);
    });
}

std::shared_ptr<Texture> Glow()
{
    // Full strength out to 60 % of its radius, then a soft rim: it shows as
    // a clear ring even round an icon that fills its square.
    return Shape("tool_glow", kShapeSize, [](float u, float w) {
        // A radius of 0.8 gives 0.5 and half strength; from 1 outwards, corners included, the glow
        // is 0.
        float t = Mathf::Clamp01((std::sqrt(u * u + w * w) - 0.6f) / 0.4f);
        return 1 - t * t * (3 - 2 * t);
    });
}

std::shared_ptr<Texture> Fade(FadeEnd opaqueEnd)
{
    // Every column is the same, so a narrow strip is enough to be stretched sideways.
    const int w = 4, h = 64;
    auto t = NewTexture(w, h, opaqueEnd == FadeEnd::Bottom ? "fade_bottom" : "fade_top", WrapMode::Clamp);
    auto out = t->Pixels();
    for (int y = 0; y < h; ++y) {
        float along = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
        // Row 0 is the bottom, where `along` is nearly 0, so the bottom fade has to flip it.
        float t01 = opaqueEnd == FadeEnd::Bottom ? 1 - along : along;
        // The curve is flat at both ends, so the fade starts and stops without a visible line.
        float alpha = t01 * t01 * (3 - 2 * t01);
        for (int x = 0; x < w; ++x)
            out[static_cast<size_t>(x + y * w)] = Color32(Color {1, 1, 1, alpha});
    }
    t->Apply();
    return t;
}

}
