#include "platform/graphics/Raster.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

constexpr Color32 kBlack { 0, 0, 0, 255 };
constexpr Color32 kWhite { 255, 255, 255, 255 };
constexpr Color32 kBackground { 10, 20, 30, 255 };
constexpr Rect kFullUV { 0, 0, 1, 1 };

Texture MakeTexture(int width, int height, const std::function<Color32(int, int)>& pixel,
    FilterMode filter = FilterMode::Bilinear)
{
    Texture texture(width, height);
    texture.filterMode = filter;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            texture.SetPixel(x, y, pixel(x, y));
    }
    return texture;
}

Texture Solid(int width, int height, Color32 color)
{
    return MakeTexture(width, height, [color](int, int) { return color; });
}

Texture RandomOpaque(int width, int height, uint64_t seed, FilterMode filter)
{
    Random random(seed);
    auto byte = [&random] { return static_cast<uint8_t>(random.Range(0, 256)); };
    return MakeTexture(width, height, [&](int, int) { return Color32(byte(), byte(), byte(), 255); }, filter);
}

std::string Describe(Color32 c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", "
        + std::to_string(c.a) + ")";
}

void ExpectNear(Color32 actual, Color32 expected, int tolerance, const std::string& where)
{
    bool near = std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance
        && std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.a - expected.a) <= tolerance;
    EXPECT_TRUE(near) << where << ": got " << Describe(actual) << ", expected " << Describe(expected) << " +-"
                      << tolerance;
}

// Every pixel inside `inside` must satisfy `check`, every other one still be `outside`.
void ExpectRegion(const Texture& texture, const IntRect& inside, const std::function<void(int, int)>& check,
    Color32 outside)
{
    for (int y = 0; y < texture.Height(); ++y) {
        for (int x = 0; x < texture.Width(); ++x) {
            if (x >= inside.x0 && x < inside.x1 && y >= inside.y0 && y < inside.y1)
                check(x, y);
            else
                EXPECT_EQ(texture.GetPixel(x, y), outside) << "pixel (" << x << ", " << y << ") should be untouched";
        }
    }
}

class RasterTest : public testing::Test {
protected:
    void SetUp() override
    {
        Debug::SetEchoToStderr(false);
        ClearTexture(m_dst, kBackground);
    }
    void TearDown() override { Debug::SetEchoToStderr(true); }

    Texture m_dst { 16, 16 };
};

TEST_F(RasterTest, OpaqueUntintedOneToOneDrawCopiesTexelsExactly)
{
    for (FilterMode filter : {FilterMode::Point, FilterMode::Bilinear}) {
        SCOPED_TRACE(filter == FilterMode::Point ? "point" : "bilinear");
        Texture source = RandomOpaque(8, 8, 7, filter);

        ClearTexture(m_dst, kBackground);
        DrawTexture(m_dst, {3, 5, 8, 8}, source, kFullUV, Color::White(), IntRect::Of(m_dst));
        ExpectRegion(m_dst, {3, 5, 11, 13},
            [&](int x, int y) { EXPECT_EQ(m_dst.GetPixel(x, y), source.GetPixel(x - 3, y - 5)); }, kBackground);

        // A quarter of the texture, as a sprite sheet cell, copies just as exactly.
        ClearTexture(m_dst, kBackground);
        DrawTexture(m_dst, {1, 2, 4, 4}, source, {0.5f, 0.25f, 0.5f, 0.5f}, Color::White(), IntRect::Of(m_dst));
        ExpectRegion(m_dst, {1, 2, 5, 6},
            [&](int x, int y) { EXPECT_EQ(m_dst.GetPixel(x, y), source.GetPixel(x - 1 + 4, y - 2 + 2)); }, kBackground);
    }
}

TEST_F(RasterTest, WholeNumberPointStretchRepeatsTexelsExactly)
{
    Texture source = RandomOpaque(4, 4, 3, FilterMode::Point);
    DrawTexture(m_dst, {2, 2, 8, 12}, source, kFullUV, Color::White(), IntRect::Of(m_dst));
    ExpectRegion(m_dst, {2, 2, 10, 14},
        [&](int x, int y) { EXPECT_EQ(m_dst.GetPixel(x, y), source.GetPixel((x - 2) / 2, (y - 2) / 3)); }, kBackground);

    // A negative uv width mirrors the image.
    ClearTexture(m_dst, kBackground);
    DrawTexture(m_dst, {0, 0, 4, 4}, source, {1, 0, -1, 1}, Color::White(), IntRect::Of(m_dst));
    ExpectRegion(m_dst, {0, 0, 4, 4},
        [&](int x, int y) { EXPECT_EQ(m_dst.GetPixel(x, y), source.GetPixel(3 - x, y)); }, kBackground);

    // With Repeat, uv beyond 1 tiles the texture.
    source.wrapMode = WrapMode::Repeat;
    ClearTexture(m_dst, kBackground);
    DrawTexture(m_dst, {0, 0, 8, 4}, source, {0, 0, 2, 1}, Color::White(), IntRect::Of(m_dst));
    ExpectRegion(m_dst, {0, 0, 8, 4},
        [&](int x, int y) { EXPECT_EQ(m_dst.GetPixel(x, y), source.GetPixel(x % 4, y)); }, kBackground);
}

TEST_F(RasterTest, OpaqueFillOnWholePixelsSetsExactlyThosePixels)
{
    Color color { 0.3f, 0.6f, 0.9f, 1 };
    FillRect(m_dst, {2, 3, 5, 4}, color, IntRect::Of(m_dst));
    ExpectRegion(m_dst, {2, 3, 7, 7}, [&](int x, int y) { EXPECT_EQ(m_dst.GetPixel(x, y), Color32(color)); }, kBackground);
}

// Source-over with straight alpha on both sides, destination alpha included.
struct BlendCase {
    const char* name;
    Color32 destination;
    Color color; // drawn as a fill, as a tint of white and as a texel
    Color32 expected;
    int tolerance;
};

const BlendCase kBlendCases[] = {
    {"half white over black", kBlack, {1, 1, 1, 0.5f}, {128, 128, 128, 255}, 1},
    {"opaque over anything", {1, 2, 3, 4}, {0, 1, 0, 1}, {0, 255, 0, 255}, 0},
    {"alpha zero changes nothing", {40, 50, 60, 70}, {1, 0, 0, 0}, {40, 50, 60, 70}, 0},
    {"over transparent keeps the colour", {0, 0, 0, 0}, {1, 1, 1, 0.5f}, {255, 255, 255, 128}, 1},
    {"over half-transparent black", {0, 0, 0, 128}, {1, 1, 1, 0.5f}, {170, 170, 170, 191}, 1},
    {"quarter red over white", kWhite, {1, 0, 0, 0.25f}, {255, 191, 191, 255}, 1},
};

TEST_F(RasterTest, BlendsSourceOverStraightAlpha)
{
    Texture white = Solid(2, 2, kWhite);
    for (const BlendCase& c : kBlendCases) {
        SCOPED_TRACE(c.name);
        ClearTexture(m_dst, c.destination);
        FillRect(m_dst, {0, 0, 2, 2}, c.color, IntRect::Of(m_dst));
        ExpectNear(m_dst.GetPixel(1, 1), c.expected, c.tolerance, "fill");

        ClearTexture(m_dst, c.destination);
        DrawTexture(m_dst, {0, 0, 2, 2}, white, kFullUV, c.color, IntRect::Of(m_dst));
        ExpectNear(m_dst.GetPixel(1, 1), c.expected, c.tolerance, "tinted white texture");

        // Stretched, so that the filtered path blends rather than the 1:1 one.
        Texture texel = Solid(2, 2, Color32(c.color));
        ClearTexture(m_dst, c.destination);
        DrawTexture(m_dst, {0, 0, 4, 4}, texel, kFullUV, Color::White(), IntRect::Of(m_dst));
        ExpectNear(m_dst.GetPixel(1, 1), c.expected, c.tolerance, "stretched texel");
        EXPECT_EQ(m_dst.GetPixel(5, 5), c.destination) << "outside the rect";
    }
}

TEST_F(RasterTest, TintMultipliesColourAndZeroAlphaDrawsNothing)
{
    Texture source = RandomOpaque(4, 4, 11, FilterMode::Bilinear);
    DrawTexture(m_dst, {0, 0, 4, 4}, source, kFullUV, {1, 0.5f, 0, 1}, IntRect::Of(m_dst));
    Color32 texel = source.GetPixel(2, 1);
    ExpectNear(m_dst.GetPixel(2, 1), {texel.r, static_cast<uint8_t>(texel.g / 2), 0, 255}, 1, "tinted");

    ClearTexture(m_dst, kBackground);
    for (Rect rect : {Rect {0, 0, 4, 4}, Rect {0.5f, 0.25f, 9.3f, 7.1f}})
        DrawTexture(m_dst, rect, source, kFullUV, {1, 1, 1, 0}, IntRect::Of(m_dst));
    FillRect(m_dst, {0, 0, 16, 16}, {1, 1, 1, 0}, IntRect::Of(m_dst));
    ExpectRegion(m_dst, {}, [](int, int) {}, kBackground);
}

// White over black, so each pixel reads back as the area the rect covers of it.
struct CoverageCase {
    const char* name;
    Rect rect;
    std::vector<std::pair<IntRect, uint8_t>> expected; // everything else stays black
};

TEST_F(RasterTest, PartlyCoveredPixelsBlendByCoveredArea)
{
    const CoverageCase cases[] = {
        {"half-pixel offset", {2.5f, 0, 3, 1}, {{{2, 0, 3, 1}, 128}, {{3, 0, 5, 1}, 255}, {{5, 0, 6, 1}, 128}}},
        {"thinner than a pixel", {4.25f, 2, 0.5f, 1}, {{{4, 2, 5, 3}, 128}}},
        {"ragged right edge", {1, 1, 1.75f, 1}, {{{1, 1, 2, 2}, 255}, {{2, 1, 3, 2}, 191}}},
        {"quarter corners", {1.5f, 1.5f, 2, 2},
            {{{1, 1, 2, 2}, 64}, {{2, 1, 3, 2}, 128}, {{3, 1, 4, 2}, 64}, {{1, 2, 2, 3}, 128}, {{2, 2, 3, 3}, 255},
                {{3, 2, 4, 3}, 128}, {{1, 3, 2, 4}, 64}, {{2, 3, 3, 4}, 128}, {{3, 3, 4, 4}, 64}}},
    };
    Texture white = Solid(3, 3, kWhite);
    for (const CoverageCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool fill : {true, false}) {
            SCOPED_TRACE(fill ? "fill" : "texture");
            ClearTexture(m_dst, kBlack);
            if (fill)
                FillRect(m_dst, c.rect, Color::White(), IntRect::Of(m_dst));
            else
                DrawTexture(m_dst, c.rect, white, kFullUV, Color::White(), IntRect::Of(m_dst));
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    uint8_t level = 0;
                    for (const auto& [area, value] : c.expected) {
                        if (x >= area.x0 && x < area.x1 && y >= area.y0 && y < area.y1)
                            level = value;
                    }
                    ExpectNear(m_dst.GetPixel(x, y), {level, level, level, 255}, 1,
                        "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")");
                }
            }
        }
    }
}

struct ClipCase {
    const char* name;
    Rect rect;
    IntRect clip;
    IntRect expected;
};

TEST_F(RasterTest, DrawsOnlyInsideClipAndDestination)
{
    constexpr float kHuge = 1e30f;
    const ClipCase cases[] = {
        {"inside", {2, 2, 4, 4}, {0, 0, 16, 16}, {2, 2, 6, 6}},
        {"hanging off the bottom-left", {-3, -2, 6, 5}, {0, 0, 16, 16}, {0, 0, 3, 3}},
        {"hanging off the top-right", {12, 13, 8, 8}, {0, 0, 16, 16}, {12, 13, 16, 16}},
        {"cut by the clip", {1, 1, 10, 10}, {4, 3, 8, 20}, {4, 3, 8, 11}},
        {"clip larger than the texture", {-5, -5, 30, 30}, {-100, -100, 100, 100}, {0, 0, 16, 16}},
        {"clip beside the rect", {1, 1, 4, 4}, {8, 8, 12, 12}, {}},
        {"inverted clip", {1, 1, 4, 4}, {10, 10, 2, 2}, {}},
        {"fully outside", {20, 3, 4, 4}, {0, 0, 16, 16}, {}},
        {"zero size", {3, 3, 0, 5}, {0, 0, 16, 16}, {}},
        {"negative size", {8, 8, -4, 4}, {0, 0, 16, 16}, {}},
        {"huge", {-kHuge, -kHuge, 2 * kHuge, 2 * kHuge}, {0, 0, 16, 16}, {0, 0, 16, 16}},
        {"huge but away", {kHuge, 0, kHuge, 4}, {0, 0, 16, 16}, {}},
    };
    Texture point = Solid(3, 3, kWhite);
    point.filterMode = FilterMode::Point;
    Texture oneToOne = Solid(30, 30, kWhite);
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto isWhite = [&](int x, int y) { EXPECT_EQ(m_dst.GetPixel(x, y), kWhite) << x << ", " << y; };

        ClearTexture(m_dst, kBackground);
        FillRect(m_dst, c.rect, Color::White(), c.clip);
        ExpectRegion(m_dst, c.expected, isWhite, kBackground);

        ClearTexture(m_dst, kBackground);
        DrawTexture(m_dst, c.rect, point, kFullUV, Color::White(), c.clip);
        ExpectRegion(m_dst, c.expected, isWhite, kBackground);

        // Sized to the rect where that is possible, to go through the 1:1 copy.
        Rect uv { 0, 0, c.rect.width / 30, c.rect.height / 30 };
        ClearTexture(m_dst, kBackground);
        DrawTexture(m_dst, c.rect, oneToOne, uv, Color::White(), c.clip);
        ExpectRegion(m_dst, c.expected, isWhite, kBackground);
    }
}

TEST_F(RasterTest, BrokenValuesAndEmptyTexturesDrawNothing)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    Texture source = Solid(4, 4, kWhite);
    Texture empty(0, 0);
    IntRect all = IntRect::Of(m_dst);

    FillRect(m_dst, {kNaN, 0, 4, 4}, Color::White(), all);
    FillRect(m_dst, {0, 0, kInf, 4}, Color::White(), all);
    FillRect(m_dst, {0, 0, 4, 4}, {1, kNaN, 1, 1}, all);
    DrawTexture(m_dst, {0, 0, 4, kNaN}, source, kFullUV, Color::White(), all);
    DrawTexture(m_dst, {0, 0, 4, 4}, source, {0, kInf, 1, 1}, Color::White(), all);
    DrawTexture(m_dst, {0, 0, 4, 4}, source, kFullUV, {1, 1, 1, kNaN}, all);
    DrawTexture(m_dst, {0, 0, 4, 4}, empty, kFullUV, Color::White(), all);
    StretchCopy(m_dst, empty);
    ExpectRegion(m_dst, {}, [](int, int) {}, kBackground);

    // Nothing to draw into is not an error either.
    ClearTexture(empty, kWhite);
    FillRect(empty, {0, 0, 4, 4}, Color::White(), {0, 0, 4, 4});
    DrawTexture(empty, {0, 0, 4, 4}, source, kFullUV, Color::White(), {0, 0, 4, 4});
    StretchCopy(empty, source);
}

TEST_F(RasterTest, BilinearSamplesBetweenTexelsAtHalfPixelOffsets)
{
    // Texels 0, 60 / 120, 240: drawn half a pixel up and right, pixel (1, 1)
    // sits on the corner shared by all four texels.
    auto grey = [](uint8_t v) { return Color32(v, v, v, 255); };
    const uint8_t levels[2][2] = {{0, 60}, {120, 240}};
    for (FilterMode filter : {FilterMode::Bilinear, FilterMode::Point}) {
        SCOPED_TRACE(filter == FilterMode::Point ? "point" : "bilinear");
        Texture source = MakeTexture(2, 2, [&](int x, int y) { return grey(levels[y][x]); }, filter);
        ClearTexture(m_dst, kBlack);
        DrawTexture(m_dst, {0.5f, 0.5f, 2, 2}, source, kFullUV, Color::White(), IntRect::Of(m_dst));
        ExpectNear(m_dst.GetPixel(1, 1), grey(filter == FilterMode::Point ? 240 : 105), 1, "corner");

        // Along one axis only, halfway between 0 and 60.
        ClearTexture(m_dst, kBlack);
        DrawTexture(m_dst, {3.5f, 4, 2, 2}, source, kFullUV, Color::White(), IntRect::Of(m_dst));
        ExpectNear(m_dst.GetPixel(4, 4), grey(filter == FilterMode::Point ? 60 : 30), 1, "edge midpoint");
    }
}

TEST_F(RasterTest, ResultDoesNotDependOnPositionWithinARow)
{
    // Rows of wide draws go through a few pixels at a time with the odd end
    // pixels on their own, so every column of a row of identical inputs must
    // come out identical, whatever the colours and alphas.
    Random random(5);
    auto byte = [&random] { return static_cast<uint8_t>(random.Range(0, 256)); };
    auto anyAlpha = [&] { return random.Range(0, 3) == 0 ? static_cast<uint8_t>(random.Range(0, 2) * 255) : byte(); };
    constexpr int kRows = 64;
    std::vector<Color32> sourceRows, backgroundRows;
    for (int y = 0; y < kRows; ++y) {
        sourceRows.push_back({byte(), byte(), byte(), anyAlpha()});
        backgroundRows.push_back({byte(), byte(), byte(), anyAlpha()});
    }
    Texture source = MakeTexture(7, kRows, [&](int, int y) { return sourceRows[static_cast<size_t>(y)]; });
    const Rect stretched[] = {{0, 0, 7, kRows}, {0.5f, 0, 6.3f, kRows}, {0, 0, 5.2f, kRows}};
    for (Color tint : {Color::White(), Color {0.9f, 0.4f, 0.7f, 0.6f}}) {
        for (const Rect& rect : stretched) {
            Texture target = MakeTexture(7, kRows, [&](int, int y) { return backgroundRows[static_cast<size_t>(y)]; });
            DrawTexture(target, rect, source, {0, 0, 1, 1}, tint, IntRect::Of(target));
            FillRect(target, {0, 0, 7, kRows / 2.0f}, {0.2f, 0.8f, 0.5f, 0.3f}, IntRect::Of(target));
            int firstFull = static_cast<int>(std::ceil(rect.x));
            int lastFull = static_cast<int>(std::floor(rect.xMax())) - 1;
            for (int y = 0; y < kRows; ++y) {
                for (int x = firstFull + 1; x <= lastFull; ++x)
                    ASSERT_EQ(target.GetPixel(x, y), target.GetPixel(firstFull, y)) << "column " << x << ", row " << y;
            }
        }
    }
}

TEST_F(RasterTest, StretchCopyTwoByTwoToFourByFour)
{
    const Color32 texels[2][2] = {{{0, 100, 200, 255}, {200, 0, 40, 255}}, {{80, 240, 0, 255}, {255, 255, 255, 255}}};
    for (FilterMode filter : {FilterMode::Point, FilterMode::Bilinear}) {
        SCOPED_TRACE(filter == FilterMode::Point ? "point" : "bilinear");
        Texture source = MakeTexture(2, 2, [&](int x, int y) { return texels[y][x]; }, filter);
        Texture target = Solid(4, 4, {9, 9, 9, 9});
        StretchCopy(target, source);
        // Pixel centres of the 4x4 fall a quarter and three quarters of the
        // way between texel centres; the outer ones clamp to the edge texels.
        const double weights[4] = {0, 0.25, 0.75, 1};
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                Color32 expected = texels[y / 2][x / 2];
                if (filter == FilterMode::Bilinear) {
                    double wx = weights[x], wy = weights[y];
                    auto mix = [&](uint8_t Color32::*channel) {
                        double bottom = (1 - wx) * (texels[0][0].*channel) + wx * (texels[0][1].*channel);
                        double top = (1 - wx) * (texels[1][0].*channel) + wx * (texels[1][1].*channel);
                        return static_cast<uint8_t>(std::lround((1 - wy) * bottom + wy * top));
                    };
                    expected = {mix(&Color32::r), mix(&Color32::g), mix(&Color32::b), 255};
                }
                ExpectNear(target.GetPixel(x, y), expected, filter == FilterMode::Point ? 0 : 1,
                    "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")");
            }
        }
    }
}

TEST_F(RasterTest, StretchCopyReplacesInsteadOfBlending)
{
    const Color32 seeThrough { 200, 100, 50, 3 };
    Texture source = Solid(4, 4, seeThrough);
    Texture sameSize = Solid(4, 4, kWhite);
    StretchCopy(sameSize, source);
    ExpectRegion(sameSize, {0, 0, 4, 4}, [&](int x, int y) { EXPECT_EQ(sameSize.GetPixel(x, y), seeThrough); }, {});

    source.filterMode = FilterMode::Point;
    Texture larger = Solid(7, 5, kWhite);
    StretchCopy(larger, source);
    ExpectRegion(larger, {0, 0, 7, 5}, [&](int x, int y) { EXPECT_EQ(larger.GetPixel(x, y), seeThrough); }, {});
}

TEST_F(RasterTest, BilinearEdgesNextToTransparentTexelsHaveNoFringe)
{
    // Opaque red beside fully transparent green: filtering must fade the red
    // out, never mix in the green (or the black) nobody can see.
    Texture source = MakeTexture(
        4, 1, [](int x, int) { return x < 2 ? Color32(255, 0, 0, 255) : Color32(0, 255, 0, 0); }, FilterMode::Bilinear);

    ClearTexture(m_dst, kWhite);
    DrawTexture(m_dst, {0, 0, 13, 3}, source, kFullUV, Color::White(), IntRect::Of(m_dst));
    int faded = 0;
    for (int x = 0; x < 16; ++x) {
        Color32 c = m_dst.GetPixel(x, 1);
        EXPECT_EQ(c.r, 255) << "x " << x;
        EXPECT_EQ(c.g, c.b) << "x " << x;
        faded += c.g > 0 && c.g < 255;
    }
    EXPECT_GT(faded, 0) << "the edge should fade over a few pixels";

    // Drawn into a transparent layer, and copied into one, the colour stays red
    // wherever anything shows.
    ClearTexture(m_dst, {0, 0, 0, 0});
    DrawTexture(m_dst, {0, 0, 13, 3}, source, kFullUV, Color::White(), IntRect::Of(m_dst));
    Texture copy(13, 3);
    StretchCopy(copy, source);
    for (int x = 0; x < 13; ++x) {
        for (const Texture* layer : {&m_dst, &copy}) {
            Color32 c = layer->GetPixel(x, 1);
            if (c.a > 0)
                ExpectNear(c, {255, 0, 0, c.a}, 1, "x " + std::to_string(x));
        }
    }
}

}
