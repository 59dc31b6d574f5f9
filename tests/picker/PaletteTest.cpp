/*
 * Builds the painter panel and its palette in an engine, lets the carousel start, and measures the
 * resulting screen rectangles. The fixture runs once per window size. SetUp sets the screen before
 * it builds the scene, then runs frames and fits the canvas, so the test body sees a settled
 * layout. The test turns canvas units into window pixels through Scale and compares tools and
 * swatches with limits computed from the window alone.
 */
#include "content/scene/Palette.h"

#include "canvas/Painter.h"
#include "content/scene/UiKit.h"
#include "content/shaders/CanvasShaders.h"
#include "picker/InfiniteScroll.h"
#include "picker/SwatchStrip.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/graphics/Material.h"
#include "platform/services/ContentPaths.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct WindowSize {
    int width;
    int height;
};
// GoogleTest finds this by argument-dependent lookup and prints a failing parameter as 540x960
// instead of as raw bytes.
void PrintTo(const WindowSize& s, std::ostream* os) { *os << s.width << "x" << s.height; }

// The comparisons are strict, so rectangles that merely share an edge do not overlap.
bool Overlap(const Rect& a, const Rect& b) { return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax(); }

// Scales about the centre: a 100-wide rectangle at x = 0 grown by 1.15 becomes 115 wide and starts
// at -7.5. A scale below 1 shrinks it the same way.
Rect Grown(const Rect& r, float scale)
{
    float w = r.width * scale, h = r.height * scale;
    return {r.x - (w - r.width) / 2, r.y - (h - r.height) / 2, w, h};
}

// The tool strip and the palette column on a window of the given size, at
// 160 dpi, once the carousel has started.
class PaletteLayoutTest : public ::testing::TestWithParam<WindowSize> {
protected:
    void SetUp() override
    {
        Debug::SetEchoToStderr(false);
        ContentPaths::SetDirectory(CONTENT_BUILD_DIR);
        Screen::Set(GetParam().width, GetParam().height, 160);
        engine.SetFixedStep(1.0 / 60.0);
        engine.CreateObject("EventSystem").AddComponent<EventSystem>();
        GameObject& canvasObject = engine.CreateObject("Canvas", nullptr, std::make_unique<RectTransform>());
        canvas = &canvasObject.AddComponent<Canvas>();
        GameObject& panel = UiKit::Fill(engine, "painterPanel", &canvasObject);
        Painter& painter = engine.CreateObject("Painter", &panel).AddComponent<Painter>();
        painter.Mat = std::make_shared<Material>(BrushShader());
        carousel = &BuildPalette(engine, panel, painter);
        engine.Start();
        // Half a second of fixed steps, so that the carousel's start-up work is over before
        // anything is measured.
        for (int i = 0; i < 30; ++i)
            engine.RunFrame();
        canvas->FitToScreen(GetParam().width, GetParam().height);
    }
    // The echo switch is static and outlives the fixture, so it is turned back on for the tests
    // that follow.
    void TearDown() override { Debug::SetEchoToStderr(true); }

    // Window pixels per canvas unit.
    float Scale() const { return static_cast<float>(GetParam().height) / canvas->referenceHeight; }
    // Listed from the top of the strip down. A tool that was never wired up appears as a null
    // pointer, which the test checks before use.
    std::vector<Image*> Tools() const
    {
        const InfiniteScroll::Tools& t = carousel->tools;
        return {t.Bucket, t.Brush, t.Futre, t.Pen, t.Glitter, t.AnimTools, t.Patterne};
    }

    Engine engine;
    // Both pointers refer to components of objects created in the engine; the fixture does not own
    // them.
    Canvas* canvas = nullptr;
    InfiniteScroll* carousel = nullptr;
};

// Every tool and every swatch in view is a good target for a small finger
// (90 units: 72 pixels on a 960-pixel-high window), inside its side bar,
// between the top bar (124 units) and the banner's space (50 pixels at 160
// dpi, and 3 units), and clear of its neighbours even while it is enlarged
// as the chosen tool.
TEST_P(PaletteLayoutTest, ToolsAndSwatchesAreLargeAndFitTheirBarsOnEveryWindow)
{
    const float unit = Scale();
    const float w = static_cast<float>(GetParam().width), h = static_cast<float>(GetParam().height);
    // On a 540 x 960 window with a scale of 0.8 the bar is 96 pixels wide, and the tools must lie
    // between y = 52.4 and y = 860.8. The 50 pixels are not multiplied by the unit because the
    // banner does not scale with the canvas.
    const float bar = 120 * unit, top = h - 124 * unit, bottom = 50 + 3 * unit;
    // Half a pixel of slack absorbs rounding in the layout.
    const float least = 90 * unit - 0.5f;

    std::vector<Rect> tools;
    for (Image* tool : Tools()) {
        ASSERT_TRUE(tool);
        SCOPED_TRACE(tool->gameObject().name);
        // The chosen tool is shown enlarged already.
        Rect r = Grown(tool->rectTransform().ScreenRect(), 1 / tool->transform().localScale.x);
        EXPECT_GE(r.width, least);
        EXPECT_GE(r.height, least);
        // A tool of 72 pixels grows to 82.8 when chosen; this larger rectangle is the one that has
        // to fit the bar.
        Rect chosen = Grown(r, 1.15f);
        EXPECT_GE(chosen.x, 0);
        EXPECT_LE(chosen.xMax(), bar);
        EXPECT_LE(chosen.yMax(), top);
        EXPECT_GE(chosen.y, bottom);
        // Only earlier tools are in the list, so each pair is compared once, with both enlarged.
        // That is stricter than the screen, where one tool is chosen at a time.
        for (const Rect& other : tools)
            EXPECT_FALSE(Overlap(Grown(other, 1.15f), chosen)) << "touches the tool above";
        tools.push_back(r);
    }

    Rect view = carousel->viewport->ScreenRect();
    EXPECT_GE(view.x, w - bar - 0.01f);
    EXPECT_LE(view.xMax(), w + 0.01f);
    EXPECT_LE(view.yMax(), top + 0.01f);
    EXPECT_GE(view.y, bottom - 0.01f);
    int inView = 0;
    for (const RectTransform* swatch : carousel->swatchstrip->rtChildren) {
        Rect r = swatch->ScreenRect();
        // Swatches scrolled out of the viewport are skipped. One cut by its top or bottom edge
        // still counts, which is why only the horizontal limits are checked below.
        if (!Overlap(r, view))
            continue;
        SCOPED_TRACE("swatch " + swatch->gameObject().name);
        ++inView;
        EXPECT_GE(r.width, least);
        EXPECT_GE(r.height, least);
        EXPECT_GE(r.x, view.x);
        EXPECT_LE(r.xMax(), view.xMax());
    }
    EXPECT_GE(inView, 8) << "a column of swatches";
}

INSTANTIATE_TEST_SUITE_P(Windows, PaletteLayoutTest,
    ::testing::Values(WindowSize {540, 960}, WindowSize {720, 1280}, WindowSize {1080, 1920}, WindowSize {960, 540}),
    [](const ::testing::TestParamInfo<WindowSize>& param) {
        // Test names may hold only letters, digits and underscores, and must be unique, hence the
        // plain "x" between the numbers.
        return std::to_string(param.param.width) + "x" + std::to_string(param.param.height);
    });

} // namespace
