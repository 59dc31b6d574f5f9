/*
 * Times software drawing into one in-memory frame, whole and in parts, against a per-pixel float
 * version. The benchmarks share one Scene, whose background and icon serve as sources while its
 * frame is the destination. ComposeFrame sends them through DrawTexture and FillRect; the
 * reference sends the same layers through ReferenceDraw, which blends with Over. The frame keeps
 * its pixels from one benchmark to the next, so each starts by covering it with the opaque
 * background or clearing it.
 */
#include "platform/graphics/Raster.h"

#include <benchmark/benchmark.h>

#include <cmath>

// One interface frame at phone size: a full-screen background, a dozen
// translucent icons scaled down from their source art, and a half-opaque
// full-screen fade on top. The reference composes the same frame the plain
// way, one float Texture::Sample and blend per pixel, for comparison.

namespace {

constexpr int kFrameWidth = 1080;
constexpr int kFrameHeight = 1920;
constexpr int kIconSource = 400;
constexpr float kIconSize = 300;
constexpr int kIconCount = 12;
constexpr Rect kFullUV { 0, 0, 1, 1 };
// At alpha 0.85 even the solid middle of an icon has to be blended with what lies under it.
constexpr Color kIconTint { 1, 1, 1, 0.85f };
constexpr Color kFade { 0, 0, 0, 0.5f };

struct Scene {
    Texture frame { kFrameWidth, kFrameHeight };
    Texture background { kFrameWidth, kFrameHeight };
    Texture icon { kIconSource, kIconSource };
    Rect icons[kIconCount];

    Scene()
    {
        for (int y = 0; y < kFrameHeight; ++y) {
            // The largest values are 1079 / 5 = 215 and 1919 / 8 = 239, so neither ramp wraps in
            // its byte.
            for (int x = 0; x < kFrameWidth; ++x)
                background.SetPixel(x, y, Color32(static_cast<uint8_t>(x / 5), static_cast<uint8_t>(y / 8), 180, 255));
        }
        // A disc with a soft rim and clear corners, like most button art.
        float radius = kIconSource * 0.45f;
        for (int y = 0; y < kIconSource; ++y) {
            for (int x = 0; x < kIconSource; ++x) {
                float dx = static_cast<float>(x) + 0.5f - kIconSource * 0.5f;
                float dy = static_cast<float>(y) + 0.5f - kIconSource * 0.5f;
                // With a radius of 180, alpha is 1 up to 174 pixels from the centre, 0.5 at 177
                // and 0 from 180 outwards.
                float alpha = Mathf::Clamp01((radius - std::sqrt(dx * dx + dy * dy)) / 6.0f);
                icon.SetPixel(x, y, Color32(Color(0.9f, static_cast<float>(x) / kIconSource, 0.2f, alpha)));
            }
        }
        // A 3 x 4 grid at fractional positions, as laid-out buttons land.
        for (int i = 0; i < kIconCount; ++i) {
            // Icon 4 is column 1, row 1, at (380.3, 520.7). The last one ends at (1020.3, 1740.7),
            // inside the frame, and the steps exceed the icon size, so none overlap.
            icons[i] = {40.3f + static_cast<float>(i % 3) * 340.0f, 60.7f + static_cast<float>(i / 3) * 460.0f, kIconSize,
                kIconSize};
        }
    }
};

Scene& SharedScene()
{
    // Built on the first call, which each benchmark makes ahead of its loop to keep the setup out
    // of the timing.
    static Scene scene;
    return scene;
}

void ComposeFrame(Scene& scene)
{
    IntRect clip = IntRect::Of(scene.frame);
    DrawTexture(scene.frame, {0, 0, kFrameWidth, kFrameHeight}, scene.background, kFullUV, Color::White(), clip);
    for (const Rect& rect : scene.icons)
        DrawTexture(scene.frame, rect, scene.icon, kFullUV, kIconTint, clip);
    FillRect(scene.frame, {0, 0, kFrameWidth, kFrameHeight}, kFade, clip);
}

void BM_RasterUiFrame(benchmark::State& state)
{
    Scene& scene = SharedScene();
    for (auto _ : state) {
        ComposeFrame(scene);
        benchmark::DoNotOptimize(scene.frame.Pixels().data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RasterUiFrame)->Unit(benchmark::kMillisecond);

void BM_RasterStretchedIcons(benchmark::State& state)
{
    Scene& scene = SharedScene();
    IntRect clip = IntRect::Of(scene.frame);
    // Cleared once, untimed; later iterations draw over the icons already there.
    ClearTexture(scene.frame, Color32(0, 0, 0, 255));
    for (auto _ : state) {
        for (const Rect& rect : scene.icons)
            DrawTexture(scene.frame, rect, scene.icon, kFullUV, kIconTint, clip);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RasterStretchedIcons)->Unit(benchmark::kMillisecond);

void BM_RasterFullScreenFade(benchmark::State& state)
{
    Scene& scene = SharedScene();
    IntRect clip = IntRect::Of(scene.frame);
    ClearTexture(scene.frame, Color32(0, 0, 0, 255));
    for (auto _ : state) {
        FillRect(scene.frame, {0, 0, kFrameWidth, kFrameHeight}, kFade, clip);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RasterFullScreenFade)->Unit(benchmark::kMillisecond);

// Straight-alpha float source-over, the textbook formula.
Color Over(Color s, Color d)
{
    float a = s.a + d.a * (1 - s.a);
    // Both alphas are zero here, and the division below would be by zero.
    if (a <= 0)
        return Color::Clear();
    // With both alphas 0.5, a is 0.75 and the channel is (0.5 * sc + 0.25 * dc) / 0.75.
    auto channel = [&](float sc, float dc) { return (sc * s.a + dc * d.a * (1 - s.a)) / a; };
    return {channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b), a};
}

void ReferenceDraw(Texture& dst, const Rect& rect, const Texture& source, Color tint)
{
    // Rounds outwards, then clamps to the texture; the end is exclusive. An icon from 40.3 to
    // 340.3 covers columns 40 to 340, and partly covered edge pixels get full weight.
    int x0 = std::max(0, Mathf::FloorToInt(rect.x)), x1 = std::min(dst.Width(), Mathf::CeilToInt(rect.xMax()));
    int y0 = std::max(0, Mathf::FloorToInt(rect.y)), y1 = std::min(dst.Height(), Mathf::CeilToInt(rect.yMax()));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Measured from the pixel's centre, so u can pass 1 slightly at the edge: column 340
            // gives 300.2 / 300.
            float u = (static_cast<float>(x) + 0.5f - rect.x) / rect.width;
            float v = (static_cast<float>(y) + 0.5f - rect.y) / rect.height;
            Color s = source.Sample(u, v) * tint;
            dst.SetPixel(x, y, Color32(Over(s, Color(dst.GetPixel(x, y)))));
        }
    }
}

void BM_RasterUiFrameReference(benchmark::State& state)
{
    Scene& scene = SharedScene();
    // A single texel lets the fade take the same sampling path as the pictures.
    Texture fade(1, 1);
    fade.SetPixel(0, 0, Color32(kFade));
    for (auto _ : state) {
        ReferenceDraw(scene.frame, {0, 0, kFrameWidth, kFrameHeight}, scene.background, Color::White());
        for (const Rect& rect : scene.icons)
            ReferenceDraw(scene.frame, rect, scene.icon, kIconTint);
        ReferenceDraw(scene.frame, {0, 0, kFrameWidth, kFrameHeight}, fade, Color::White());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RasterUiFrameReference)->Unit(benchmark::kMillisecond);

}
