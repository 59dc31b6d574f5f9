// The colouring display keeps what it drew of each screen row and draws only
// what changed again: whatever changes between frames (a stroke's rows, the
// glitter, the view, the time, a new picture), the screen shows exactly what
// a display that never drew before shows.
#include "canvas/CanvasView.h"
#include "content/shaders/CanvasShaders.h"
#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/Mesh.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/ScreenQuad.h"
#include "platform/graphics/Shader.h"
#include "platform/graphics/Texture.h"
#include "platform/graphics/WorldRenderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr int kScreenWidth = 180;
constexpr int kScreenHeight = 320;

// One quad and its material live through a whole test, so whatever that display keeps from earlier
// frames is carried into the next comparison. The cases change the layers, the view or the time
// through the public members, and ExpectSameAsFresh then draws the same state twice, with the
// long-lived material and with a new one.
class CanvasDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Screen::Set(kScreenWidth, kScreenHeight, 160);
        GameObject& cam = engine.CreateObject("Main Camera");
        cam.transform().localPosition = {0, 0, -10};
        Camera& camera = cam.AddComponent<Camera>();
        camera.orthographic = true;
        camera.orthographicSize = 5;
        camera.isMainCamera = true;
        camera.backgroundColor = Color {1.0f, 0.97f, 0.90f, 1};

        // 7 and 5 share no factor with 256, so each of the 97 columns has its own red and each of
        // the 203 rows its own green. A row left stale or drawn in the wrong place therefore
        // differs from the right one.
        colour = Layer(97, 203, [](int x, int y) {
            return Color32 {static_cast<uint8_t>(x * 7 % 256), static_cast<uint8_t>(y * 5 % 256), static_cast<uint8_t>((x + y) * 3 % 256), 255};
        });
        // Blocks of 5 x 7 pixels are full glitter, with faint diagonals and bare pixels between
        // them: (0, 0) gets 255, (11, 0) gets 90 and (5, 0) gets 0.
        stars = Layer(97, 203, [](int x, int y) {
            return Color32 {255, 255, 255, static_cast<uint8_t>((x / 5 + y / 7) % 3 == 0 ? 255 : (x + y) % 11 == 0 ? 90 : 0)};
        });

        GameObject& object = engine.CreateObject("Painter");
        auto& filter = object.AddComponent<MeshFilter>();
        filter.mesh = std::make_shared<Mesh>();
        MakeScreenQuad(*filter.mesh, camera);
        quad = &object.AddComponent<MeshRenderer>();
        // The material is given the same textures that colour and stars point to, so painting on
        // those members changes what the quad shows.
        quad->material = Display(colour, stars);
        // Over most of the screen, off its middle, as the colouring screen
        // places it between its bars.
        object.transform().localScale = {0.7f, 0.8f, 1};
        // The point is (82.8, 166.4), while the screen's middle is (90, 160). Only its x and y are
        // used; the quad stays at z 0, in front of the camera at z -10.
        Vector3 middle = camera.ScreenToWorldPoint({kScreenWidth * 0.46f, kScreenHeight * 0.52f, 0});
        object.transform().SetPosition({middle.x, middle.y, 0});
    }

    static std::shared_ptr<Texture> Layer(int w, int h, const std::function<Color32(int, int)>& pixel)
    {
        auto layer = std::make_shared<Texture>(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                layer->SetPixel(x, y, pixel(x, y));
        }
        layer->Apply();
        return layer;
    }

    // The view is copied into the material here, so a later change to the view reaches only
    // materials made after it or given the value again. The star layer may be null, for a picture
    // without glitter.
    std::shared_ptr<Material> Display(std::shared_ptr<Texture> colourLayer, std::shared_ptr<Texture> starLayer) const
    {
        auto material = std::make_shared<Material>(CanvasDisplayShader());
        material->SetTexture("_MainTex", std::move(colourLayer));
        material->SetTexture("_StarBackgroundTex", std::move(starLayer));
        material->SetVector(CanvasView::kMaterialProperty, view.MaterialValue());
        return material;
    }

    // The frame as the long-lived display draws it, and as a display made
    // now, from copies of its layers, draws it.
    void ExpectSameAsFresh()
    {
        // The kept material still holds the view of the previous case; without this a zoom or pan
        // would reach only the fresh display.
        quad->material->SetVector(CanvasView::kMaterialProperty, view.MaterialValue());
        Texture kept(kScreenWidth, kScreenHeight), fresh(kScreenWidth, kScreenHeight);
        RenderCameras(kept);
        // This pointer keeps the long-lived material alive while the quad wears the fresh one. It
        // goes back afterwards, so the next case continues with everything drawn so far.
        std::shared_ptr<Material> used = quad->material;
        // Copies are new texture objects with equal pixels, so the fresh display shares no layer
        // with the kept one. They are taken from the material, not from the members, because the
        // last case removes the star layer from the material alone.
        auto copyOf = [&](const char* name) {
            const Texture* layer = used->GetTexture(name);
            return layer ? std::make_shared<Texture>(*layer) : nullptr;
        };
        quad->material = Display(copyOf("_MainTex"), copyOf("_StarBackgroundTex"));
        RenderCameras(fresh);
        quad->material = used;
        // Counting gives one failure with a total instead of up to 57600 separate ones.
        int differing = 0;
        for (size_t i = 0; i < kept.Pixels().size(); ++i)
            differing += !(kept.Pixels()[i] == fresh.Pixels()[i]);
        EXPECT_EQ(differing, 0) << "pixels the kept display shows otherwise than a new one";
    }

public:
    // Open to the cases' changes.
    Engine engine;
    MeshRenderer* quad = nullptr;
    std::shared_ptr<Texture> colour;
    std::shared_ptr<Texture> stars;
    CanvasView view;
};

TEST_F(CanvasDisplayTest, EveryChangeShowsAsOnADisplayDrawingForTheFirstTime)
{
    // The far edges are excluded: (10, 40) to (60, 47) paints 50 x 7 pixels. Apply comes once,
    // after the last pixel, so a stroke is one new version of the layer.
    auto paint = [](Texture& layer, int x0, int y0, int x1, int y1, Color32 c) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x)
                layer.SetPixel(x, y, c);
        }
        layer.Apply();
    };
    struct Case {
        const char* name;
        std::function<void(CanvasDisplayTest&)> change;
    };
    // The order matters, as each change stays in place for the cases after it: the stroke while
    // zoomed relies on the zoom before it, and the last strokes must fit the smaller 61 x 150
    // picture.
    const Case cases[] = {
        {"first frame", [](CanvasDisplayTest&) {}},
        {"nothing changed", [](CanvasDisplayTest&) {}},
        {"a stroke across a few rows", [&](CanvasDisplayTest& t) { paint(*t.colour, 10, 40, 60, 47, Color32 {20, 200, 40, 255}); }},
        {"a single row at the top", [&](CanvasDisplayTest& t) { paint(*t.colour, 0, 202, 97, 203, Color32 {0, 0, 0, 255}); }},
        {"the bottom row and the left column", [&](CanvasDisplayTest& t) {
             // The row changes one line across its full width, while the column changes a single
             // pixel in every one of the 203 rows. The corner they share ends up blue.
             paint(*t.colour, 0, 0, 97, 1, Color32 {250, 10, 10, 255});
             paint(*t.colour, 0, 0, 1, 203, Color32 {10, 10, 250, 255});
         }},
        {"a new version with the same pixels", [](CanvasDisplayTest& t) { t.colour->Apply(); }},
        {"glitter poured over a region", [&](CanvasDisplayTest& t) { paint(*t.stars, 30, 100, 90, 160, Color32 {255, 255, 255, 255}); }},
        {"glitter taken off rows", [&](CanvasDisplayTest& t) { paint(*t.stars, 0, 0, 97, 30, Color32 {255, 255, 255, 0}); }},
        {"a faint glitter", [&](CanvasDisplayTest& t) { paint(*t.stars, 40, 60, 50, 70, Color32 {255, 255, 255, 40}); }},
        {"a later time", [](CanvasDisplayTest& t) { t.engine.time().time += 0.37; }},
        {"zoomed in", [](CanvasDisplayTest& t) { t.view.ZoomAbout({0.3f, 0.7f}, 2.6f); }},
        {"a stroke while zoomed", [&](CanvasDisplayTest& t) { paint(*t.colour, 20, 130, 40, 150, Color32 {255, 128, 0, 255}); }},
        {"panned", [](CanvasDisplayTest& t) { t.view.Pan({0.1f, -0.2f}); }},
        {"whole again", [](CanvasDisplayTest& t) { t.view.Reset(); }},
        {"another picture of another size", [](CanvasDisplayTest& t) {
             t.colour = Layer(61, 150, [](int x, int y) { return Color32 {static_cast<uint8_t>(255 - x), static_cast<uint8_t>(y), 77, 255}; });
             t.stars = Layer(61, 150, [](int x, int y) { return Color32 {255, 255, 255, static_cast<uint8_t>((x + y / 3) % 4 == 0 ? 255 : 0)}; });
             // The material has its own pointers, so replacing the members alone would leave it
             // drawing the old picture.
             t.quad->material->SetTexture("_MainTex", t.colour);
             t.quad->material->SetTexture("_StarBackgroundTex", t.stars);
         }},
        {"a stroke on it", [&](CanvasDisplayTest& t) { paint(*t.colour, 5, 5, 30, 9, Color32 {1, 2, 3, 255}); }},
        {"its glitter gone", [](CanvasDisplayTest& t) { t.quad->material->SetTexture("_StarBackgroundTex", nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(*this);
        ExpectSameAsFresh();
    }
}

// Glitter is read from the time only where it shows: a picture without any
// on screen draws the same at any time, so the composer can skip its frames.
TEST_F(CanvasDisplayTest, OnlyShownGlitterReadsTheTime)
{
    Texture frame(kScreenWidth, kScreenHeight);
    struct Case {
        const char* name;
        uint8_t alpha;
        bool readsTime;
    };
    // The same display draws both cases, so the second also checks that glitter shown a frame
    // earlier no longer causes a read of the time.
    for (const Case& c : {Case {"glitter", 255, true}, Case {"none", 0, false}}) {
        SCOPED_TRACE(c.name);
        stars->SetPixels32(std::vector<Color32>(stars->Pixels().size(), Color32 {255, 255, 255, c.alpha}));
        stars->Apply();
        // Forgetting comes right before the frame; otherwise the read made by the glitter case
        // would still be counted in the case without any.
        ShaderTime::ForgetReads();
        RenderCameras(frame);
        EXPECT_EQ(ShaderTime::WasRead(), c.readsTime);
    }
}

}
