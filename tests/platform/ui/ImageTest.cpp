#include "platform/ui/Image.h"

#include "platform/core/Engine.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/Shader.h"
#include "platform/graphics/Texture.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

namespace {

// Writes what the pass is told: u and v as red and green, the tint's blue
// as blue.
void ReportPass(const SpanInput& in, Color32* row)
{
    for (int i = 0; i < in.count; ++i) {
        float u = in.uv0.x + in.uvStep.x * static_cast<float>(i);
        float v = in.uv0.y + in.uvStep.y * static_cast<float>(i);
        row[i] = Color32(Color {u, v, in.vertexColor.b, 1});
    }
}

// An 8 x 4 image whose lower-left corner is at pixel (4, 6) of a 16 x 16
// target, with no canvas above it.
class ImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameObject& object = engine.CreateObject("Image", nullptr, std::make_unique<RectTransform>());
        auto& rt = *object.transformAs<RectTransform>();
        rt.sizeDelta = {8, 4};
        rt.rootScreenPivot = {8, 8};
        image = &object.AddComponent<Image>();
        image->color = {1, 1, 0.5f, 1};
        ClearTexture(target, Color32 {0, 0, 0, 0});
    }
    void Draw(IntRect clip)
    {
        UiDrawContext ctx {target, clip, 1};
        image->Draw(ctx);
    }

    Engine engine;
    Image* image = nullptr;
    Texture target {16, 16};
};

TEST_F(ImageTest, AMaterialPassShadesTheCoveredPixelsAfterTheSprite)
{
    image->material = std::make_shared<Material>(std::make_shared<const Shader>(Shader {"Report", {&ReportPass}}));
    Draw(IntRect::Of(target));
    // Centres of the first and last columns and rows: u = 0.5/8 and 7.5/8,
    // v = 0.5/4 and 3.5/4.
    EXPECT_EQ(target.GetPixel(4, 6), Color32(Color {0.0625f, 0.125f, 0.5f, 1}));
    EXPECT_EQ(target.GetPixel(11, 9), Color32(Color {0.9375f, 0.875f, 0.5f, 1}));
    const int outside[][2] = {{3, 6}, {12, 6}, {4, 5}, {4, 10}};
    for (auto& xy : outside)
        EXPECT_EQ(target.GetPixel(xy[0], xy[1]).a, 0) << xy[0] << ", " << xy[1] << " lies outside the image";

    ClearTexture(target, Color32 {0, 0, 0, 0});
    Draw({0, 0, 8, 16});
    EXPECT_EQ(target.GetPixel(7, 6).a, 255);
    EXPECT_EQ(target.GetPixel(8, 6).a, 0) << "the clip holds";
}

TEST_F(ImageTest, AMaterialWithoutPassesDrawsThePlainImage)
{
    image->material = std::make_shared<Material>(std::make_shared<const Shader>(Shader {"Empty", {}}));
    Draw(IntRect::Of(target));
    EXPECT_EQ(target.GetPixel(4, 6), (Color32 {255, 255, 127, 255}));
}

}
