// The colouring screen's display quad, drawn every frame over the drawing
// area of a 1080 x 1920 phone: the colour layer and the star layer through
// the display shader, whole and zoomed in. A zoom is only another mapping of
// the same per-pixel work, so the zoomed frame should cost about the same.
#include "FillFixture.h"

#include "canvas/CanvasView.h"
#include "content/shaders/CanvasShaders.h"
#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/Mesh.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/ScreenQuad.h"
#include "platform/graphics/WorldRenderer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kScreenWidth = 1080;
constexpr int kScreenHeight = 1920;
// The drawing area as the colouring screen lays it out at this size: the
// strips and bars around it, the banner's room below, in screen pixels.
constexpr Rect kArea {160, 155, 760, 1567};
// The canvas is the area in interface units (1200 to the screen's height).
constexpr int kCanvasWidth = 475;
constexpr int kCanvasHeight = 979;

struct DisplayScene {
    Engine engine;
    Texture frame {kScreenWidth, kScreenHeight};
    Material* material = nullptr;
    std::shared_ptr<RenderTexture> colourLayer;

    DisplayScene()
    {
        Screen::Set(kScreenWidth, kScreenHeight, 480);
        GameObject& cam = engine.CreateObject("Main Camera");
        cam.transform().localPosition = {0, 0, -10};
        Camera& camera = cam.AddComponent<Camera>();
        camera.orthographic = true;
        camera.orthographicSize = 5;
        camera.isMainCamera = true;
        camera.backgroundColor = Color {1.0f, 0.97f, 0.90f, 1};

        // The generated line art with its background filled, and glitter
        // scattered over every part of the picture, so that zoomed in or out
        // the screen shows the same mix of plain and glittering pixels.
        auto colour = std::make_shared<RenderTexture>(kCanvasWidth, kCanvasHeight);
        Graphics::Blit(FillPicture(), *colour);
        for (int y = 0; y < kCanvasHeight; ++y) {
            for (int x = 0; x < kCanvasWidth; ++x) {
                if (colour->GetPixel(x, y).r > 200)
                    colour->SetPixel(x, y, Color32 {120, 200, 255, 255});
            }
        }
        auto stars = std::make_shared<RenderTexture>(kCanvasWidth, kCanvasHeight);
        for (int y = 0; y < kCanvasHeight; ++y) {
            for (int x = 0; x < kCanvasWidth; ++x)
                stars->SetPixel(x, y, Color32 {255, 255, 255, static_cast<uint8_t>((x / 8 + y / 8) % 5 == 0 ? 255 : 0)});
        }
        stars->Apply();

        GameObject& quad = engine.CreateObject("Painter");
        auto& filter = quad.AddComponent<MeshFilter>();
        filter.mesh = std::make_shared<Mesh>();
        MakeScreenQuad(*filter.mesh, camera);
        auto& renderer = quad.AddComponent<MeshRenderer>();
        renderer.material = std::make_shared<Material>(CanvasDisplayShader());
        renderer.material->SetTexture("_MainTex", colour);
        colourLayer = colour;
        renderer.material->SetTexture("_StarBackgroundTex", stars);
        material = renderer.material.get();
        quad.transform().localScale = {kArea.width / kScreenWidth, kArea.height / kScreenHeight, 1};
        Vector3 middle = camera.ScreenToWorldPoint({kArea.x + kArea.width / 2, kArea.y + kArea.height / 2, 0});
        quad.transform().SetPosition({middle.x, middle.y, 0});
    }

    void Show(const CanvasView& view) { material->SetVector(CanvasView::kMaterialProperty, view.MaterialValue()); }
};

DisplayScene& Scene()
{
    static DisplayScene* scene = [] {
        static DisplayScene built;
        // A zoom that did not reach the display pass would measure nothing.
        RenderCameras(built.frame);
        std::vector<Color32> whole = built.frame.GetPixels32();
        CanvasView zoomed;
        zoomed.ZoomAbout({0.5f, 0.5f}, 2);
        built.Show(zoomed);
        RenderCameras(built.frame);
        if (built.frame.GetPixels32() == whole) {
            std::fprintf(stderr, "The zoomed display shows the same frame as the whole picture; the benchmark is void\n");
            std::abort();
        }
        return &built;
    }();
    return *scene;
}

// Every frame as while the child paints: the colour layer has changed since
// the last frame, so the display scales all of it again.
void DrawFrames(benchmark::State& state, const CanvasView& view, bool layerChanges = true)
{
    DisplayScene& scene = Scene();
    scene.Show(view);
    for (auto _ : state) {
        if (layerChanges)
            scene.colourLayer->Apply();
        RenderCameras(scene.frame);
        benchmark::DoNotOptimize(scene.frame.Pixels().data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kArea.width * kArea.height));
}

void BM_CanvasFrame(benchmark::State& state) { DrawFrames(state, CanvasView {}); }
BENCHMARK(BM_CanvasFrame)->Unit(benchmark::kMillisecond);

// A frame while nothing is painted: the display reuses the rows it scaled
// and only works its glitter again.
void BM_CanvasFrameStill(benchmark::State& state) { DrawFrames(state, CanvasView {}, false); }
BENCHMARK(BM_CanvasFrameStill)->Unit(benchmark::kMillisecond);

// Zoomed about a point off the middle, as a child zooms onto a detail.
void BM_CanvasFrameZoomed(benchmark::State& state, float zoom)
{
    CanvasView view;
    view.ZoomAbout({0.4f, 0.6f}, zoom);
    DrawFrames(state, view);
}
BENCHMARK_CAPTURE(BM_CanvasFrameZoomed, 3x, 3.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CanvasFrameZoomed, 4x, 4.0f)->Unit(benchmark::kMillisecond);

}
