#include "canvas/StoredPictures.h"
#include "platform/codec/Base64.h"
#include "platform/codec/Png.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"
#include "platform/core/Random.h"
#include "platform/graphics/Texture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// What leaving the colouring screen encodes: the colour layer (line art with
// flat paint) and the star layer (transparent white with a few opaque discs)
// of a phone-sized canvas. The reference is one libpng encode of the colour
// layer at libpng's own defaults (level and filters left unset); every
// benchmark reports its time and size as ratios to that, the star layer's
// size to libpng's defaults for the star layer.

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

// A page of about 70 closed regions: jittered cells cut by straight lines,
// with round shapes laid over them, outlined by 3-pixel anti-aliased black
// lines. Most regions carry one flat paint colour, some are still white.
Texture MakeColourLayer()
{
    constexpr int kColumns = 7;
    constexpr int kRows = 8;
    constexpr int kCircles = 14;
    constexpr float kHalfLine = 1.5f;
    const Color32 palette[] = { { 233, 30, 99, 255 }, { 255, 152, 0, 255 }, { 255, 235, 59, 255 },
        { 139, 195, 74, 255 }, { 0, 188, 212, 255 }, { 63, 81, 181, 255 }, { 156, 39, 176, 255 },
        { 121, 85, 72, 255 }, { 255, 205, 210, 255 }, { 178, 235, 242, 255 }, { 76, 175, 80, 255 },
        { 244, 67, 54, 255 } };
    const Color32 white { 255, 255, 255, 255 };
    Random random(2024);
    auto paint = [&]() { return random.Value() < 0.2f ? white : palette[random.Range(0, 12)]; };

    struct Seed {
        float x, y;
        Color32 fill;
    };
    std::vector<Seed> seeds;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            float x = (static_cast<float>(column) + random.Range(0.2f, 0.8f)) * kWidth / kColumns;
            float y = (static_cast<float>(row) + random.Range(0.2f, 0.8f)) * kHeight / kRows;
            seeds.push_back({ x, y, paint() });
        }
    }
    struct Circle {
        float x, y, radius;
        Color32 fill;
    };
    std::vector<Circle> circles;
    for (int i = 0; i < kCircles; ++i) {
        float radius = random.Range(30.0f, 110.0f);
        float x = random.Range(radius, kWidth - radius);
        float y = random.Range(radius, kHeight - radius);
        circles.push_back({ x, y, radius, paint() });
    }

    Texture texture(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            float px = static_cast<float>(x) + 0.5f;
            float py = static_cast<float>(y) + 0.5f;
            size_t nearest = 0, second = 0;
            float nearestSq = 1e30f, secondSq = 1e30f;
            for (size_t i = 0; i < seeds.size(); ++i) {
                float dx = px - seeds[i].x, dy = py - seeds[i].y;
                float sq = dx * dx + dy * dy;
                if (sq < nearestSq) {
                    second = nearest;
                    secondSq = nearestSq;
                    nearest = i;
                    nearestSq = sq;
                } else if (sq < secondSq) {
                    second = i;
                    secondSq = sq;
                }
            }
            // Distance to the cell edge, the bisector of the two nearest seeds.
            float between = std::hypot(seeds[nearest].x - seeds[second].x, seeds[nearest].y - seeds[second].y);
            float lineDistance = (secondSq - nearestSq) / (2 * between);
            Color32 fill = seeds[nearest].fill;
            for (const Circle& circle : circles) {
                float distance = std::hypot(px - circle.x, py - circle.y);
                lineDistance = std::min(lineDistance, std::fabs(distance - circle.radius));
                if (distance < circle.radius)
                    fill = circle.fill;
            }
            float ink = std::clamp(kHalfLine + 0.5f - lineDistance, 0.0f, 1.0f);
            auto shade = [ink](uint8_t channel) { return static_cast<uint8_t>(std::lround(channel * (1 - ink))); };
            texture.SetPixel(x, y, { shade(fill.r), shade(fill.g), shade(fill.b), 255 });
        }
    }
    return texture;
}

Texture MakeStarLayer()
{
    Texture texture(kWidth, kHeight);
    std::fill(texture.Pixels().begin(), texture.Pixels().end(), Color32(255, 255, 255, 0));
    Random random(77);
    for (int disc = 0; disc < 10; ++disc) {
        float radius = random.Range(12.0f, 40.0f);
        float cx = random.Range(radius, kWidth - radius);
        float cy = random.Range(radius, kHeight - radius);
        int top = std::min(kHeight - 1, static_cast<int>(cy + radius + 1));
        int right = std::min(kWidth - 1, static_cast<int>(cx + radius + 1));
        for (int y = std::max(0, static_cast<int>(cy - radius - 1)); y <= top; ++y) {
            for (int x = std::max(0, static_cast<int>(cx - radius - 1)); x <= right; ++x) {
                float distance = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
                auto alpha = static_cast<uint8_t>(std::lround(std::clamp(radius + 0.5f - distance, 0.0f, 1.0f) * 255));
                if (alpha > texture.GetPixel(x, y).a)
                    texture.SetPixel(x, y, { 255, 255, 255, alpha });
            }
        }
    }
    return texture;
}

struct Layers {
    Texture colour = MakeColourLayer();
    Texture star = MakeStarLayer();
};

const Layers& SharedLayers()
{
    static const Layers layers;
    return layers;
}

// ---- The reference: libpng with its defaults ----

// libpng's defaults are zlib level 6 with every filter tried per row, which
// is exactly what EncodePng does with those options (checked byte for byte).
std::vector<uint8_t> EncodeWithLibpngDefaults(const Texture& texture)
{
    auto bytes = EncodePng(texture, PngEncodeOptions {6, PngFilter::All});
    if (!bytes) {
        std::fprintf(stderr, "libpng failed to encode the reference picture\n");
        std::abort();
    }
    return *bytes;
}

struct Reference {
    double colourMs;
    size_t colourBytes;
    size_t starBytes;
};

double Milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Measured once per run, as the median of five encodes, so every ratio in
// one report shares the same denominator.
const Reference& SharedReference()
{
    static const Reference reference = [] {
        const Layers& layers = SharedLayers();
        std::vector<double> times;
        size_t colourBytes = 0;
        for (int i = 0; i < 5; ++i) {
            auto start = std::chrono::steady_clock::now();
            colourBytes = EncodeWithLibpngDefaults(layers.colour).size();
            times.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
        }
        std::sort(times.begin(), times.end());
        return Reference { times[2], colourBytes, EncodeWithLibpngDefaults(layers.star).size() };
    }();
    return reference;
}

// Times the loop on the wall clock, since the fast path spreads over threads.
template <typename Encode> void RunTimed(benchmark::State& state, Encode encode)
{
    const Reference& reference = SharedReference();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        encode();
    double elapsed = Milliseconds(std::chrono::steady_clock::now() - start);
    double perIteration = elapsed / static_cast<double>(state.iterations());
    state.counters["time_vs_libpng"] = perIteration / reference.colourMs;
}

size_t SizeOf(const std::optional<std::vector<uint8_t>>& bytes, benchmark::State& state)
{
    if (!bytes) {
        state.SkipWithError("encoding failed");
        return 0;
    }
    return bytes->size();
}

constexpr PngEncodeOptions kFast { .fast = true };

void BM_LibpngDefault(benchmark::State& state)
{
    const Texture& colour = SharedLayers().colour;
    size_t bytes = 0;
    RunTimed(state, [&] { bytes = EncodeWithLibpngDefaults(colour).size(); });
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["size_vs_libpng"] = static_cast<double>(bytes) / static_cast<double>(SharedReference().colourBytes);
}
BENCHMARK(BM_LibpngDefault)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibpngDefaultStarLayer(benchmark::State& state)
{
    const Texture& star = SharedLayers().star;
    size_t bytes = 0;
    RunTimed(state, [&] { bytes = EncodeWithLibpngDefaults(star).size(); });
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["size_vs_libpng"] = static_cast<double>(bytes) / static_cast<double>(SharedReference().starBytes);
}
BENCHMARK(BM_LibpngDefaultStarLayer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeColourLayer(benchmark::State& state)
{
    const Texture& colour = SharedLayers().colour;
    size_t bytes = 0;
    RunTimed(state, [&] { bytes = SizeOf(EncodePng(colour, kFast), state); });
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["size_vs_libpng"] = static_cast<double>(bytes) / static_cast<double>(SharedReference().colourBytes);
}
BENCHMARK(BM_EncodeColourLayer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeStarLayer(benchmark::State& state)
{
    const Texture& star = SharedLayers().star;
    size_t bytes = 0;
    RunTimed(state, [&] { bytes = SizeOf(EncodePng(star, kFast), state); });
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["size_vs_libpng"] = static_cast<double>(bytes) / static_cast<double>(SharedReference().starBytes);
}
BENCHMARK(BM_EncodeStarLayer)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both layers at once, as the save does, on `threads` threads (0 = one per
// hardware thread, at most kMaxPngThreads).
void EncodeBothLayers(benchmark::State& state, int threads)
{
    const Layers& layers = SharedLayers();
    const Texture* const textures[] = { &layers.colour, &layers.star };
    PngEncodeOptions options = kFast;
    options.threads = threads;
    size_t colourBytes = 0, starBytes = 0;
    RunTimed(state, [&] {
        auto results = EncodePngs(textures, options);
        colourBytes = SizeOf(results[0], state);
        starBytes = SizeOf(results[1], state);
    });
    const Reference& reference = SharedReference();
    state.counters["bytes"] = static_cast<double>(colourBytes + starBytes);
    state.counters["colour_size_vs_libpng"]
        = static_cast<double>(colourBytes) / static_cast<double>(reference.colourBytes);
    state.counters["star_size_vs_libpng"] = static_cast<double>(starBytes) / static_cast<double>(reference.starBytes);
}

void BM_EncodeBothLayers(benchmark::State& state) { EncodeBothLayers(state, 0); }
BENCHMARK(BM_EncodeBothLayers)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with fewer threads, for phones whose other cores are busy; the
// argument is the thread count.
void BM_EncodeBothLayersOnThreads(benchmark::State& state) { EncodeBothLayers(state, static_cast<int>(state.range(0))); }
BENCHMARK(BM_EncodeBothLayersOnThreads)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}

namespace {

// Leaving the colouring screen as the canvas does it: read the colour layer
// back from its render target, encode both layers, Base64, and store both
// in the preference store on disk with its flush.
void BM_Back(benchmark::State& state)
{
    const Layers& layers = SharedLayers();
    char folder[] = "/tmp/colour-meadow-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string path = std::string(folder) + "/prefs.sqlite3";
    {
        auto prefs = PreferenceStore::Open(path);
        Services().prefs = prefs.get();
        RenderTexture colourLayer(layers.colour.Width(), layers.colour.Height());
        Graphics::Blit(layers.colour, colourLayer);
        Texture drawing(layers.colour.Width(), layers.colour.Height());
        RunTimed(state, [&] {
            RenderTexture::active = &colourLayer;
            Graphics::ReadPixels(drawing, 0, 0, drawing.Width(), drawing.Height(), 0, 0);
            drawing.Apply();
            RenderTexture::active = nullptr;
            WritePictureToStore(12, drawing, layers.star);
        });
        auto stored = Base64Decode(prefs->GetString(ColourLayerKey(12)));
        auto storedStar = Base64Decode(prefs->GetString(StarLayerKey(12)));
        const Reference& reference = SharedReference();
        if (stored && storedStar) {
            state.counters["size_vs_libpng"] = static_cast<double>(stored->size()) / static_cast<double>(reference.colourBytes);
            state.counters["star_size_vs_libpng"] = static_cast<double>(storedStar->size()) / static_cast<double>(reference.starBytes);
        }
        Services().prefs = nullptr;
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Back)->Unit(benchmark::kMillisecond)->UseRealTime();

// The lower left w x h of a layer.
Texture Cropped(const Texture& from, int w, int h)
{
    Texture out(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            out.SetPixel(x, y, from.GetPixel(x, y));
    }
    return out;
}

// What the back button costs its frame: the read-back, a copy of the star
// layer and handing both to the encoder and the store's writer, both on
// threads of their own. Each write is let land before the next press,
// outside the timing. At the canvas the game has (435 x 1010) and at the
// 1080 x 1920 fixture.
void BM_BackOnFrame(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const Texture colour = Cropped(SharedLayers().colour, w, h);
    const Texture star = Cropped(SharedLayers().star, w, h);
    char folder[] = "/tmp/colour-meadow-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string path = std::string(folder) + "/prefs.sqlite3";
    {
        auto prefs = PreferenceStore::Open(path);
        Services().prefs = prefs.get();
        RenderTexture colourLayer(w, h);
        Graphics::Blit(colour, colourLayer);
        for (auto _ : state) {
            // As the canvas does: each back reads into a texture of its own,
            // which the encoder keeps.
            auto drawing = std::make_shared<Texture>(w, h);
            RenderTexture::active = &colourLayer;
            Graphics::ReadPixels(*drawing, 0, 0, w, h, 0, 0);
            drawing->Apply();
            RenderTexture::active = nullptr;
            WritePictureToStoreSoon(12, std::shared_ptr<const Texture>(std::move(drawing)), star);
            state.PauseTiming();
            while (!prefs->Flush())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            state.ResumeTiming();
        }
        if (prefs->GetString(ColourLayerKey(12)).empty())
            state.SkipWithError("the picture was not stored");
        Services().prefs = nullptr;
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_BackOnFrame)->Args({435, 1010})->Args({1080, 1920})->Unit(benchmark::kMillisecond)->UseRealTime();

}
