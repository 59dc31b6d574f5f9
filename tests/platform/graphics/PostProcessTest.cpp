#include "platform/graphics/PostProcess.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Raster.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/WorldRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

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


// The bloom worked out the plain way: every pixel gathered, every pixel
// given its light, in the same steps and order of arithmetic as the bloom
// (four pixels at a time where a row has four left, then one by one), so
// the passing over of dark pixels must come out the same to the byte.
struct Light4 {
    float r = 0, g = 0, b = 0, most = 0;
    Light4 operator+(const Light4& o) const { return {r + o.r, g + o.g, b + o.b, most + o.most}; }
    Light4 operator-(const Light4& o) const { return {r - o.r, g - o.g, b - o.b, most - o.most}; }
    Light4 operator*(float f) const { return {r * f, g * f, b * f, most * f}; }
};

void PlainBloom(Texture& target, const PostProcess& bloom)
{
    const int width = target.Width(), height = target.Height(), ds = std::clamp(bloom.downsample, 1, 16);
    const float threshold = Mathf::Clamp01(bloom.threshold), knee = threshold * Mathf::Clamp01(bloom.softKnee);
    const int w = (width + ds - 1) / ds, h = (height + ds - 1) / ds;
    std::array<float, 256> keep {};
    for (int b = 0; b < 256; ++b) {
        float v = static_cast<float>(b) / 255.0f;
        float eased = 0;
        if (knee > 0) {
            float k = std::clamp(v - threshold + knee, 0.0f, 2 * knee);
            eased = k * k / (4 * knee);
        }
        float kept = std::max(v - threshold, eased);
        if (kept > 0 && v > 0)
            keep[static_cast<size_t>(b)] = kept / v / 255.0f;
    }
    std::vector<Light4> light(static_cast<size_t>(w) * static_cast<size_t>(h));
    auto at = [&](std::vector<Light4>& v, int x, int y) -> Light4& { return v[static_cast<size_t>(x + y * w)]; };
    for (int y = 0; y < height; ++y) {
        for (int lx = 0; lx < w; ++lx) {
            Light4 sum;
            for (int x = lx * ds; x < std::min((lx + 1) * ds, width); ++x) {
                const Color32 p = target.GetPixel(x, y);
                const int brightest = std::max({p.r, p.g, p.b});
                const float f = keep[static_cast<size_t>(brightest)];
                if (f == 0)
                    continue;
                sum.r += static_cast<float>(p.r) * f;
                sum.g += static_cast<float>(p.g) * f;
                sum.b += static_cast<float>(p.b) * f;
                sum.most += static_cast<float>(brightest) * f;
            }
            at(light, lx, y / ds) = at(light, lx, y / ds) + sum;
        }
    }
    for (int ly = 0; ly < h; ++ly) {
        for (int lx = 0; lx < w; ++lx) {
            float scale = 1.0f / static_cast<float>(std::min(ds, height - ly * ds) * std::min(ds, width - lx * ds));
            at(light, lx, ly) = at(light, lx, ly) * scale;
        }
    }
    const float spread = bloom.radius / static_cast<float>(ds);
    const int r = static_cast<int>(std::lround((std::sqrt(4 * spread * spread + 1) - 1) * 0.5f));
    if (r > 0) {
        const float scale = 1.0f / static_cast<float>(2 * r + 1);
        std::vector<Light4> other(light.size());
        for (int pass = 0; pass < 6; ++pass) {
            const bool rows = pass < 3;
            const int n = rows ? w : h, lines = rows ? h : w;
            for (int line = 0; line < lines; ++line) {
                auto in = [&](int i) -> Light4& { return rows ? at(light, i, line) : at(light, line, i); };
                auto out = [&](int i) -> Light4& { return rows ? at(other, i, line) : at(other, line, i); };
                Light4 sum;
                for (int i = 0; i <= r && i < n; ++i)
                    sum = sum + in(i) * 1.0f;
                for (int i = 0; i < n; ++i) {
                    out(i) = sum * scale;
                    if (i + r + 1 < n)
                        sum = sum + in(i + r + 1) * 1.0f;
                    if (i - r >= 0)
                        sum = sum + in(i - r) * -1.0f;
                }
            }
            light.swap(other);
        }
    }
    const float fds = static_cast<float>(ds), gain = bloom.intensity * 255.0f;
    const int fours = width / 4 * 4;
    for (int y = 0; y < height; ++y) {
        float fy = std::max(0.0f, (static_cast<float>(y) + 0.5f) / fds - 0.5f);
        int ly = std::min(static_cast<int>(fy), h - 1), ly1 = std::min(ly + 1, h - 1);
        float ty = fy - static_cast<float>(ly);
        std::vector<Light4> row(static_cast<size_t>(w));
        for (int lx = 0; lx < w; ++lx) {
            const Light4& a = at(light, lx, ly);
            const Light4& b = at(light, lx, ly1);
            row[static_cast<size_t>(lx)] = (a + (b - a) * ty) * gain;
        }
        for (int x = 0; x < width; ++x) {
            float fx = std::max(0.0f, (static_cast<float>(x) + 0.5f) / fds - 0.5f);
            int lx = std::min(static_cast<int>(fx), w - 1);
            const float t = fx - static_cast<float>(lx);
            const Light4& a = row[static_cast<size_t>(lx)];
            const Light4& b = row[static_cast<size_t>(std::min(lx + 1, w - 1))];
            Color32 p = target.GetPixel(x, y);
            auto add = [&](uint8_t channel, float from, float to) {
                if (x < fours) {
                    float steps = std::trunc(from + (to - from) * t + 0.5f);
                    return static_cast<uint8_t>(std::min(255.0f, static_cast<float>(channel) + std::clamp(steps, 0.0f, 255.0f)));
                }
                return static_cast<uint8_t>(std::min(255.0f, static_cast<float>(channel) + from + (to - from) * t + 0.5f));
            };
            target.SetPixel(x, y, {add(p.r, a.r, b.r), add(p.g, a.g, b.g), add(p.b, a.b, b.b), add(p.a, a.most, b.most)});
        }
    }
}

// Dark sky with a few stars, bright strokes and runs of dim pixels, in
// sizes that leave part cells and part groups of four at the edges.
TEST_F(PostProcessTest, PassingOverDarkPixelsGivesWhatThePlainBloomGives)
{
    const struct {
        int width, height, downsample;
        float radius;
    } cases[] = {{203, 117, 4, 9}, {96, 64, 1, 2}, {131, 90, 2, 6}, {150, 77, 8, 12}, {61, 45, 3, 5}, {67, 40, 16, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at 1/" + std::to_string(c.downsample));
        Texture picture(c.width, c.height);
        uint32_t seed = 12345;
        auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                Color32 p {static_cast<uint8_t>(next() >> 29), static_cast<uint8_t>(next() >> 28), static_cast<uint8_t>(next() >> 27), 255};
                if (next() % 97 == 0)
                    p = {255, 250, 230, 255}; // a star
                if (std::abs(x - 2 * y + 20) < 3 || (y > c.height / 2 && x > c.width - 30 && x < c.width - 24))
                    p = {static_cast<uint8_t>(120 + x % 100), 40, 255, static_cast<uint8_t>(200 + y % 50)}; // a stroke
                picture.SetPixel(x, y, p);
            }
        }
        PostProcess bloom;
        bloom.threshold = 0.45f;
        bloom.intensity = 1.2f;
        bloom.radius = c.radius;
        bloom.downsample = c.downsample;
        Texture plain = picture;
        PlainBloom(plain, bloom);
        bloom.Apply(picture);
        int differing = 0;
        for (size_t i = 0; i < plain.Pixels().size(); ++i)
            differing += plain.Pixels()[i] == picture.Pixels()[i] ? 0 : 1;
        EXPECT_EQ(differing, 0);
        EXPECT_GT(CountLit(picture), 0);
    }
}

}
