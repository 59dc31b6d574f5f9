/*
 * Draws lines through a real engine and camera into a small render target and judges them by the
 * pixels that come out. Simple shader passes stand in for real materials where a test needs
 * coverage, the number of times a pixel was shaded, or the raw spans. The others use the line
 * shaders themselves. A line stays in the scene after it is drawn, so tests that run several cases
 * switch the old line off before the next. The last tests compare hashes, which hold only while
 * spans and pixels come in the same order with the same bits.
 */
#include "platform/graphics/LineRenderer.h"

#include "content/shaders/LineShaders.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/WorldRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int kSize = 32;

// Writes the vertex colour with its opacity folded in, over whatever was there.
void CoveragePass(const SpanInput& input, Color32* row)
{
    // One colour serves the whole span. Multiplying by its opacity turns a white line's coverage
    // into plain brightness, and writing without blending keeps the background out of the result.
    const Color c = input.vertexColor;
    for (int i = 0; i < input.count; ++i)
        row[i] = Color32(Color {c.r * c.a, c.g * c.a, c.b * c.a, 1});
}

// Adds one to blue for every time a pixel is shaded.
void CountPass(const SpanInput& input, Color32* row)
{
    // Coverage is ignored, so a faint rim pixel counts as much as a full one. The count starts at
    // 0 because the background is black.
    for (int i = 0; i < input.count; ++i)
        row[i].b = static_cast<uint8_t>(row[i].b + 1);
}

class LineRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One world unit per pixel, the world origin at the target's bottom-left.
        camera.orthographicSize = kSize / 2.0f;
        // The orthographic size is half the visible height, so 16 units to either side of the
        // centre (16, 16) fill the 32 rows. Pixel x then spans x to x + 1 with its centre at x +
        // 0.5, which the distances in the tests rely on.
        camera.transform().localPosition = {kSize / 2.0f, kSize / 2.0f, -10};
        camera.targetTexture = &target;
        camera.backgroundColor = Color::Black();
    }

    // Every line gets an object and a material of its own, so changing one line's look leaves the
    // others alone. The engine keeps the object; the returned reference is for changing the line
    // between draws.
    LineRenderer& MakeLine(std::vector<Vector3> positions, float width, SpanFunction pass = &CoveragePass)
    {
        GameObject& object = engine.CreateObject("Line");
        auto& line = object.AddComponent<LineRenderer>();
        line.material = std::make_shared<Material>(std::make_shared<Shader>(Shader {"test", {pass}}));
        line.SetPositionCount(static_cast<int>(positions.size()));
        line.SetPositions(positions);
        line.startWidth = line.endWidth = width;
        return line;
    }

    void Draw()
    {
        // Tests draw many times, but the engine is started only on the first call. Lines made
        // later join an engine that is already running.
        if (!engine.IsStarted())
            engine.Start();
        RenderCameras(framebuffer);
    }

    // Opacity of a white line at the pixel, 0..255.
    int Lit(int x, int y) const { return target.GetPixel(x, y).r; }

    // Must stay above the camera, whose initialiser creates its object through the engine; members
    // are initialised in the order they are declared.
    Engine engine;
    RenderTexture target {kSize, kSize};
    Texture framebuffer {4, 4};
    Camera& camera = engine.CreateObject("Camera").AddComponent<Camera>();
};

TEST_F(LineRendererTest, ASegmentCoversItsRoundCappedStrokeAndNothingElse)
{
    // Along y = 16 from x = 8 to 24, radius 3.25: rows 13 to 18 have their
    // centres inside, rows 12 and 19 sit on the anti-aliased rim.
    MakeLine({{8, 16, 0}, {24, 16, 0}}, 6.5f);
    Draw();
    // Distances count from pixel centres. Row 19 has its centre at 19.5, 3.5 from the line and
    // 0.25 beyond the radius, so about a quarter of full brightness, 64, falls in 40 to 90. Pixel
    // (5, 18) is 2.5 both along and across from the end point, 3.54 away, which a square cap would
    // cover but a round one barely touches.
    const struct {
        const char* what;
        int x, y;
        int low, high;
    } pixels[] = {
        {"on the centre line", 16, 16, 255, 255},
        {"inside, near the edge", 20, 18, 255, 255},
        {"on the rim", 16, 19, 40, 90},
        {"on the lower rim", 16, 12, 40, 90},
        {"above the stroke", 16, 21, 0, 0},
        {"in the start cap", 5, 16, 230, 255},
        {"in the end cap", 26, 15, 255, 255},
        {"past the end cap", 28, 16, 0, 0},
        {"where a square cap would cover fully, the round one hardly", 5, 18, 0, 60},
        {"at the target's corner", 0, 0, 0, 0},
    };
    for (const auto& p : pixels) {
        SCOPED_TRACE(p.what);
        EXPECT_GE(Lit(p.x, p.y), p.low);
        EXPECT_LE(Lit(p.x, p.y), p.high);
    }
}

TEST_F(LineRendererTest, OnePointOrTwoIdenticalPointsDrawARoundDot)
{
    const std::vector<std::vector<Vector3>> cases = {{{16, 16, 0}}, {{16, 16, 0}, {16, 16, 0}}};
    for (const auto& positions : cases) {
        SCOPED_TRACE(testing::Message() << positions.size() << " point(s)");
        LineRenderer& dot = MakeLine(positions, 10);
        // With the end width the radius would be 1 and pixel (19, 16), 3.5 from the centre, would
        // stay dark. With the start width it is 5, which still leaves out (20, 20), 6.4 away on
        // the diagonal.
        dot.endWidth = 2; // a dot is as wide as the line's start
        Draw();
        EXPECT_EQ(Lit(16, 16), 255);
        EXPECT_EQ(Lit(19, 16), 255);
        EXPECT_EQ(Lit(16, 12), 255);
        EXPECT_EQ(Lit(22, 16), 0);
        EXPECT_EQ(Lit(20, 20), 0) << "the dot is round, not square";
        // Left on, the first dot would light the same pixels for the second case and hide a
        // failure there.
        dot.gameObject().SetActive(false);
    }
}

TEST_F(LineRendererTest, ColourFollowsTheGradientAlongTheLength)
{
    const Color red {1, 0, 0, 1}, green {0, 1, 0, 1}, blue {0, 0, 1, 1};
    LineRenderer& line = MakeLine({{2, 16, 0}, {16, 16, 0}, {30, 16, 0}}, 4);
    line.SetColorGradient(Gradient({{red, 0}, {green, 0.5f}, {blue, 1}}, {}));
    Draw();
    // The line ends at x = 30, so column 29 is the last one under it before the cap. Its centre is
    // 27.5 / 28 = 0.98 along, nearly pure blue with a trace of green, hence limits rather than
    // exact values.
    Color32 start = target.GetPixel(2, 16), middle = target.GetPixel(16, 16), end = target.GetPixel(29, 16);
    EXPECT_GT(start.r, 230);
    EXPECT_LT(start.g, 25);
    EXPECT_GT(middle.g, 230);
    EXPECT_GT(end.b, 230);
    EXPECT_LT(end.g, 25);

    // Setting an end colour afterwards blends from the start colour to it.
    line.SetEndColor(green);
    // The new end colour replaces the whole gradient, the middle key included. Were the green key
    // kept, the middle would still be green instead of half red and half green.
    Draw();
    EXPECT_EQ(line.startColor(), red);
    middle = target.GetPixel(16, 16);
    EXPECT_NEAR(middle.r, 128, 8);
    EXPECT_NEAR(middle.g, 128, 8);
    EXPECT_EQ(middle.b, 0);
}

TEST_F(LineRendererTest, WidthGoesFromStartWidthToEndWidth)
{
    LineRenderer& line = MakeLine({{0, 16, 0}, {32, 16, 0}}, 0);
    line.startWidth = 2;
    line.endWidth = 14;
    Draw();
    // Counts the rows that are at least half covered, which comes close to the stroke's width at
    // that column.
    auto coveredRows = [&](int x) {
        int rows = 0;
        for (int y = 0; y < kSize; ++y)
            rows += Lit(x, y) > 127 ? 1 : 0;
        return rows;
    };
    // Width at a column's centre is 2 + 12 * (x + 0.5) / 32, so column 10 gives 2 + 12 * 10.5 / 32
    // = 5.94. Rows come in whole numbers, so the count may be about one off.
    const struct {
        int x;
        float width; // at the column's centre
    } columns[] = {{1, 2.56f}, {10, 5.94f}, {20, 9.69f}, {30, 13.44f}};
    for (const auto& c : columns) {
        SCOPED_TRACE(testing::Message() << "column " << c.x);
        EXPECT_NEAR(coveredRows(c.x), c.width, 1.01f);
    }
}

TEST_F(LineRendererTest, AChangedLineIsDrawnAnew)
{
    // Each pixel is dark before the change and lit after it, so a result kept from the first draw
    // would fail. For the wider line, pixel (18, 15) is 2.5 from the centre line: outside the old
    // radius of 1, inside the new one of nearly 4. Moving the camera down by 5 lifts the line's
    // end on the target from row 16 to 21.
    const struct {
        const char* name;
        void (*change)(LineRenderer&, Camera&);
        int x, y; // lit only after the change
    } cases[] = {
        {"a point moved", [](LineRenderer& l, Camera&) { l.SetPosition(1, {16, 28, 0}); }, 16, 26},
        {"a point added", [](LineRenderer& l, Camera&) {
             l.SetPositionCount(3);
             l.SetPosition(2, {28, 28, 0});
         }, 22, 22},
        {"wider", [](LineRenderer& l, Camera&) { l.endWidth = 8; }, 18, 15},
        {"the camera moved", [](LineRenderer&, Camera& c) { c.transform().localPosition.y -= 5; }, 16, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One case moves the camera; putting it back here keeps the cases independent of their
        // order.
        camera.transform().localPosition = {kSize / 2.0f, kSize / 2.0f, -10};
        LineRenderer& line = MakeLine({{16, 4, 0}, {16, 16, 0}}, 2);
        Draw();
        // Without this a pixel that was lit all along would pass the check after the change.
        ASSERT_EQ(Lit(c.x, c.y), 0);
        c.change(line, camera);
        Draw();
        EXPECT_EQ(Lit(c.x, c.y), 255);
        line.gameObject().SetActive(false);
    }
}

TEST_F(LineRendererTest, EachPixelIsShadedOnceWhereTheLineMeetsItself)
{
    // A bow tie crossing itself, with sharp turns at every corner.
    MakeLine({{4, 4, 0}, {28, 28, 0}, {28, 4, 0}, {4, 28, 0}, {4, 4, 0}}, 5, &CountPass);
    Draw();
    int covered = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // The strokes of neighbouring segments overlap at the corners and at the crossing.
            // Shading segment by segment would count 2 there and make a translucent line darker or
            // brighter where it meets itself.
            ASSERT_LE(target.GetPixel(x, y).b, 1) << "pixel " << x << "," << y;
            covered += target.GetPixel(x, y).b;
        }
    }
    EXPECT_GT(covered, 300);
    EXPECT_EQ(target.GetPixel(16, 16).b, 1) << "the crossing";
    EXPECT_EQ(target.GetPixel(16, 4).b, 0) << "inside the bow tie's wing";
}

TEST_F(LineRendererTest, SortingOrderStacksLinesAndTheCameraCullsByLayer)
{
    const Color red {1, 0, 0, 1}, green {0, 1, 0, 1};
    // Both lines cover the same pixels and green is always made second. The first case puts red on
    // top all the same, so the sorting order decides and not the order of creation.
    const struct {
        const char* name;
        int redOrder, greenOrder;
        int greenLayer;
        Color top;
    } cases[] = {
        {"higher order on top", 2, 1, 0, red},
        {"higher order on top, other way round", 1, 2, 0, green},
        {"a layer the camera does not see is not drawn", 1, 2, 3, red},
    };
    // Bits 0 and 1 let through layers 0 and 1. Green on layer 3 is left out, and red shows
    // although its order is lower.
    camera.cullingMask = (1 << 0) | (1 << 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineRenderer& r = MakeLine({{4, 16, 0}, {28, 16, 0}}, 6);
        LineRenderer& g = MakeLine({{4, 16, 0}, {28, 16, 0}}, 6);
        r.SetStartColor(red);
        r.SetEndColor(red);
        g.SetColorGradient(Gradient::Blend(green, green));
        r.sortingOrder = c.redOrder;
        g.sortingOrder = c.greenOrder;
        g.gameObject().layer = c.greenLayer;
        Draw();
        EXPECT_EQ(Color(target.GetPixel(16, 16)), c.top);
        r.gameObject().SetActive(false);
        g.gameObject().SetActive(false);
    }
}

TEST_F(LineRendererTest, LocalPositionsMoveAndScaleWithTheObject)
{
    // The points scale first and then move: x from 0 to 4 becomes 8 to 20 at y = 20, which puts
    // the centre of the bounds at 14. Pixel (19, 20) is lit only if the scale was applied.
    LineRenderer& line = MakeLine({{0, 0, 0}, {4, 0, 0}}, 2);
    line.useWorldSpace = false;
    line.transform().localPosition = {8, 20, 0};
    line.transform().localScale = {3, 3, 1};
    Draw();
    EXPECT_EQ(Lit(10, 20), 255);
    EXPECT_EQ(Lit(19, 20), 255) << "scaled to 12 long";
    EXPECT_EQ(Lit(10, 16), 0) << "width stays in world units";
    EXPECT_EQ(Lit(3, 0), 0) << "not at the unmoved place";
    EXPECT_NEAR(line.bounds().center.x, 14, 1e-5f);
}

TEST_F(LineRendererTest, BrokenPositionsAndIndicesAreLoggedAndSkipped)
{
    // The bad input below is meant to be logged; the echo stays off until drawing is done, and the
    // old lines are cleared so that the count at the end starts from nothing.
    Debug::SetEchoToStderr(false);
    Debug::ClearLines();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    LineRenderer& line = MakeLine({{4, 16, 0}, {nan, 3, 0}, {28, 16, 0}}, 4);
    line.SetPosition(7, {1, 1, 0});
    EXPECT_EQ(line.GetPosition(-1), Vector3 {});
    // A negative count empties the line, so the count has to be set again before the positions can
    // be given anew.
    line.SetPositionCount(-2);
    EXPECT_EQ(line.PositionCount(), 0);
    line.SetPositionCount(3);
    line.SetPositions(std::vector<Vector3> {{4, 16, 0}, {nan, 3, 0}, {28, 16, 0}});
    Draw();
    Debug::SetEchoToStderr(true);
    // The point that is not a number is passed over and its neighbours are joined directly, so the
    // middle of the line is lit.
    EXPECT_EQ(Lit(16, 16), 255) << "the good points still join";
    EXPECT_GE(Debug::Lines().size(), 3u);
}

TEST_F(LineRendererTest, LineShadersFadeTheEdgeBySoftness)
{
    const struct {
        const char* name;
        std::shared_ptr<const Shader> shader;
        float softness;
        bool edgeFades;
    } cases[] = {
        {"blended, solid", LineShader(), 0, false},
        {"blended, soft", LineShader(), 1, true},
        {"added, soft", LineAdditiveShader(), 0.5f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        camera.backgroundColor = {0.2f, 0.2f, 0.2f, 1};
        LineRenderer& line = MakeLine({{4, 16, 0}, {28, 16, 0}}, 12);
        line.material = std::make_shared<Material>(c.shader);
        line.material->SetFloat("_Softness", c.softness);
        line.SetColorGradient(Gradient::Blend({1, 0, 0, 1}, {1, 0, 0, 1}));
        Draw();
        // The radius is 6 and row 20 has its centre 4.5 from the line: well inside, so a hard edge
        // leaves it at full red, yet far enough out for a soft edge to dim it.
        Color32 centre = target.GetPixel(16, 16), nearEdge = target.GetPixel(16, 20);
        EXPECT_GE(centre.r, 245);
        // The background's 0.2 is 51 of 255. Adding pure red leaves that green as it was, while
        // blending at full opacity replaces it with 0.
        EXPECT_NEAR(centre.g, c.shader == LineAdditiveShader() ? 51 : 0, 2) << "added onto the grey, or over it";
        if (c.edgeFades) {
            EXPECT_LT(nearEdge.r, 230);
        } else {
            EXPECT_EQ(nearEdge.r, 255);
        }
        EXPECT_EQ(target.GetPixel(16, 26), Color32(51, 51, 51, 255)) << "the background outside";
        line.gameObject().SetActive(false);
    }
}

// A line of one look worked out only near its ends, as it loses points from
// its front or gains them at its end, against a fresh line of the same
// points worked out whole.
TEST_F(LineRendererTest, ALineWorkedOutAtItsEndsDrawsWhatAFreshLineOfItsPointsDraws)
{
    std::vector<Vector3> wave;
    for (int i = 0; i < 24; ++i)
        wave.push_back({16 + 7 * std::sin(static_cast<float>(i) * 0.8f), 1.3f * static_cast<float>(i) + 1, 0});
    // Takes its points by value, so the wave stays whole for the other cases.
    auto cut = [](std::vector<Vector3> p, size_t n) { return std::vector<Vector3>(p.begin() + static_cast<std::ptrdiff_t>(n), p.end()); };
    auto grown = [](std::vector<Vector3> p) {
        p.push_back({26, 20, 0});
        p.push_back({30, 4, 0});
        return p;
    };
    // Besides cuts and additions at the ends, the table holds a change in the middle, where
    // neither end moves and the line must still come out right. Cutting 22 of the 24 points leaves
    // a single segment, cutting 23 a dot.
    const struct {
        const char* name;
        std::vector<std::vector<Vector3>> steps; // after the first, each replaces the line's points
    } cases[] = {
        {"two points at a time off the front", {wave, cut(wave, 2), cut(wave, 4), cut(wave, 6)}},
        {"one point off the front", {wave, cut(wave, 1)}},
        {"points joining the end, far from it", {wave, grown(wave)}},
        {"off the front and onto the end at once", {wave, grown(cut(wave, 3))}},
        {"down to two points, then one", {wave, cut(wave, 22), cut(wave, 23)}},
        {"a point in the middle moved", {wave, [&] { auto p = wave; p[12].x += 5; return p; }()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineRenderer& line = MakeLine(c.steps.front(), 4.5f);
        line.redraw = LineRenderer::Redraw::AtTheEnds;
        line.material = std::make_shared<Material>(LineAdditiveShader());
        line.material->SetFloat("_Softness", 0.7f);
        // The same line goes through all the steps, so each draw can build on what it worked out
        // for the one before.
        for (const auto& points : c.steps) {
            line.SetPositionCount(static_cast<int>(points.size()));
            line.SetPositions(points);
            Draw();
            // A copy, since the comparison line is about to be drawn into the same target.
            const std::vector<Color32> drawn = target.GetPixels32();

            // Only one of the two may be on at a time: these lines add their light, so both
            // together would come out brighter than either.
            line.gameObject().SetActive(false);
            LineRenderer& whole = MakeLine(points, 4.5f);
            // Same mode, material and points; the fresh line differs only in having no earlier
            // drawing to build on.
            whole.redraw = LineRenderer::Redraw::AtTheEnds;
            whole.material = line.material;
            Draw();
            EXPECT_EQ(drawn, target.GetPixels32()) << points.size() << " points";
            whole.gameObject().SetActive(false);
            // On again for the next step, which changes this same line.
            line.gameObject().SetActive(true);
        }
        line.gameObject().SetActive(false);
    }
}

}

// Lines big enough that their rows are worked out and shaded in bands on
// the worker pool: no row is lost or shaded twice where two bands meet.
TEST_F(LineRendererTest, ABigLineIsShadedOnceAtEveryPixelItCovers)
{
    constexpr int kBig = 512;
    RenderTexture big {kBig, kBig};
    camera.orthographicSize = kBig / 2.0f;
    camera.transform().localPosition = {kBig / 2.0f, kBig / 2.0f, -10};
    camera.targetTexture = &big;
    // Distance from a pixel centre to the segment a..b.
    auto distance = [](Vector2 p, Vector2 a, Vector2 b) {
        const Vector2 d = b - a;
        const float lengthSquared = d.x * d.x + d.y * d.y;
        // The dot case has both ends in one place; without the test for length this would divide
        // zero by zero.
        const float t = lengthSquared > 0 ? Mathf::Clamp01(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / lengthSquared) : 0;
        return Vector2::Distance(p, a + d * t);
    };
    const struct {
        const char* name;
        Vector2 a, b;
        float width;
    } cases[] = {
        {"a dot", {256, 256}, {256, 256}, 460},
        {"a thick slanted stroke", {80, 40}, {420, 472}, 180},
        {"a thick level stroke", {40, 256}, {472, 256}, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineRenderer& line = MakeLine({{c.a.x, c.a.y, 0}, {c.b.x, c.b.y, 0}}, c.width, &CountPass);
        Draw();
        const float radius = c.width / 2;
        int wrong = 0;
        for (int y = 0; y < kBig; ++y) {
            for (int x = 0; x < kBig; ++x) {
                const float d = distance({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f}, c.a, c.b);
                const int shaded = big.GetPixel(x, y).b;
                // Within one pixel of the edge, shaded once or not at all are both accepted.
                // Elsewhere the count must be exact: the dot of radius 230 needs 1 at a distance
                // of 229 or less and 0 from 231 on.
                const bool right = shaded <= 1 && (d > radius - 1 || shaded == 1) && (d < radius + 1 || shaded == 0);
                // Every wrong pixel is counted but only the first five are reported; a lost band
                // could otherwise fill the log with thousands of messages.
                if (!right && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " shaded " << shaded << " times, " << d << " from the centre line";
            }
        }
        EXPECT_EQ(wrong, 0);
        line.gameObject().SetActive(false);
    }
}

namespace {

// Shared by every line that uses HashingPass, so one value covers a whole draw. It has to be reset
// right before that draw.
uint64_t g_spanHash = 0;

// Hashes the bytes in memory rather than the value, so floats that differ only in the last bit, or
// 0 and -0, give different results. Each byte is mixed into the hash so far, which makes the order
// count too. Use it only with types without padding, whose bytes would be arbitrary.
template <class T>
void HashBits(const T& value)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char b : bytes)
        g_spanHash = (g_spanHash ^ b) * 1099511628211ull;
}

// Every span the rasteriser hands on, to the bit: where it is, its uv and
// their steps, and its colour with the coverage folded in.
void HashingPass(const SpanInput& input, Color32*)
{
    // The row is left unwritten: the hash is of what the pass receives, not of any pixels. Adding,
    // dropping or reordering a field here changes the expected value in the test below.
    for (auto v : {input.x0, input.y, input.count})
        HashBits(v);
    for (float v : {input.uv0.x, input.uv0.y, input.uvStep.x, input.uvStep.y, input.vertexColor.r, input.vertexColor.g,
             input.vertexColor.b, input.vertexColor.a})
        HashBits(v);
}

}

// The pixels a line covers, its runs and their uv come out to the bit as
// they always have: the rows are worked out four pixels at a time, and
// that must give what one pixel at a time gave. Round dots, a wavy line of
// one look, a tapering gradient, one thinner than a pixel and one that
// crosses itself, at fractional places; the hash was taken from the pixel
// at a time rasteriser.
TEST_F(LineRendererTest, TheRunsOfEveryKindOfLineStayTheSameToTheBit)
{
    std::vector<Vector3> wave, loop;
    for (int i = 0; i < 24; ++i) {
        const float t = static_cast<float>(i);
        wave.push_back({3.3f + 1.07f * t, 16.2f + 7.9f * std::sin(t * 0.55f), 0});
        loop.push_back({16.1f + 9.7f * std::cos(t * 0.41f), 15.3f + 6.3f * std::sin(t * 0.82f), 0});
    }
    MakeLine({{15.37f, 16.81f, 0}}, 14.6f, &HashingPass);
    MakeLine({{4.21f, 5.93f, 0}, {4.21f, 5.93f, 0}}, 3.3f, &HashingPass);
    LineRenderer& oneLook = MakeLine(wave, 5.1f, &HashingPass);
    oneLook.redraw = LineRenderer::Redraw::AtTheEnds;
    LineRenderer& tapered = MakeLine(wave, 0.6f, &HashingPass);
    tapered.endWidth = 6.2f;
    tapered.SetColorGradient(Gradient::Blend({1, 0.2f, 0.1f, 1}, {0.1f, 0.4f, 1, 0.5f}));
    MakeLine({{2.6f, 30.1f, 0}, {29.4f, 1.7f, 0}}, 0.4f, &HashingPass);
    MakeLine(loop, 3.7f, &HashingPass);
    // Reset after the lines are set up and followed by a single draw. A second draw would go on
    // hashing from the first one's result.
    g_spanHash = 14695981039346656037ull;
    Draw();
    EXPECT_EQ(g_spanHash, 330951559196593570ull);
}

// The line shaders blend to the same bytes as they always have, several
// pixels at a time: soft and hard edges, blended and added, crossing
// strokes that add up past white, thin and thick, on a coloured background
// (the hash was taken from the pixel at a time shaders).
TEST_F(LineRendererTest, TheLineShadersGiveTheSameBytesAsEver)
{
    // Four times the fixture's size: strokes wide enough for long runs.
    constexpr int kBig = 4 * kSize;
    RenderTexture big {kBig, kBig};
    camera.orthographicSize = kBig / 2.0f;
    camera.transform().localPosition = {kBig / 2.0f, kBig / 2.0f, -10};
    camera.targetTexture = &big;
    camera.backgroundColor = {0.55f, 0.35f, 0.75f, 1};
    const struct {
        std::shared_ptr<const Shader> shader;
        float softness;
        float width;
        Color colour;
    } looks[] = {
        {LineAdditiveShader(), 1, 18.4f, {1, 0.5f, 0.2f, 0.7f}},
        {LineAdditiveShader(), 0.75f, 5.6f, {0.3f, 0.9f, 1, 1}},
        {LineAdditiveShader(), 0.5f, 1.3f, {0.9f, 0.9f, 0.2f, 0.9f}},
        {LineShader(), 0, 7.3f, {1, 1, 1, 1}},
        {LineShader(), 0.35f, 11.2f, {1, 0.9f, 0.6f, 0.8f}},
        {LineShader(), 1, 14.1f, {0.1f, 0.3f, 0.9f, 0.95f}},
    };
    int order = 0;
    for (const auto& look : looks) {
        std::vector<Vector3> points;
        for (int i = 0; i < 9; ++i) {
            // Each look starts its wave two points further on than the one before, so strokes over
            // the same columns run at different heights and cross.
            const float t = static_cast<float>(i + 2 * order);
            // Scaled by 4 like the widths, the points run from x = 10.8 to 119.6 and stay inside
            // the 128 pixels.
            points.push_back(Vector3 {2.7f + 3.4f * static_cast<float>(i), 15.9f + 9.1f * std::sin(t * 0.7f + 0.3f), 0} * 4);
        }
        LineRenderer& line = MakeLine(points, 4 * look.width);
        line.material = std::make_shared<Material>(look.shader);
        line.material->SetFloat("_Softness", look.softness);
        line.SetStartColor(look.colour);
        line.SetEndColor(look.colour);
        // Adding and blending over one another give different bytes depending on which comes
        // first, so every line has its own place in the stack; the big dot takes the last number
        // and lies on top.
        line.sortingOrder = order++;
    }
    LineRenderer& dot = MakeLine({{65.7f, 62.9f, 0}}, 94.1f);
    dot.material = std::make_shared<Material>(LineAdditiveShader());
    dot.material->SetFloat("_Softness", 1);
    dot.SetStartColor({1, 0.72f, 0.35f, 0.6f});
    dot.SetEndColor({1, 0.72f, 0.35f, 0.6f});
    dot.sortingOrder = order;
    Draw();
    // Runs over finished pixels, row data in storage order and red, green, blue, alpha within
    // each, so a change of one step in one channel shows.
    uint64_t hash = 14695981039346656037ull;
    for (const Color32& p : big.GetPixels32())
        for (uint8_t b : {p.r, p.g, p.b, p.a})
            hash = (hash ^ b) * 1099511628211ull;
    EXPECT_EQ(hash, 1484985234059314552ull);
}
