// The colouring canvas on a phone-sized picture: the area lock of a press,
// a whole bucket press, one brush segment. The fill benchmarks use the same
// generated line art as the OpenCV reference in FillBench.cpp.
#include "FillFixture.h"
#include "ScreenSession.h"

#include "canvas/Painter.h"
#include "content/shaders/CanvasShaders.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/RenderTexture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// One painter with the picture loaded as it would be after opening it.
Painter& CanvasPainter()
{
    static Engine engine;
    static Painter* painter = [] {
        const Texture& picture = FillPicture();
        Painter& p = engine.CreateObject("Painter").AddComponent<Painter>();
        int w = picture.Width(), h = picture.Height();
        p.OriginalTexture = std::make_shared<Texture>(picture);
        p.FinalRendererTexture = std::make_shared<RenderTexture>(w, h);
        p.StarRendererTexture = std::make_shared<RenderTexture>(w, h);
        Graphics::Blit(picture, *p.FinalRendererTexture);
        p.Mat = std::make_shared<Material>(BrushShader());
        p.Mat->SetFloat("_isBrush", 1);
        p.StarTexture = std::make_shared<Texture>(w, h);
        p.DefaultStarPixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), Color32 {255, 255, 255, 0});
        p.StarTexture->SetPixels32(p.DefaultStarPixels);
        p.StarTexutrePixels = p.DefaultStarPixels;
        p.LoadOutline(picture.GetPixels32(), w, h);
        p.CreateAreaLock(FillSeed().X, FillSeed().Y);
        if (p.LockPixelState != FillReferenceMask()) {
            std::fprintf(stderr, "The canvas's area lock differs from the reference fill; the benchmark is void\n");
            std::abort();
        }
        return &p;
    }();
    return *painter;
}

Vector2 SeedCentre() { return {static_cast<float>(FillSeed().X) + 0.5f, static_cast<float>(FillSeed().Y) + 0.5f}; }

void BM_CreateAreaLock(benchmark::State& state)
{
    Painter& painter = CanvasPainter();
    for (auto _ : state) {
        painter.CreateAreaLock(FillSeed().X, FillSeed().Y);
        benchmark::DoNotOptimize(painter.LockPixelState.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(painter.LockPixelState.size()));
}
BENCHMARK(BM_CreateAreaLock)->Unit(benchmark::kMillisecond);

// Once per opened picture: the fillable test and the fillable runs of every
// row, which each press's area lock then walks.
void BM_LoadOutline(benchmark::State& state)
{
    Painter& painter = CanvasPainter();
    const Texture& picture = FillPicture();
    for (auto _ : state)
        painter.LoadOutline(picture.GetPixels32(), picture.Width(), picture.Height());
}
BENCHMARK(BM_LoadOutline)->Unit(benchmark::kMillisecond);

// A whole press with the bucket on the background: area lock, undo
// snapshot, and the fill drawn with the brush shader.
void BucketPresses(benchmark::State& state, Painter& painter, Vector2 seed)
{
    painter.mode = Mode::FloodFill;
    bool red = false;
    for (auto _ : state) {
        painter.PaintColor = (red = !red) ? Color {1, 0, 0, 1} : Color {0, 0.4f, 1, 1};
        painter.CreateAreaLock(static_cast<int>(seed.x), static_cast<int>(seed.y));
        painter.SaveHistory();
        painter.PaintLine(seed, seed, static_cast<float>(painter.texWidth * painter.texHeight));
    }
}

void BM_BucketPress(benchmark::State& state) { BucketPresses(state, CanvasPainter(), SeedCentre()); }
BENCHMARK(BM_BucketPress)->Unit(benchmark::kMillisecond);

// The canvas the game really has: its drawing area in interface units, 435
// x 1010 at the default 540 x 960 window and about the same on a 1080 x 1920
// phone (the interface is laid out on a fixed height; only the banner's room
// changes with the screen's density). The same kind of line art, scaled:
// 70 regions and 3-pixel lines on that smaller canvas.
void BM_BucketPressRealCanvas(benchmark::State& state)
{
    static Engine engine;
    static Painter* painter = nullptr;
    static Vector2 seed;
    if (!painter) {
        LineArtOptions options;
        options.width = static_cast<int>(state.range(0));
        options.height = static_cast<int>(state.range(1));
        static const Texture picture = MakeLineArt(options);
        Painter& p = engine.CreateObject("Painter").AddComponent<Painter>();
        const int w = picture.Width(), h = picture.Height();
        p.OriginalTexture = std::make_shared<Texture>(picture);
        p.FinalRendererTexture = std::make_shared<RenderTexture>(w, h);
        p.StarRendererTexture = std::make_shared<RenderTexture>(w, h);
        Graphics::Blit(picture, *p.FinalRendererTexture);
        p.Mat = std::make_shared<Material>(BrushShader());
        p.Mat->SetFloat("_isBrush", 1);
        p.StarTexture = std::make_shared<Texture>(w, h);
        p.DefaultStarPixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), Color32 {255, 255, 255, 0});
        p.StarTexture->SetPixels32(p.DefaultStarPixels);
        p.StarTexutrePixels = p.DefaultStarPixels;
        p.LoadOutline(picture.GetPixels32(), w, h);
        // The corner is background; the press is on the background too.
        seed = {1.5f, 1.5f};
        painter = &p;
    }
    BucketPresses(state, *painter, seed);
}
BENCHMARK(BM_BucketPressRealCanvas)->Args({435, 1010})->Unit(benchmark::kMillisecond);

// One frame of a brush stroke: a 16-pixel segment of radius 24 and the
// star-layer disc at its end.
void BM_BrushSegment(benchmark::State& state)
{
    Painter& painter = CanvasPainter();
    painter.mode = Mode::Brush;
    painter.PaintColor = Color {0.2f, 0.8f, 0.3f, 1};
    painter.CreateAreaLock(FillSeed().X, FillSeed().Y);
    Vector2 from = SeedCentre();
    Vector2 to = from + Vector2 {16, 0};
    for (auto _ : state) {
        painter.PaintLine(from, to, 24);
        painter.Circle(static_cast<int>(to.x), static_cast<int>(to.y), 24);
    }
}
BENCHMARK(BM_BrushSegment)->Unit(benchmark::kMicrosecond);

// The whole colouring screen at 1080 x 1920, as the game runs it (input,
// the painting, the display of both layers, the interface), frame by frame
// while a child paints with each tool, and at rest with twinkling glitter
// poured over the picture. The picture is the first of the gallery, opened
// through the gallery as a child opens it.
constexpr int kPhoneWidth = 1080;
constexpr int kPhoneHeight = 1920;
// The drawing area at that size, window pixels from the top-left, a little
// inside its edges.
constexpr float kAreaLeft = 210, kAreaRight = 860, kAreaTop = 220, kAreaBottom = 1840;
// A stroke: a tap on a swatch (a new colour, or glitter or pattern), the
// press, kStrokeMoves moves of one frame each, the release, a frame's rest.
constexpr int kStrokeMoves = 58;
constexpr int kCycle = 2 + 1 + kStrokeMoves + 1 + 1;
// Swatches of the colour strip on the right, window pixels.
constexpr float kSwatchX = 980;
constexpr float kSwatchY[] = {330, 500, 680, 850, 1030, 1200, 1380};

std::unique_ptr<ScreenSession> ColouringScreen(const char* tool, bool glitterPoured)
{
    auto session = std::make_unique<ScreenSession>(kPhoneWidth, kPhoneHeight);
    if (!session->OpenScreen("GameManager._DrawButton") || !session->TapObject("Image 0"))
        return nullptr;
    session->RunFrames(180);
    session->Settle(20);
    session->RunFrames(30);
    if (glitterPoured) {
        // Twinkling glitter poured over the background with the bucket.
        if (!session->TapObject("AnimGlitterButton") || !session->TapObject("BucketButton"))
            return nullptr;
        session->Tap({kAreaLeft + 20, kAreaTop + 120});
        session->RunFrames(60);
    }
    if (tool && !session->TapObject(tool))
        return nullptr;
    session->RunFrames(30);
    return session;
}

// Strokes from one random point of the drawing area to another, a new
// swatch before each.
void PaintFrames(benchmark::State& state, ScreenSession& session)
{
    Random random(2024);
    Vector2 from {}, to {};
    session.MeasureFrames(state, [&](int frame) {
        const int step = frame % kCycle;
        const Vector2 swatch {kSwatchX, kSwatchY[(frame / kCycle) % std::size(kSwatchY)]};
        if (step == 0) {
            session.QueueDown(swatch);
        } else if (step == 1) {
            session.QueueUp(swatch);
            from = {random.Range(kAreaLeft, kAreaRight), random.Range(kAreaTop, kAreaBottom)};
            to = {random.Range(kAreaLeft, kAreaRight), random.Range(kAreaTop, kAreaBottom)};
        } else if (step == 2) {
            session.QueueDown(from);
        } else if (step < 3 + kStrokeMoves) {
            const float t = static_cast<float>(step - 2) / kStrokeMoves;
            session.QueueMove(from + (to - from) * t);
        } else if (step == 3 + kStrokeMoves) {
            session.QueueUp(to);
        }
    });
}

void BM_ColouringFrame(benchmark::State& state, const char* tool, bool glitterPoured)
{
    // A session of its own, let go before the program's exit: with a
    // picture open, ending the session keeps it in the store.
    std::unique_ptr<ScreenSession> session = ColouringScreen(tool, glitterPoured);
    if (!session) {
        state.SkipWithError("the colouring screen or its tool could not be opened through the gallery");
        return;
    }
    PaintFrames(state, *session);
}
BENCHMARK_CAPTURE(BM_ColouringFrame, bucket, "BucketButton", false)->Iterations(600)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ColouringFrame, brush, "BrushButton", false)->Iterations(600)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ColouringFrame, pen, "PenButton", false)->Iterations(600)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ColouringFrame, glitter, "GlitterButton", false)->Iterations(600)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ColouringFrame, animglitter, "AnimGlitterButton", false)->Iterations(600)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ColouringFrame, pattern, "PatternButton", false)->Iterations(600)->UseManualTime()->Unit(benchmark::kMillisecond);
// The brush over a picture that twinkles all over.
BENCHMARK_CAPTURE(BM_ColouringFrame, brush_over_glitter, "BrushButton", true)->Iterations(600)->UseManualTime()->Unit(benchmark::kMillisecond);

// At rest, twinkling glitter over the picture's background: nothing is
// painted, but the glitter changes every frame.
void BM_ColouringFrameGlitterAtRest(benchmark::State& state)
{
    std::unique_ptr<ScreenSession> session = ColouringScreen(nullptr, true);
    if (!session) {
        state.SkipWithError("the colouring screen could not be opened through the gallery");
        return;
    }
    session->MeasureFrames(state);
}
BENCHMARK(BM_ColouringFrameGlitterAtRest)->Iterations(600)->UseManualTime()->Unit(benchmark::kMillisecond);

}
