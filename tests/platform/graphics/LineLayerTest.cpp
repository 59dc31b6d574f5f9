#include "platform/graphics/LineLayer.h"

#include "content/shaders/LineShaders.h"
#include "platform/core/Engine.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/WorldRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kSize = 48;
// The layer is seen by one camera, fresh copies of its lines by another;
// the held lines themselves by neither.
constexpr int kLayerLayer = 1;
constexpr int kCopyLayer = 2;
constexpr int kHeldLayer = 3;

int64_t g_shaded = 0;

// Adds the line's colour, like the glow's lines, and counts what it shades.
void CountingAddPass(const SpanInput& input, Color32* row)
{
    g_shaded += input.count;
    LineAdditiveShader()->passes[0](input, row);
}

std::vector<Vector3> Wave(int points, float x0, float y0, float step, float sway)
{
    std::vector<Vector3> out;
    for (int i = 0; i < points; ++i) {
        const float t = static_cast<float>(i);
        out.push_back({x0 + sway * std::sin(t * 0.7f), y0 + step * t, 0});
    }
    return out;
}

// Every held line drawn by the layer (one camera) against a fresh copy of
// each drawing itself (another camera), on the same opaque background.
class LineLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (Camera* c : {&layerCamera, &copyCamera}) {
            // One world unit per pixel, the world origin at the bottom-left.
            c->orthographicSize = kSize / 2.0f;
            c->transform().localPosition = {kSize / 2.0f, kSize / 2.0f, -10};
            c->backgroundColor = {0.1f, 0.12f, 0.2f, 1};
        }
        layerCamera.targetTexture = &layered;
        layerCamera.cullingMask = 1 << kLayerLayer;
        copyCamera.targetTexture = &copies;
        copyCamera.cullingMask = 1 << kCopyLayer;
        layerObject.layer = kLayerLayer;
        material->SetFloat("_Softness", 0.6f);
        engine.Start();
    }

    LineRenderer& MakeLine(std::vector<Vector3> positions, float width, Gradient colours,
        LineRenderer::Redraw redraw = LineRenderer::Redraw::Whole)
    {
        GameObject& object = engine.CreateObject("Line");
        object.layer = kHeldLayer;
        LineRenderer& line = object.AddComponent<LineRenderer>();
        line.material = material;
        line.redraw = redraw;
        line.startWidth = line.endWidth = width;
        line.SetColorGradient(std::move(colours));
        SetPositions(line, positions);
        layer.Add(line);
        return line;
    }
    static void SetPositions(LineRenderer& line, const std::vector<Vector3>& positions)
    {
        line.SetPositionCount(static_cast<int>(positions.size()));
        line.SetPositions(positions);
    }
    static std::vector<Vector3> PositionsOf(const LineRenderer& line)
    {
        return {line.positions().begin(), line.positions().end()};
    }

    // The layer's picture; counts the pixels it shaded on the way.
    int64_t DrawLayered()
    {
        copyCamera.SetEnabled(false);
        layerCamera.SetEnabled(true);
        g_shaded = 0;
        RenderCameras(framebuffer);
        return g_shaded;
    }
    // Fresh copies of the lines that draw (held or not), each drawing itself.
    void DrawCopies()
    {
        std::vector<GameObject*> made;
        for (LineRenderer* line : engine.SceneRoot().GetComponentsInChildren<LineRenderer>()) {
            if (line->gameObject().layer == kCopyLayer || !line->enabled())
                continue;
            GameObject& object = engine.CreateObject("Copy");
            object.layer = kCopyLayer;
            LineRenderer& copy = object.AddComponent<LineRenderer>();
            copy.material = line->material;
            copy.redraw = line->redraw;
            copy.startWidth = line->startWidth;
            copy.endWidth = line->endWidth;
            copy.SetColorGradient(line->colorGradient());
            SetPositions(copy, PositionsOf(*line));
            made.push_back(&object);
        }
        layerCamera.SetEnabled(false);
        copyCamera.SetEnabled(true);
        RenderCameras(framebuffer);
        for (GameObject* object : made) {
            object->SetActive(false);
            engine.Destroy(*object);
        }
    }
    void ExpectSamePicture()
    {
        DrawLayered();
        DrawCopies();
        ASSERT_EQ(layered.Width(), copies.Width());
        int differing = 0;
        for (size_t i = 0; i < layered.Pixels().size(); ++i)
            differing += layered.Pixels()[i] == copies.Pixels()[i] ? 0 : 1;
        EXPECT_EQ(differing, 0) << "pixels the layer shows differently from its lines drawing themselves";
    }
    // Lets removals happen, as at the end of a frame.
    void EndFrame() { engine.RunFrame(); }

    Engine engine;
    RenderTexture layered {kSize, kSize};
    RenderTexture copies {kSize, kSize};
    Texture framebuffer {4, 4};
    Camera& layerCamera = engine.CreateObject("LayerCamera").AddComponent<Camera>();
    Camera& copyCamera = engine.CreateObject("CopyCamera").AddComponent<Camera>();
    GameObject& layerObject = engine.CreateObject("Layer");
    LineLayer& layer = layerObject.AddComponent<LineLayer>();
    std::shared_ptr<Material> material = std::make_shared<Material>(std::make_shared<Shader>(Shader {"counting add", {CountingAddPass}}));
    const Gradient rainbow {{{{1, 0.1f, 0.2f, 1}, 0}, {{1, 0.9f, 0.1f, 1}, 0.4f}, {{0.1f, 0.6f, 1, 1}, 1}}, {{1, 0}, {1, 1}}};
    const Gradient orange = Gradient::Blend({1, 0.55f, 0, 1}, {1, 0.55f, 0, 1});
};

// Step by step, each followed by a comparison of the whole picture.
TEST_F(LineLayerTest, TheLayerShowsToTheByteWhatItsLinesShowDrawingThemselves)
{
    LineRenderer& gradient = MakeLine({{4, 6, 0}, {40, 20, 0}, {12, 40, 0}}, 7, rainbow);
    LineRenderer& fuse = MakeLine(Wave(30, 24, 2, 1.5f, 6), 5, orange, LineRenderer::Redraw::AtTheEnds);
    LineRenderer& crossing = MakeLine({{2, 30, 0}, {46, 26, 0}}, 9, Gradient::Blend({1, 1, 1, 1}, {0.2f, 1, 0.4f, 1}));
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"three lines, crossing", [] {}},
        {"unchanged, a second frame", [] {}},
        {"the fuse loses two points from its front", [&] {
             auto p = PositionsOf(fuse);
             SetPositions(fuse, {p.begin() + 2, p.end()});
         }},
        {"and one more", [&] {
             auto p = PositionsOf(fuse);
             SetPositions(fuse, {p.begin() + 1, p.end()});
         }},
        {"the fuse gains points at its end, reaching rows far from it", [&] {
             auto p = PositionsOf(fuse);
             for (Vector3 q : {Vector3 {36, 44, 0}, Vector3 {44, 30, 0}, Vector3 {44, 10, 0}})
                 p.push_back(q);
             SetPositions(fuse, p);
         }},
        {"the gradient line moves a point", [&] { gradient.SetPosition(1, {38, 28, 0}); }},
        {"the crossing line is switched off", [&] { crossing.SetEnabled(false); }},
        {"and on again", [&] { crossing.SetEnabled(true); }},
        {"a new line joins", [&] { MakeLine({{6, 44, 0}, {44, 4, 0}}, 4, orange); }},
        {"the gradient line is removed (an undo)", [&] {
             engine.Destroy(gradient.gameObject());
             EndFrame();
         }},
        {"the target changes size", [&] {
             for (RenderTexture* t : {&layered, &copies})
                 t->Recreate(kSize + 16, kSize - 8);
         }},
        {"the fuse burns down to a dot", [&] {
             auto p = PositionsOf(fuse);
             SetPositions(fuse, {p.back()});
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        ExpectSamePicture();
    }
}

TEST_F(LineLayerTest, LinesAreShadedOnceAndThenOnlyWhereTheyChange)
{
    LineRenderer& fuse = MakeLine(Wave(40, 24, 1, 1.1f, 8), 5, orange, LineRenderer::Redraw::AtTheEnds);
    const int64_t whole = DrawLayered();
    ASSERT_GT(whole, 400);
    EXPECT_EQ(DrawLayered(), 0) << "nothing changed, nothing shaded";

    auto p = PositionsOf(fuse);
    SetPositions(fuse, {p.begin() + 2, p.end()});
    const int64_t cut = DrawLayered();
    EXPECT_GT(cut, 0);
    EXPECT_LT(cut, whole / 3) << "only the rows near the front it lost: its light out, the new front's in";

    // A line of many colours changes all along when it loses its front.
    LineRenderer& gradient = MakeLine(Wave(40, 10, 1, 1.1f, 4), 5, rainbow, LineRenderer::Redraw::AtTheEnds);
    const int64_t gradientWhole = DrawLayered();
    auto q = PositionsOf(gradient);
    SetPositions(gradient, {q.begin() + 2, q.end()});
    EXPECT_GT(DrawLayered(), gradientWhole);
}

TEST_F(LineLayerTest, ALineLetGoOrALayerSwitchedOffDrawsItselfAgain)
{
    LineRenderer& a = MakeLine({{4, 24, 0}, {44, 24, 0}}, 8, orange);
    LineRenderer& b = MakeLine({{24, 4, 0}, {24, 44, 0}}, 8, rainbow);
    DrawLayered();
    layer.Remove(a);
    EXPECT_FALSE(layer.Holds(a));
    a.gameObject().layer = kLayerLayer;
    ExpectSamePicture();

    layer.SetEnabled(false);
    EXPECT_FALSE(layer.Holds(b));
    b.gameObject().layer = kLayerLayer;
    ExpectSamePicture();
}

// Hundreds of bright dots on one spot pass what 16 bits hold; taking most
// of them out again, while the other lines stay, must leave exactly the rest.
TEST_F(LineLayerTest, TakingLinesOutStaysExactWhereTheirLightOverflowed)
{
    std::vector<LineRenderer*> dots;
    // Each lights the one pixel it is centred on, fully.
    for (int i = 0; i < 300; ++i)
        dots.push_back(&MakeLine({{8.5f, 8.5f, 0}}, 1, Gradient::Blend(Color::White(), Color::White())));
    // Far more light than the dots that go, so that their light is taken
    // out rather than the layer started afresh.
    for (float y : {20.0f, 32.0f, 44.0f})
        MakeLine({{2, y, 0}, {46, y, 0}}, 11, rainbow);
    ExpectSamePicture();
    for (size_t i = 1; i < dots.size(); ++i)
        engine.Destroy(dots[i]->gameObject());
    EndFrame();
    ExpectSamePicture();
    EXPECT_GT(layered.GetPixel(8, 8).r, 200) << "one dot's light is left";
    EXPECT_EQ(layer.LineCount(), 4);
}

}

namespace {

// Lines big enough that the layer shades each one's light in bands of rows
// side by side on the worker pool.
TEST_F(LineLayerTest, BigLinesShadedInBandsShowWhatTheyShowDrawingThemselves)
{
    constexpr int kBig = 420;
    for (RenderTexture* t : {&layered, &copies})
        t->Recreate(kBig, kBig);
    for (Camera* c : {&layerCamera, &copyCamera}) {
        c->orthographicSize = kBig / 2.0f;
        c->transform().localPosition = {kBig / 2.0f, kBig / 2.0f, -10};
    }
    LineRenderer& fuse = MakeLine(Wave(90, 200, 6, 4.5f, 150), 26, orange, LineRenderer::Redraw::AtTheEnds);
    LineRenderer& rainbowLine = MakeLine(Wave(40, 80, 10, 10, 60), 31, rainbow);
    LineRenderer& crossing = MakeLine({{10, 300, 0}, {410, 120, 0}, {30, 20, 0}}, 44, Gradient::Blend({1, 1, 1, 1}, {0.2f, 1, 0.4f, 1}));
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"three big lines, crossing", [] {}},
        {"the fuse burns from its front", [&] {
             auto p = PositionsOf(fuse);
             SetPositions(fuse, {p.begin() + 2, p.end()});
         }},
        {"the rainbow line changes whole", [&] { rainbowLine.SetPosition(3, {300, 90, 0}); }},
        {"the crossing line goes, its light taken out", [&] {
             engine.Destroy(crossing.gameObject());
             EndFrame();
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        ExpectSamePicture();
    }
}

}
