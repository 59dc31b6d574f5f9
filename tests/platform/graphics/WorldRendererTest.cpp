/*
 * Renders quads through a camera with small span passes and reads pixels back, to pin down texture
 * coordinates, coverage, draw order, layers and the choice of target. The fixture maps one world
 * unit to one target pixel, so a test's rectangle serves as both. A test adds quads, starts the
 * engine, calls RenderCameras and compares pixels; two of the passes also count their calls in a
 * global that SetUp resets.
 */
#include "platform/graphics/WorldRenderer.h"

#include "platform/core/Engine.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/Raster.h"
#include "platform/graphics/RenderTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 30;

int g_spanCount = 0;

// Writes the texture coordinate at each pixel centre as red and green.
void UvPass(const SpanInput& input, Color32* row)
{
    ++g_spanCount;
    for (int i = 0; i < input.count; ++i) {
        // uv0 belongs to the span's first pixel and uvStep to one pixel's move right. On a quad 40
        // wide, pixel 0 has u = 0.5 / 40 = 0.0125, written as red 3.
        Vector2 uv = input.uv0 + input.uvStep * static_cast<float>(i);
        row[i] = Color32(static_cast<uint8_t>(std::lround(Mathf::Clamp01(uv.x) * 255)),
            static_cast<uint8_t>(std::lround(Mathf::Clamp01(uv.y) * 255)), 0, 255);
    }
}

// Adds one to blue for every time a pixel is shaded, to catch gaps and overlaps.
void CountPass(const SpanInput& input, Color32* row)
{
    ++g_spanCount;
    // Adding instead of storing makes a pixel shaded twice read 2 and a missed one 0. This needs a
    // background whose blue is 0, which SetUp's black gives.
    for (int i = 0; i < input.count; ++i)
        row[i].b = static_cast<uint8_t>(row[i].b + 1);
}

void SolidPass(const SpanInput& input, Color32* row)
{
    Color32 c(input.material.GetColor("_Color"));
    for (int i = 0; i < input.count; ++i)
        row[i] = c;
}

class WorldRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global outlives the fixture, so counts from an earlier test would carry over.
        g_spanCount = 0;
        // One world unit per pixel, the world origin at the target's bottom-left.
        camera.orthographicSize = kHeight / 2.0f;
        // orthographicSize is half the visible height: 15 units either way from y = 15 shows
        // 0..30, and the 40 by 30 target makes that 0..40 across. Seen from z = -10, a smaller z
        // is nearer.
        camera.transform().localPosition = {kWidth / 2.0f, kHeight / 2.0f, -10};
        camera.targetTexture = &target;
        camera.backgroundColor = Color::Black();
    }

    // A quad over world (or, here, target pixel) rectangle `r` at height z,
    // drawn by `pass`, uv 0..1 from its bottom-left.
    MeshRenderer& Quad(const char* name, Rect r, float z, SpanFunction pass, Color color = Color::White())
    {
        auto mesh = std::make_shared<Mesh>();
        mesh->vertices = {{r.x, r.y, 0}, {r.xMax(), r.y, 0}, {r.xMax(), r.yMax(), 0}, {r.x, r.yMax(), 0}};
        mesh->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // The two triangles share the diagonal from bottom-left to top-right, the seam where a
        // coverage error would show as a gap or a double hit.
        mesh->triangles = {0, 1, 2, 0, 2, 3};
        GameObject& object = engine.CreateObject(name);
        object.transform().localPosition = {0, 0, z};
        object.AddComponent<MeshFilter>().mesh = mesh;
        auto& renderer = object.AddComponent<MeshRenderer>();
        // A new material and shader for each quad, so that setting one quad's colour leaves the
        // others alone.
        renderer.material = std::make_shared<Material>(std::make_shared<Shader>(Shader {name, {pass}}));
        renderer.material->SetColor("_Color", color);
        return renderer;
    }

    Engine engine;
    RenderTexture target {kWidth, kHeight};
    Texture framebuffer {8, 8};
    // Declared after engine because its initialiser creates the object there; members are
    // initialised in order of declaration.
    Camera& camera = engine.CreateObject("Camera").AddComponent<Camera>();
};

TEST_F(WorldRendererTest, QuadShowsItsTextureCoordinatesAtPixelCentres)
{
    Quad("Quad", {0, 0, kWidth, kHeight}, 0, &UvPass);
    engine.Start();
    RenderCameras(framebuffer);

    const struct {
        int x, y;
    } pixels[] = {{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}, {20, 15}, {7, 22}, {33, 4}};
    for (auto p : pixels) {
        SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
        Color32 c = target.GetPixel(p.x, p.y);
        // At x = 7 the centre gives 7.5 / 40 * 255 = 47.8; the tolerance of 1 allows for rounding
        // to a byte.
        EXPECT_NEAR(c.r, (p.x + 0.5f) / kWidth * 255, 1.0f);
        EXPECT_NEAR(c.g, (p.y + 0.5f) / kHeight * 255, 1.0f);
    }
    EXPECT_EQ(g_spanCount, kHeight) << "the two halves of each row are one span";
}

TEST_F(WorldRendererTest, TrianglesCoverPixelCentresOnceByTheTopLeftRule)
{
    // covered is half-open: x0 and y0 are in, x1 and y1 out. In the second case the bottom edge at
    // 5.5 leaves out row 5 while the top edge at 15.5 keeps row 15, hence rows 6 to 15.
    const struct {
        const char* name;
        Rect rect;
        IntRect covered;
    } cases[] = {
        {"on whole pixels", {10, 5, 20, 20}, {10, 5, 30, 25}},
        // Centres on the left and top edges are in, on the right and bottom edges out.
        {"on pixel centres", {10.5f, 5.5f, 10, 10}, {10, 6, 20, 16}},
        {"past the target's edges", {-7.3f, 20.2f, 60, 30}, {0, 20, kWidth, kHeight}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeshRenderer& quad = Quad(c.name, c.rect, 0, &CountPass);
        engine.Start();
        g_spanCount = 0;
        RenderCameras(framebuffer);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                bool inside = x >= c.covered.x0 && x < c.covered.x1 && y >= c.covered.y0 && y < c.covered.y1;
                ASSERT_EQ(target.GetPixel(x, y).b, inside ? 1 : 0) << "pixel " << x << "," << y;
            }
        }
        // One span per covered row, even where a row crosses both triangles: 25 - 5 = 20 in the
        // first case.
        EXPECT_EQ(g_spanCount, c.covered.y1 - c.covered.y0);
        // Quads stay in the engine between cases; one left active would add to the next case's
        // blue values and spans.
        quad.gameObject().SetActive(false);
    }
}

TEST_F(WorldRendererTest, SortingOrderDecidesFirstThenFarBeforeNear)
{
    const Color red {1, 0, 0, 1}, green {0, 1, 0, 1};
    const struct {
        const char* name;
        int redOrder;
        float redZ;
        int greenOrder;
        float greenZ;
        Color top;
    } cases[] = {
        {"higher order on top though farther", 1, 5, 0, 1, red},
        {"higher order on top, other way round", 0, 1, 2, 5, green},
        {"same order, nearer on top", 0, 5, 0, 1, green},
        {"same order, nearer on top, other way round", 0, 1, 0, 5, red},
        {"all equal, later in the scene on top", 0, 2, 0, 2, green},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Red is created before Green, which is what settles the case where order and depth are
        // equal.
        MeshRenderer& r = Quad("Red", {0, 0, 20, 20}, c.redZ, &SolidPass, red);
        MeshRenderer& g = Quad("Green", {10, 10, 20, 20}, c.greenZ, &SolidPass, green);
        r.sortingOrder = c.redOrder;
        g.sortingOrder = c.greenOrder;
        engine.Start();
        RenderCameras(framebuffer);
        // (15, 15) lies in both quads, (5, 5) in the red one alone and (25, 25) in the green one
        // alone.
        EXPECT_EQ(target.GetPixel(15, 15), Color32(c.top));
        EXPECT_EQ(target.GetPixel(5, 5), Color32(red));
        EXPECT_EQ(target.GetPixel(25, 25), Color32(green));
        r.gameObject().SetActive(false);
        g.gameObject().SetActive(false);
    }
}

TEST_F(WorldRendererTest, CameraClearsItsTargetAndDrawsOnlyItsLayers)
{
    MeshRenderer& shown = Quad("Shown", {0, 0, 10, 10}, 0, &SolidPass, {0, 0, 1, 1});
    MeshRenderer& hidden = Quad("Hidden", {20, 0, 10, 10}, 0, &SolidPass, {0, 0, 1, 1});
    shown.gameObject().layer = 3;
    hidden.gameObject().layer = 4;
    // layer is a bit index and cullingMask a set of bits, so 1 << 3 admits layer 3 and leaves out
    // layer 4.
    camera.cullingMask = 1 << 3;
    camera.backgroundColor = {1, 1, 0, 1};
    // Old content that must vanish: (35, 25) lies under neither quad, so the clear alone can turn
    // it yellow.
    ClearTexture(target, {9, 9, 9, 9});
    engine.Start();

    RenderCameras(framebuffer);

    EXPECT_EQ(target.GetPixel(5, 5), Color32(0, 0, 255, 255));
    EXPECT_EQ(target.GetPixel(25, 5), Color32(255, 255, 0, 255));
    EXPECT_EQ(target.GetPixel(35, 25), Color32(255, 255, 0, 255));
}

TEST_F(WorldRendererTest, CameraWithoutTargetDrawsIntoTheFramebuffer)
{
    camera.targetTexture = nullptr;
    // Half the height of the 8 by 8 framebuffer, again one unit per pixel. The quad fills columns
    // 0 to 3, so (3, 7) is red and (4, 0) shows the background.
    camera.orthographicSize = 4;
    camera.transform().localPosition = {4, 4, -10};
    Quad("Quad", {0, 0, 4, 8}, 0, &SolidPass, {1, 0, 0, 1});
    engine.Start();

    RenderCameras(framebuffer);

    EXPECT_EQ(framebuffer.GetPixel(3, 7), Color32(255, 0, 0, 255));
    EXPECT_EQ(framebuffer.GetPixel(4, 0), Color32(0, 0, 0, 255));
}

}
