/*
 * Checks which pixels immediate-mode lines cover and what a material's pass receives for them. The
 * fixture makes a 16 by 8 texture the active target and sets a pass that records each span as well
 * as painting it. A test draws through DrawLine, then compares the recorded spans, the inputs or
 * the pixels with what it expects. Target, pass and recordings are state outside the fixture, so
 * SetUp prepares them and TearDown lets go of the target and pass.
 */
#include "platform/graphics/GL.h"

#include "platform/core/Log.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/Raster.h"
#include "platform/graphics/RenderTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

struct RecordedSpan {
    int x0;
    int y;
    int count;
    constexpr bool operator==(const RecordedSpan&) const = default;
};

// The pass is a free function with no access to the fixture, so it records here. SetUp empties
// both lists, because a stored input still refers to the material it was drawn with.
std::vector<RecordedSpan> g_spans;
std::vector<SpanInput> g_inputs;

// Records each span and paints its pixels with the vertex colour times the
// material's "_Tint", so a test sees both what was asked and what was drawn.
void RecordingPass(const SpanInput& input, Color32* row)
{
    g_spans.push_back({input.x0, input.y, input.count});
    g_inputs.push_back(input);
    Color32 paint(input.vertexColor * input.material.GetColor("_Tint"));
    std::fill(row, row + input.count, paint);
}

std::string Describe(const std::vector<RecordedSpan>& spans)
{
    std::string out;
    for (auto& s : spans)
        out += "(" + std::to_string(s.x0) + "," + std::to_string(s.y) + " x" + std::to_string(s.count) + ") ";
    return out;
}

// Painted pixels are told from unpainted ones by comparing with this value, so a test must not
// paint with it.
constexpr Color32 kUntouched {0, 0, 0, 0};

class GLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_spans.clear();
        g_inputs.clear();
        Debug::SetEchoToStderr(false);
        material.name = "brush";
        material.SetColor("_Tint", Color::White());
        ASSERT_TRUE(material.SetPass(0));
        RenderTexture::active = &target;
    }
    void TearDown() override
    {
        // Target and material are fixture members that are destroyed after TearDown, so the global
        // state must stop referring to them first.
        RenderTexture::active = nullptr;
        GL::ClearActivePass();
        Debug::SetEchoToStderr(true);
    }
    void DrawLine(Vector2 from, Vector2 to, Color color = Color::White())
    {
        GL::Begin(GL::LINES);
        GL::Color(color);
        GL::Vertex3(from.x, from.y, 0);
        GL::Vertex3(to.x, to.y, 0);
        GL::End();
    }
    // Painted pixels must be exactly those of the recorded spans.
    void ExpectPaintedOnlyBySpans() const
    {
        for (int y = 0; y < target.Height(); ++y) {
            for (int x = 0; x < target.Width(); ++x) {
                bool inSpan = std::any_of(g_spans.begin(), g_spans.end(),
                    [&](const RecordedSpan& s) { return s.y == y && x >= s.x0 && x < s.x0 + s.count; });
                EXPECT_EQ(target.GetPixel(x, y) != kUntouched, inSpan) << "pixel " << x << "," << y;
            }
        }
    }

    RenderTexture target {16, 8};
    Material material {std::make_shared<Shader>(Shader {"recording", {&RecordingPass}})};
};

struct LineCase {
    const char* name;
    Vector2 from;
    Vector2 to;
    std::vector<RecordedSpan> spans;
};

// Both ends are floored on the major axis and the larger one is left out: 2.7 to 5.2 covers
// columns 2, 3 and 4. Reversing a line changes neither its pixels nor the ascending order of its
// spans. A sloped line gives one span per pixel, even for neighbours on one row: from (1, 1.5) to
// (5, 2.5) y reaches 2 at x = 3, so columns 3 and 4 move up to row 2.
TEST_F(GLTest, LinesCoverHalfOpenRunsOnTheirMajorAxis)
{
    const LineCase cases[] = {
        {"whole ends", {2, 3.5f}, {6, 3.5f}, {{2, 3, 4}}},
        {"reversed ends", {6, 3.5f}, {2, 3.5f}, {{2, 3, 4}}},
        {"from one past the right end back to the left end", {8, 1.2f}, {5, 1.2f}, {{5, 1, 3}}},
        {"fractional ends", {2.7f, 0}, {5.2f, 0}, {{2, 0, 3}}},
        {"zero length", {4, 4}, {4, 4}, {}},
        {"inside one column", {4.2f, 4}, {4.8f, 4}, {}},
        {"clipped on the left", {-3, 2}, {3, 2}, {{0, 2, 3}}},
        {"clipped on the right", {13.5f, 2}, {40, 2}, {{13, 2, 3}}},
        {"left of the target", {-5, 1}, {-1, 1}, {}},
        {"below the target", {1, -0.5f}, {9, -0.5f}, {}},
        {"on the row past the top", {1, 8}, {9, 8}, {}},
        {"top row", {1, 7.99f}, {3, 7.99f}, {{1, 7, 2}}},
        {"vertical, one span per pixel", {3.5f, 1}, {3.5f, 5}, {{3, 1, 1}, {3, 2, 1}, {3, 3, 1}, {3, 4, 1}}},
        {"vertical, reversed and clipped", {0.5f, 9}, {0.5f, 6}, {{0, 6, 1}, {0, 7, 1}}},
        {"diagonal", {0, 0}, {4, 4}, {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}, {3, 3, 1}}},
        {"shallow slope", {1, 1.5f}, {5, 2.5f}, {{1, 1, 1}, {2, 1, 1}, {3, 2, 1}, {4, 2, 1}}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_spans.clear();
        ClearTexture(target, kUntouched);
        DrawLine(c.from, c.to);
        EXPECT_EQ(g_spans, c.spans) << "got " << Describe(g_spans);
        ExpectPaintedOnlyBySpans();
    }
}

TEST_F(GLTest, SpanCarriesColourMaterialAndTargetButNoTextureCoordinate)
{
    // Set after SetUp's SetPass, yet the draw must use it, since the pass reads the live material
    // and not a snapshot.
    material.SetColor("_Tint", {1, 0.5f, 1, 1});
    DrawLine({1, 1}, {5, 1}, {0.2f, 1, 0.6f, 1});

    ASSERT_EQ(g_inputs.size(), 1u);
    const SpanInput& in = g_inputs[0];
    EXPECT_EQ(&in.material, &material);
    EXPECT_EQ(in.vertexColor, Color(0.2f, 1, 0.6f, 1));
    EXPECT_EQ(in.uv0, Vector2 {});
    EXPECT_EQ(in.uvStep, Vector2 {});
    EXPECT_EQ(in.targetWidth, 16);
    EXPECT_EQ(in.targetHeight, 8);
    EXPECT_EQ(target.GetPixel(1, 1), Color32(Color(0.2f, 0.5f, 0.6f, 1)));
}

TEST_F(GLTest, PixelMatrixMapsDrawingCoordinatesAndPopRestoresIt)
{
    GL::PushMatrix();
    // Twice the target's size: drawing units are half pixels, y flipped.
    GL::LoadPixelMatrix(0, 32, 16, 0);
    // x 4 to 12 halves to 2 to 6, and y 9 becomes 8 - 9 / 2 = 3.5, hence four pixels from column 2
    // on row 3.
    DrawLine({4, 9}, {12, 9});
    GL::PopMatrix();
    DrawLine({4, 1.5f}, {6, 1.5f});

    EXPECT_EQ(g_spans, (std::vector<RecordedSpan> {{2, 3, 4}, {4, 1, 2}})) << "got " << Describe(g_spans);
}

TEST_F(GLTest, DrawsNothingWithoutTargetOrLivePass)
{
    RenderTexture::active = nullptr;
    DrawLine({1, 1}, {5, 1});
    RenderTexture::active = &target;

    // The shader has only pass 0. The failed call must also end the pass set in SetUp, or the next
    // line would be drawn.
    EXPECT_FALSE(material.SetPass(3));
    DrawLine({1, 2}, {5, 2});

    {
        Material shortLived = material;
        // Must succeed, or the last line would draw nothing merely because no pass was set. Here
        // the pass ends when its material is destroyed at the closing brace.
        ASSERT_TRUE(shortLived.SetPass(0));
    }
    DrawLine({1, 3}, {5, 3});

    EXPECT_TRUE(g_spans.empty()) << "got " << Describe(g_spans);
    for (const auto& pixel : target.Pixels())
        ASSERT_EQ(pixel, kUntouched);
}

}
