// Start-up with a gallery of stored colourings, and what one gallery tile
// costs to show. A stored colouring is a canvas-sized colour layer of the
// default window (435 x 1010); a catalogue picture is a 1024 x 1024 line-art
// file. Each thumbnail benchmark sits beside the whole decode the gallery
// used to make for the same tile.
#include "canvas/StoredPictures.h"
#include "content/scene/Assets.h"
#include "content/scene/SceneBuilder.h"
#include "doubles/AdsMemorySdk.h"
#include "doubles/MemoryLinkOpener.h"
#include "doubles/MemoryNotifications.h"
#include "doubles/MemoryPhotoGallery.h"
#include "doubles/MemoryReachability.h"
#include "platform/audio/AudioDevice.h"
#include "platform/codec/Base64.h"
#include "platform/codec/Png.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/graphics/Texture.h"
#include "platform/run/GameSession.h"
#include "platform/sdl/SdlFont.h"
#include "platform/services/ContentPaths.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kCanvasWidth = 435;
constexpr int kCanvasHeight = 1010;
// The picture of a tile at 540 x 960: 156 x 157 units at 0.8 pixels each.
constexpr int kTileWidth = 125;
constexpr int kTileHeight = 126;
constexpr int kStoredColourings = 40;

// A coloured canvas: flat paint in cells and rings, dark outlines between
// them, white around the picture.
Texture MakeColouring()
{
    const Color32 paints[] = {{233, 30, 99, 255}, {255, 235, 59, 255}, {0, 188, 212, 255}, {139, 195, 74, 255},
        {156, 39, 176, 255}, {255, 152, 0, 255}};
    Texture texture(kCanvasWidth, kCanvasHeight);
    const float top = (kCanvasHeight + kCanvasWidth) * 0.5f, bottom = (kCanvasHeight - kCanvasWidth) * 0.5f;
    for (int y = 0; y < kCanvasHeight; ++y) {
        for (int x = 0; x < kCanvasWidth; ++x) {
            float py = static_cast<float>(y);
            if (py < bottom || py >= top) {
                texture.SetPixel(x, y, {255, 255, 255, 255});
                continue;
            }
            float dx = static_cast<float>(x) - kCanvasWidth * 0.5f, dy = py - kCanvasHeight * 0.5f;
            float ring = std::sqrt(dx * dx + dy * dy) / 30.0f;
            int cell = (x / 60 + static_cast<int>(ring)) % 6;
            bool line = std::fabs(ring - std::round(ring)) < 0.1f || x % 60 < 3;
            texture.SetPixel(x, y, line ? Color32 {20, 20, 20, 255} : paints[cell]);
        }
    }
    return texture;
}

const std::string& StoredText()
{
    static const std::string text = [] {
        PngEncodeOptions options;
        options.fast = true;
        return Base64Encode(*EncodePng(MakeColouring(), options));
    }();
    return text;
}

StoredLayer StoredColouring()
{
    StoredLayer layer;
    layer.tag = ColourLayerKey(3);
    layer.text = StoredText();
    layer.canvas = CanvasSize {kCanvasWidth, kCanvasHeight};
    return layer;
}

std::string LineArtFile() { return ContentPaths::Resolve("pictures/03-cat.png"); }

// What the gallery did for a tile with a stored colouring: the whole layer.
void BM_StoredColouringWhole(benchmark::State& state)
{
    const StoredLayer layer = StoredColouring();
    for (auto _ : state) {
        std::unique_ptr<Texture> texture = DecodeStoredLayer(layer);
        if (!texture) {
            state.SkipWithError("the stored colouring did not decode");
            return;
        }
        benchmark::DoNotOptimize(texture->Pixels().data());
    }
    state.counters["KiB"] = kCanvasWidth * kCanvasHeight * 4 / 1024.0;
}
BENCHMARK(BM_StoredColouringWhole)->Unit(benchmark::kMillisecond);

// What it does now: the picture's square of the layer, at the tile's size.
void BM_StoredColouringThumbnail(benchmark::State& state)
{
    const StoredLayer layer = StoredColouring();
    int size = 0;
    for (auto _ : state) {
        std::unique_ptr<Texture> texture = DecodeStoredThumbnail(layer, 1, kTileWidth, kTileHeight);
        if (!texture) {
            state.SkipWithError("the thumbnail did not decode");
            return;
        }
        size = texture->Width() * texture->Height();
        benchmark::DoNotOptimize(texture->Pixels().data());
    }
    state.counters["KiB"] = size * 4 / 1024.0;
}
BENCHMARK(BM_StoredColouringThumbnail)->Unit(benchmark::kMillisecond);

// What the catalogue did for every picture at start-up.
void BM_LineArtWhole(benchmark::State& state)
{
    const std::string file = LineArtFile();
    for (auto _ : state) {
        std::unique_ptr<Texture> texture = LoadPngFile(file);
        if (!texture) {
            state.SkipWithError("no line art: build the content first");
            return;
        }
        benchmark::DoNotOptimize(texture->Pixels().data());
    }
    state.counters["KiB"] = 1024 * 1024 * 4 / 1024.0;
}
BENCHMARK(BM_LineArtWhole)->Unit(benchmark::kMillisecond);

// What a tile without a colouring decodes now.
void BM_LineArtThumbnail(benchmark::State& state)
{
    const std::string file = LineArtFile();
    PngScaledDecode scaled;
    scaled.maxWidth = kTileWidth;
    scaled.maxHeight = kTileHeight;
    int size = 0;
    for (auto _ : state) {
        std::unique_ptr<Texture> texture = LoadPngFileScaled(file, scaled);
        if (!texture) {
            state.SkipWithError("no line art: build the content first");
            return;
        }
        size = texture->Width() * texture->Height();
        benchmark::DoNotOptimize(texture->Pixels().data());
    }
    state.counters["KiB"] = size * 4 / 1024.0;
}
BENCHMARK(BM_LineArtThumbnail)->Unit(benchmark::kMillisecond);

// A stored layer that declares 16384 x 16384 pixels is refused from its
// header.
void BM_HugeLayerRefused(benchmark::State& state)
{
    std::vector<uint8_t> png = *EncodePng(Texture(8, 8));
    for (int i = 0; i < 4; ++i) {
        png[16 + static_cast<size_t>(i)] = static_cast<uint8_t>(kMaxPngDimension >> (24 - 8 * i));
        png[20 + static_cast<size_t>(i)] = static_cast<uint8_t>(kMaxPngDimension >> (24 - 8 * i));
    }
    StoredLayer layer = StoredColouring();
    layer.text = Base64Encode(png);
    Debug::SetEchoToStderr(false);
    Debug::ClearLines();
    if (DecodeStoredLayer(layer) || Debug::Lines().size() != 1 || Debug::Lines()[0].find("more than twice") == std::string::npos)
        state.SkipWithError("the huge layer was not refused for its size");
    for (auto _ : state) {
        Debug::ClearLines();
        std::unique_ptr<Texture> texture = DecodeStoredLayer(layer);
        benchmark::DoNotOptimize(texture);
    }
    Debug::SetEchoToStderr(true);
}
BENCHMARK(BM_HugeLayerRefused)->Unit(benchmark::kMicrosecond);

// From nothing to the first frame of the home screen, headless at 540 x 960,
// with 40 stored colourings: the scene is built (art, sounds, every screen,
// the gallery's tiles) and one frame runs. The art cache starts empty each
// time, as in a new process.
void BM_StartUpWithStoredColourings(benchmark::State& state)
{
    Debug::SetEchoToStderr(false);
    Screen::Set(540, 960, 160);
    auto prefs = PreferenceStore::OpenInMemory();
    for (int id = 0, stored = 0; stored < kStoredColourings; ++id) {
        if (id == 7)
            continue; // the promotion
        prefs->SetString(ColourLayerKey(id), StoredText());
        ++stored;
    }
    MemoryNotifications notifications;
    MemoryLinkOpener links;
    MemoryReachability reachability(false);
    MemoryPhotoGallery photos;
    Services() = PlatformServices {prefs.get(), &notifications, &links, &reachability, &photos};
    AdsMemorySdk ads;
    AdsSdk::SetCurrent(&ads);
    std::unique_ptr<SdlFont> font = SdlFont::Open();
    FontRasterizer::SetCurrent(font.get());
    for (auto _ : state) {
        auto session = std::make_unique<GameSession>(540, 960, 1.0 / 60.0, AudioBackend::Silent, BuildScene);
        session->RunFrame();
        state.PauseTiming();
        session.reset();
        Assets::Clear();
        Debug::ClearLines();
        state.ResumeTiming();
    }
    FontRasterizer::SetCurrent(nullptr);
    AdsSdk::SetCurrent(nullptr);
    Services() = PlatformServices {};
    Debug::SetEchoToStderr(true);
}
BENCHMARK(BM_StartUpWithStoredColourings)->Unit(benchmark::kMillisecond)->Iterations(5);

}
