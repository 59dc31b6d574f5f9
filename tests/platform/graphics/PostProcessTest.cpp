#include "platform/graphics/PostProcess.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Raster.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/WorldRenderer.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

constexpr int kSize = 32;
const Color32 kBlack {0, 0, 0, 255};

// A small, strong bloom at full size, so one pixel's light is measurable.
std::shared_ptr<PostProcess> TightBloom()
{
    auto bloom = std::make_shared<PostProcess>();
    bloom->downsample = 1;
    bloom->radius = 1.5f;
    bloom->intensity = 8;
    return bloom;
}

int CountLit(const Texture& t)
{
    int lit = 0;
    for (const Color32& p : t.Pixels())
        lit += (p.r | p.g | p.b) != 0 ? 1 : 0;
    return lit;
}

class PostProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearTexture(target, kBlack);
        camera.targetTexture = &target;
        camera.clearColor = false; // keeps what each case paints
    }

    Engine engine;
    RenderTexture target {kSize, kSize};
    Texture framebuffer {4, 4};
    Camera& camera = engine.CreateObject("Glow camera").AddComponent<Camera>();
};

TEST_F(PostProcessTest, OneBrightPixelLightsItsNeighboursOnlyWhileSwitchedOn)
{
    camera.postProcess = TightBloom();
    engine.Start();
    const struct {
        const char* name;
        bool enabled;
    } cases[] = {{"on", true}, {"off", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearTexture(target, kBlack);
        target.SetPixel(16, 16, {255, 255, 255, 255});
        camera.postProcessEnabled = c.enabled;
        RenderCameras(framebuffer);
        EXPECT_EQ(target.GetPixel(16, 16), Color32(255, 255, 255, 255));
        if (c.enabled) {
            for (auto [x, y] : {std::pair {17, 16}, {15, 16}, {16, 17}, {16, 15}, {18, 18}}) {
                SCOPED_TRACE(testing::Message() << "neighbour " << x << "," << y);
                Color32 p = target.GetPixel(x, y);
                EXPECT_GT(p.r, 0);
                EXPECT_EQ(p.r, p.g) << "white light stays white";
                EXPECT_EQ(p.g, p.b);
            }
            EXPECT_GT(target.GetPixel(17, 16).r, target.GetPixel(19, 16).r) << "fading with distance";
            EXPECT_EQ(target.GetPixel(0, 0), kBlack) << "far away";
        } else {
            EXPECT_EQ(CountLit(target), 1);
        }
    }
}

TEST_F(PostProcessTest, OnlyPixelsBrighterThanTheKneeGlow)
{
    const struct {
        const char* name;
        Color32 color;
        bool glows;
    } cases[] = {
        {"dim grey, below the knee", {60, 60, 60, 255}, false},
        {"dark orange, below the knee", {63, 20, 0, 255}, false},
        {"bright grey, above the threshold", {200, 200, 200, 255}, true},
        {"pure blue: the brightest channel counts", {0, 0, 255, 255}, true},
    };
    PostProcess bloom = *TightBloom(); // threshold 0.5, knee from 0.25
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearTexture(target, kBlack);
        for (int y = 14; y < 18; ++y) {
            for (int x = 14; x < 18; ++x)
                target.SetPixel(x, y, c.color);
        }
        bloom.Apply(target);
        EXPECT_EQ(CountLit(target) > 16, c.glows);
        Color32 source = target.GetPixel(15, 15);
        EXPECT_GE(source.r, c.color.r) << "light is only ever added";
        EXPECT_GE(source.b, c.color.b);
        if (!c.glows) {
            EXPECT_EQ(source, c.color);
        }
        if (c.glows) {
            EXPECT_GT(target.GetPixel(19, 15).b, 0);
        }
    }
}

TEST_F(PostProcessTest, QuarterSizeBloomSpreadsABrightStrokeFarAndEvenly)
{
    // A 4-pixel-wide bright bar across the middle, as a neon line makes.
    for (int y = 14; y < 18; ++y) {
        for (int x = 0; x < kSize; ++x)
            target.SetPixel(x, y, {255, 0, 255, 255});
    }
    PostProcess bloom; // the defaults: quarter size, 12 pixels of spread
    bloom.Apply(target);
    EXPECT_GT(target.GetPixel(16, 22).r, 0) << "glow reaches 5 pixels out";
    EXPECT_GT(target.GetPixel(16, 19).r, target.GetPixel(16, 24).r);
    EXPECT_EQ(target.GetPixel(16, 22).g, 0) << "in the stroke's colour";
    // Symmetric about the bar, which sits on the small buffer's grid.
    for (int d = 1; d < 10; ++d)
        EXPECT_NEAR(target.GetPixel(16, 17 + d).r, target.GetPixel(16, 14 - d).r, 1) << d;
}

TEST_F(PostProcessTest, NothingToAddOrBrokenSettingsLeaveTheTargetSafe)
{
    Debug::SetEchoToStderr(false);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        float intensity;
        float radius;
        int downsample;
        bool changes;
    } cases[] = {
        {"intensity 0", 0, 12, 4, false},
        {"intensity not a number: the default", nan, 12, 4, true},
        {"radius not a number, odd downsample", 1, nan, -3, true},
        {"downsample larger than the target", 1, 12, 100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearTexture(target, kBlack);
        for (int y = 12; y < 20; ++y) {
            for (int x = 12; x < 20; ++x)
                target.SetPixel(x, y, {255, 255, 255, 255});
        }
        PostProcess bloom;
        bloom.intensity = c.intensity;
        bloom.radius = c.radius;
        bloom.downsample = c.downsample;
        bloom.Apply(target);
        EXPECT_EQ(CountLit(target) > 64, c.changes);
    }
    RenderTexture empty {0, 0};
    PostProcess().Apply(empty);
    Debug::SetEchoToStderr(true);
}

}
