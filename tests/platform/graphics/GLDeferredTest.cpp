#include "platform/graphics/GL.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/RenderTexture.h"

#include <gtest/gtest.h>

namespace {

// Blends half of the vertex colour over each pixel, so the order and the
// number of times a pixel is drawn both show in the result.
void HalfBlend(const SpanInput& in, Color32* row)
{
    Color32 c(in.vertexColor);
    for (int i = 0; i < in.count; ++i) {
        row[i].r = static_cast<uint8_t>((row[i].r + c.r) / 2);
        row[i].g = static_cast<uint8_t>((row[i].g + c.g) / 2);
        row[i].b = static_cast<uint8_t>((row[i].b + c.b) / 2);
    }
}

void DrawMany(RenderTexture& target, bool deferred)
{
    Material material(std::make_shared<const Shader>(Shader {"half", {HalfBlend}}));
    RenderTexture::active = &target;
    material.SetPass(0);
    if (deferred)
        GL::BeginDeferred();
    // Overlapping lines on every row, in colours that depend on their order,
    // enough pixels for the batch to be split over threads.
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < target.Height(); ++y) {
            GL::Begin(GL::LINES);
            GL::Color(Color {static_cast<float>(pass) / 3.0f, static_cast<float>(y % 7) / 7.0f, 1, 1});
            GL::Vertex3(static_cast<float>((y * 13 + pass * 101) % 300), static_cast<float>(y), 0);
            GL::Vertex3(static_cast<float>(target.Width()), static_cast<float>(y), 0);
            GL::End();
        }
    }
    if (deferred)
        GL::FlushDeferred();
    GL::ClearActivePass();
    RenderTexture::active = nullptr;
}

TEST(GLDeferredTest, DeferredLinesDrawExactlyAsImmediateOnes)
{
    RenderTexture immediate(640, 900), deferred(640, 900);
    DrawMany(immediate, false);
    DrawMany(deferred, true);
    EXPECT_EQ(deferred.GetPixels32(), immediate.GetPixels32());
}

} // namespace
