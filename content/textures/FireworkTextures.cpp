#include "content/textures/FireworkTextures.h"

#include "content/textures/TextureNoise.h"
#include "platform/core/Math.h"
#include "platform/graphics/Texture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace FireworkTextures {

namespace {

constexpr int kPictureSize = 64;
// Samples per pixel along each axis when a shape's edge is smoothed.
constexpr int kSupersample = 4;

using TextureNoise::Hash;
using TextureNoise::Unit;

float Between(float low, float high, uint32_t h) { return low + (high - low) * Unit(h); }

float SmoothStep(float t)
{
    t = Mathf::Clamp01(t);
    return t * t * (3 - 2 * t);
}

// A white picture whose alpha is the share of the pixel inside the shape
// (`inside` takes x, y in -1..1, y up), or the halo round the centre where
// that is brighter: `halo` at the centre, falling off over `haloRadius`.
std::shared_ptr<Texture> Picture(const std::string& name, const std::function<bool(float, float)>& inside, float halo,
    float haloRadius)
{
    const int n = kPictureSize;
    auto texture = std::make_shared<Texture>(n, n);
    texture->name = name;
    texture->filterMode = FilterMode::Bilinear;
    texture->wrapMode = WrapMode::Clamp;
    for (int py = 0; py < n; ++py) {
        for (int px = 0; px < n; ++px) {
            int hits = 0;
            for (int sy = 0; sy < kSupersample; ++sy) {
                for (int sx = 0; sx < kSupersample; ++sx) {
                    float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSupersample) / n * 2 - 1;
                    float y = (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSupersample) / n * 2 - 1;
                    hits += inside(x, y) ? 1 : 0;
                }
            }
            float x = (static_cast<float>(px) + 0.5f) / n * 2 - 1;
            float y = (static_cast<float>(py) + 0.5f) / n * 2 - 1;
            float glow = halo * std::exp(-(x * x + y * y) / (haloRadius * haloRadius));
            float alpha = std::max(static_cast<float>(hits) / (kSupersample * kSupersample), glow);
            texture->SetPixel(px, py, Color32 {255, 255, 255, Color32::ToByte(alpha)});
        }
    }
    texture->Apply();
    return texture;
}

// Even-odd rule over a closed polygon.
bool InPolygon(float x, float y, const std::vector<Vector2>& polygon)
{
    bool in = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Vector2 a = polygon[i], b = polygon[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

Color Add(Color c, Color light, float amount)
{
    return {c.r + light.r * amount, c.g + light.g * amount, c.b + light.b * amount, c.a};
}

// The sky's colour at height t (0 the bottom, 1 the top): a dusky purple
// horizon into deep blue, near black at the top.
Color SkyAt(float t)
{
    struct Stop {
        float t;
        Color color;
    };
    static const std::array<Stop, 4> stops {{
        {0.00f, {0.22f, 0.12f, 0.32f, 1}},
        {0.22f, {0.11f, 0.09f, 0.30f, 1}},
        {0.50f, {0.04f, 0.06f, 0.22f, 1}},
        {1.00f, {0.01f, 0.015f, 0.08f, 1}},
    }};
    for (size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].t)
            return Color::Lerp(stops[i - 1].color, stops[i].color, SmoothStep((t - stops[i - 1].t) / (stops[i].t - stops[i - 1].t)));
    }
    return stops.back().color;
}

struct Building {
    int x0;
    int x1;
    int top; // first row above the roof
    // A narrower block on the roof, for some.
    int upperX0 = 0;
    int upperX1 = 0;
    int upperTop = 0;
    // A mast with a red light, for some; 0 for none.
    int mastX = 0;
    int mastTop = 0;
};

// One row of a skyline. Widths are shares of the picture's width, heights
// shares of its height.
struct SkylineStyle {
    uint32_t seed;
    float minWidth;
    float maxWidth;
    float minHeight;
    float maxHeight;
    // Some buildings get a narrower block on the roof or a mast with a light.
    bool withRoofs;
};

// Buildings side by side from the left edge to past the right one.
std::vector<Building> Skyline(int w, int h, const SkylineStyle& style)
{
    const auto [seed, minWidth, maxWidth, minHeight, maxHeight, withRoofs] = style;
    std::vector<Building> row;
    int x = -static_cast<int>(Unit(Hash(0, 0, seed)) * maxWidth * static_cast<float>(w));
    for (uint32_t i = 1; x < w; ++i) {
        Building b;
        b.x0 = x;
        b.x1 = x + std::max(3, static_cast<int>(Between(minWidth, maxWidth, Hash(i, 1, seed)) * static_cast<float>(w)));
        b.top = std::max(2, static_cast<int>(Between(minHeight, maxHeight, Hash(i, 2, seed)) * static_cast<float>(h)));
        if (withRoofs && Unit(Hash(i, 3, seed)) < 0.35f) {
            int inset = (b.x1 - b.x0) / 4;
            b.upperX0 = b.x0 + inset;
            b.upperX1 = b.x1 - inset;
            b.upperTop = b.top + std::max(1, static_cast<int>(0.025f * static_cast<float>(h)));
        }
        if (withRoofs && Unit(Hash(i, 4, seed)) < 0.3f) {
            b.mastX = (b.x0 + b.x1) / 2;
            b.mastTop = std::max(b.top, b.upperTop) + std::max(2, static_cast<int>(0.035f * static_cast<float>(h)));
        }
        row.push_back(b);
        x = b.x1 + (Unit(Hash(i, 5, seed)) < 0.25f ? std::max(1, w / 90) : 0);
    }
    return row;
}

}

std::shared_ptr<Texture> Star()
{
    std::vector<Vector2> star;
    for (int i = 0; i < 10; ++i) {
        float angle = Mathf::PI / 2 + static_cast<float>(i) * Mathf::PI / 5;
        float radius = i % 2 == 0 ? 0.9f : 0.38f;
        star.push_back({radius * std::cos(angle), radius * std::sin(angle) - 0.05f});
    }
    return Picture("firework_star", [star](float x, float y) { return InPolygon(x, y, star); }, 0.3f, 0.45f);
}

std::shared_ptr<Texture> Spark()
{
    // Concave-sided rays: thin towards their tips, reaching 0.95 on the axes.
    return Picture(
        "firework_spark",
        [](float x, float y) {
            return std::sqrt(std::fabs(x)) + std::sqrt(std::fabs(y)) <= std::sqrt(0.95f) || x * x + y * y < 0.04f;
        },
        0.55f, 0.35f);
}

std::shared_ptr<Texture> Heart()
{
    return Picture(
        "firework_heart",
        [](float x, float y) {
            // The classic heart curve, scaled to fit and centred.
            float hx = x * 1.35f, hy = y * 1.35f + 0.12f;
            float a = hx * hx + hy * hy - 1;
            return a * a * a - hx * hx * hy * hy * hy <= 0;
        },
        0.25f, 0.45f);
}

std::shared_ptr<Texture> Ring()
{
    return Picture(
        "firework_ring",
        [](float x, float y) {
            float r2 = x * x + y * y;
            return r2 >= 0.52f * 0.52f && r2 <= 0.8f * 0.8f;
        },
        0.3f, 0.4f);
}

std::shared_ptr<Texture> GlitterDot()
{
    return Picture("firework_glitter", [](float x, float y) { return x * x + y * y < 0.28f * 0.28f; }, 0.9f, 0.42f);
}

std::vector<std::shared_ptr<Texture>> ParticlePictures() { return {Star(), Spark(), Heart(), Ring(), GlitterDot()}; }

std::shared_ptr<Texture> NightSky(int width, int height)
{
    const int w = std::clamp(width, 16, 4096), h = std::clamp(height, 16, 4096);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    std::vector<Color> sky(static_cast<size_t>(w) * static_cast<size_t>(h));
    std::vector<uint8_t> phase(sky.size(), 255);
    auto at = [w](int x, int y) { return static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(w); };

    // The gradient, with a little noise so that it does not band into steps.
    for (int y = 0; y < h; ++y) {
        const Color base = SkyAt((static_cast<float>(y) + 0.5f) / fh);
        for (int x = 0; x < w; ++x) {
            float grain = (Unit(Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 11)) - 0.5f) / 255.0f;
            sky[at(x, y)] = {base.r + grain, base.g + grain, base.b + grain, 1};
        }
    }

    // A crescent moon high on the right, in a soft pale halo.
    const Vector2 moon {0.8f * fw, 0.86f * fh};
    const float moonRadius = 0.055f * std::min(fw, fh * 0.6f);
    const Vector2 shadow {moon.x - 0.42f * moonRadius, moon.y + 0.22f * moonRadius};
    const Color moonLight {1.0f, 0.96f, 0.82f, 1};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Vector2 p {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            const float d = Vector2::Distance(p, moon);
            if (d > moonRadius * 6)
                continue;
            const float disc = Mathf::Clamp01(moonRadius - d + 0.5f);
            const float covered = Mathf::Clamp01(0.92f * moonRadius - Vector2::Distance(p, shadow) + 0.5f);
            const float lit = disc * (1 - covered);
            const float halo = 0.22f * std::exp(-std::max(d - moonRadius, 0.0f) / (0.9f * moonRadius));
            Color& c = sky[at(x, y)];
            c = Add(c, {0.55f, 0.6f, 0.85f, 1}, halo * (1 - lit));
            c = Color::Lerp(c, moonLight, lit);
            c = Add(c, {0.5f, 0.55f, 0.7f, 1}, 0.05f * disc * covered); // the dark part, faintly lit
        }
    }

    // Stars above the skyline, none on the moon. Most are single pixels; a
    // few are bigger, with a cross of light round them.
    const int starCount = std::max(4, w * h / 1800);
    const std::array<Color, 3> tints {{{1, 1, 1, 1}, {0.75f, 0.85f, 1, 1}, {1, 0.93f, 0.75f, 1}}};
    for (int i = 0; i < starCount; ++i) {
        const uint32_t k = static_cast<uint32_t>(i);
        const int sx = static_cast<int>(Unit(Hash(k, 1, 23)) * fw);
        const int sy = static_cast<int>(Between(0.3f, 1.0f, Hash(k, 2, 23)) * fh);
        if (sx < 1 || sy < 1 || sx >= w - 1 || sy >= h - 1)
            continue;
        if (Vector2::Distance({static_cast<float>(sx), static_cast<float>(sy)}, moon) < moonRadius * 2.2f)
            continue;
        const float brightness = Between(0.35f, 0.8f, Hash(k, 3, 23));
        const Color tint = tints[Hash(k, 4, 23) % tints.size()];
        const uint8_t starPhase = static_cast<uint8_t>(Hash(k, 5, 23) % 255);
        const bool big = Unit(Hash(k, 6, 23)) < 0.15f;
        auto light = [&](int x, int y, float amount) {
            if (x < 0 || y < 0 || x >= w || y >= h)
                return;
            sky[at(x, y)] = Add(sky[at(x, y)], tint, amount * brightness);
            phase[at(x, y)] = starPhase;
        };
        light(sx, sy, 1.0f);
        const float arm = big ? 0.55f : 0.18f;
        light(sx - 1, sy, arm);
        light(sx + 1, sy, arm);
        light(sx, sy - 1, arm);
        light(sx, sy + 1, arm);
        if (big) {
            light(sx - 2, sy, 0.2f);
            light(sx + 2, sy, 0.2f);
            light(sx, sy - 2, 0.2f);
            light(sx, sy + 2, 0.2f);
        }
    }

    // The city: a far row of taller, hazier buildings and a near row of
    // dark ones with lit windows, roof blocks and masts.
    const Color farColour {0.1f, 0.09f, 0.24f, 1};
    const Color nearColour {0.035f, 0.035f, 0.1f, 1};
    constexpr SkylineStyle kFarRow {.seed = 31, .minWidth = 0.06f, .maxWidth = 0.13f, .minHeight = 0.12f, .maxHeight = 0.22f, .withRoofs = false};
    constexpr SkylineStyle kNearRow {.seed = 41, .minWidth = 0.07f, .maxWidth = 0.16f, .minHeight = 0.05f, .maxHeight = 0.15f, .withRoofs = true};
    auto fill = [&](int x0, int x1, int y0, int y1, Color c) {
        for (int y = std::max(y0, 0); y < std::min(y1, h); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x1, w); ++x) {
                sky[at(x, y)] = c;
                phase[at(x, y)] = 255;
            }
        }
    };
    const int windowW = std::max(1, w / 130), windowH = std::max(1, h / 130);
    const int pitchX = windowW * 2 + 1, pitchY = windowH * 2 + 1;
    auto windows = [&](const Building& b, uint32_t seed, float litShare, float dim) {
        for (int y = std::max(2, h / 80); y + windowH < b.top - pitchY / 2; y += pitchY) {
            for (int x = b.x0 + pitchX / 2 + 1; x + windowW < b.x1 - pitchX / 2; x += pitchX) {
                const uint32_t cell = Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed);
                if (Unit(cell) >= litShare)
                    continue;
                const Color warm {1.0f, 0.8f, 0.42f, 1}, cool {0.7f, 0.85f, 1.0f, 1};
                const Color light = cell % 5 == 0 ? cool : warm;
                const float f = dim * Between(0.55f, 1.0f, cell >> 3);
                fill(x, x + windowW, y, y + windowH, {light.r * f, light.g * f, light.b * f, 1});
            }
        }
    };
    for (const Building& b : Skyline(w, h, kFarRow)) {
        fill(b.x0, b.x1, 0, b.top, farColour);
        windows(b, 37, 0.08f, 0.35f);
    }
    for (const Building& b : Skyline(w, h, kNearRow)) {
        fill(b.x0, b.x1, 0, b.top, nearColour);
        if (b.upperX1 > b.upperX0)
            fill(b.upperX0, b.upperX1, b.top, b.upperTop, nearColour);
        if (b.mastTop > 0) {
            fill(b.mastX, b.mastX + std::max(1, w / 270), b.top, b.mastTop, nearColour);
            const int lightTop = b.mastTop + std::max(2, h / 320);
            const int lightRight = b.mastX + std::max(2, w / 180);
            fill(b.mastX - 1, lightRight, b.mastTop, lightTop, {0.95f, 0.2f, 0.25f, 1});
            // The warning light blinks like a star.
            for (int y = std::max(b.mastTop, 0); y < std::min(lightTop, h); ++y) {
                for (int x = std::max(b.mastX - 1, 0); x < std::min(lightRight, w); ++x)
                    phase[at(x, y)] = static_cast<uint8_t>(Hash(static_cast<uint32_t>(b.mastX), 9, 41) % 255);
            }
        }
        windows(b, 43, 0.22f, 0.9f);
    }

    auto texture = std::make_shared<Texture>(w, h);
    texture->name = "NightSky";
    texture->filterMode = FilterMode::Point;
    texture->wrapMode = WrapMode::Clamp;
    auto pixels = texture->Pixels();
    for (size_t i = 0; i < sky.size(); ++i) {
        Color32 c(sky[i]);
        c.a = phase[i];
        pixels[i] = c;
    }
    texture->Apply();
    return texture;
}

}
