/*
 * Compares resized textures pixel by pixel with references worked out here from the untouched
 * source. Source pictures are made from a function of position or a seeded generator, resized in
 * place or into a new copy, and handed to ExpectPixels along with a function that gives the
 * expected colour. The in-place references come in two strengths: exact arithmetic on sizes chosen
 * to suit it, and a plain float version that must match on awkward sizes too. Processor count, row
 * loops and log are static state shared by the tests, so the fixtures reset them around each one.
 */
#include "imaging/TextureScale.h"

#include "imaging/ResampleRows.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/graphics/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Band = TextureScale::ThreadData;
using Filter = TextureScale::ImageFilterMode;

// Calls pixel once for each position, row by row from row 0 with x running fastest. Callbacks that
// draw from a Random rely on that fixed order to give the same picture for the same seed.
Texture MakeTexture(int width, int height, const std::function<Color32(int, int)>& pixel,
    TextureFormat format = TextureFormat::RGBA32)
{
    Texture texture(width, height, format);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            texture.SetPixel(x, y, pixel(x, y));
    }
    return texture;
}

// Each pixel names its own position, so a point sample shows where it came from.
Texture Coordinates(int width, int height)
{
    // Red and green alone tell positions apart as long as neither side exceeds 256; beyond that
    // the casts wrap and two pixels could look alike.
    return MakeTexture(width, height, [](int x, int y) {
        return Color32(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x * 3 + y * 5),
            static_cast<uint8_t>(255 - x - y));
    });
}

Texture RandomPixels(int width, int height, uint64_t seed)
{
    Random random(seed);
    auto byte = [&random] { return static_cast<uint8_t>(random.Range(0, 256)); };
    return MakeTexture(width, height, [&](int, int) { return Color32(byte(), byte(), byte(), byte()); });
}

// Channels are 16k where x + y is even and 16k + 1 where it is odd. A blend
// with weights of 0, 1/4, 1/2 or 3/4 across and up then lands at least 1/16
// away from a whole byte value unless it lands on a pixel, so the float blend
// truncates to the same byte as the exact one and the two can be compared
// byte for byte.
Texture Checkered(int width, int height, uint64_t seed)
{
    Random random(seed);
    return MakeTexture(width, height, [&](int x, int y) {
        // Take 32 at an even pixel and 49 at its odd neighbour: a quarter of the way across is 32
        // + 17 / 4 = 36.25, well clear of 36 and 37, so a small float error cannot change the
        // truncated byte.
        auto channel = [&] { return static_cast<uint8_t>(random.Range(0, 16) * 16 + (x + y) % 2); };
        // Separate declarations draw red, green and blue in that order, with alpha after them, so
        // the picture depends on the seed alone.
        uint8_t r = channel(), g = channel(), b = channel();
        return Color32(r, g, b, channel());
    });
}

std::string Describe(Color32 c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", "
        + std::to_string(c.a) + ")";
}

// The expected function is asked for each destination pixel, so it should read from a kept source
// and not from the texture that was resized.
void ExpectPixels(const Texture& actual, int width, int height, const std::function<Color32(int, int)>& expected)
{
    // A wrong size leaves this helper before a pixel is read outside the texture. ASSERT returns
    // only from here, so the calling test carries on with its next case.
    ASSERT_EQ(actual.Width(), width);
    ASSERT_EQ(actual.Height(), height);
    int mismatches = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Color32 want = expected(x, y);
            Color32 got = actual.GetPixel(x, y);
            // The count goes up only for a differing pixel, because && stops at an equal one. The
            // first five are described and the rest only counted, which keeps a wholly wrong
            // picture from flooding the output.
            if (got != want && ++mismatches <= 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): got " << Describe(got) << ", expected "
                              << Describe(want);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Exact bilinear blend of four bytes, truncated the way colours become bytes.
uint8_t Blend(double c00, double c10, double c01, double c11, double tx, double ty)
{
    // Across first, then up: c00 and c10 are the lower row, c01 and c11 the upper one.
    double low = c00 + (c10 - c00) * tx;
    double high = c01 + (c11 - c01) * tx;
    // The 1e-9 saves a whole result that double rounding left a hair low from being floored to the
    // byte below. It is far smaller than the 1/16 that Checkered keeps between a blend and the
    // next whole value.
    return static_cast<uint8_t>(std::floor(low + (high - low) * ty + 1e-9));
}

// The corners may coincide: callers hold x1 and y1 at the last column and row, and the blend is
// then between a pixel and itself, whatever the weight.
Color32 Blend(const Texture& source, int x0, int x1, int y0, int y1, double tx, double ty)
{
    Color32 a = source.GetPixel(x0, y0), b = source.GetPixel(x1, y0);
    Color32 c = source.GetPixel(x0, y1), d = source.GetPixel(x1, y1);
    return Color32(Blend(a.r, b.r, c.r, d.r, tx, ty), Blend(a.g, b.g, c.g, d.g, tx, ty),
        Blend(a.b, b.b, c.b, d.b, tx, ty), Blend(a.a, b.a, c.a, d.a, tx, ty));
}

// Keeps one test's log lines and processor count from reaching the next. Tests that provoke log
// messages look for them in the stored lines, so the echo to stderr is off while they run.
class TextureScaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Debug::SetEchoToStderr(false);
        Debug::ClearLines();
    }
    void TearDown() override
    {
        // Several tests pin the count and leave it so; without this the last value would still
        // hold for the tests after them.
        TextureScale::OverrideProcessorCount(0);
        Debug::SetEchoToStderr(true);
    }

    // Finds part anywhere in a line logged since the last ClearLines. Lines are not used up by
    // looking, so a test that checks several cases has to clear between them.
    static bool Logged(const std::string& part)
    {
        for (const std::string& line : Debug::Lines()) {
            if (line.find(part) != std::string::npos)
                return true;
        }
        return false;
    }
};

// Each band is a first row and the row after its last, so neighbouring bands share a number but no
// row.
struct BandCase {
    int processors;
    int newHeight;
    std::vector<Band> bands;
};

TEST_F(TextureScaleTest, BandsSplitRowsOverProcessorsWithTheRemainderLast)
{
    // Ten rows on 4 processors are 10 / 4 = 2 a band, and the last band runs from 6 to 10 to take
    // up the remainder. There are never more bands than rows, as 3 rows on 8 processors show, and
    // a count of 0 works as one processor.
    const BandCase cases[] = {
        {4, 10, {{0, 2}, {2, 4}, {4, 6}, {6, 10}}},
        {8, 3, {{0, 1}, {1, 2}, {2, 3}}},
        {1, 7, {{0, 7}}},
        {8, 1, {{0, 1}}},
        {0, 5, {{0, 5}}},
        {3, 9, {{0, 3}, {3, 6}, {6, 9}}},
        {5, 6, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 6}}},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.processors) + " processors, " + std::to_string(c.newHeight) + " rows");
        EXPECT_EQ(TextureScale::Bands(c.processors, c.newHeight), c.bands);
    }
}

struct SizeCase {
    int width;
    int height;
    int newWidth;
    int newHeight;
};

std::string Describe(const SizeCase& c)
{
    return std::to_string(c.width) + "x" + std::to_string(c.height) + " to " + std::to_string(c.newWidth) + "x"
        + std::to_string(c.newHeight);
}

TEST_F(TextureScaleTest, PointTakesTheSourcePixelAtTheScaledPosition)
{
    const SizeCase cases[] = {
        {4, 4, 2, 2}, // destination (x, y) is source (2x, 2y)
        {1, 1, 3, 2},
        {5, 3, 3, 7},
        {3, 3, 8, 8},
        {7, 5, 1, 1},
        {16, 9, 5, 4},
        {33, 17, 61, 5},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(Describe(c));
        const Texture source = Coordinates(c.width, c.height);
        // The resize overwrites its argument, so the source is kept apart for working out the
        // expected pixels.
        Texture texture = source;
        TextureScale::Point(texture, c.newWidth, c.newHeight);
        ExpectPixels(texture, c.newWidth, c.newHeight, [&](int x, int y) {
            // Integer division gives the exact rounded-down position: from 5 to 3 wide, x = 2
            // reads column 10 / 3 = 3.
            return source.GetPixel(x * c.width / c.newWidth, y * c.height / c.newHeight);
        });
    }
}

// Sizes whose steps (size - 1) / new size are multiples of 1/4, so the exact
// reference and the float blend agree to the byte (see Checkered).
TEST_F(TextureScaleTest, BilinearBlendsTheFourPixelsAroundTheScaledPosition)
{
    const SizeCase cases[] = {
        {3, 3, 2, 2}, // step 1: (0, 0) and (1, 1) are source pixels
        {3, 3, 4, 4},
        {2, 2, 4, 4},
        {5, 3, 2, 8},
        {3, 5, 4, 8},
        {9, 5, 4, 16},
        {1, 1, 3, 3},
        {5, 1, 8, 2},
        {1, 3, 4, 8},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(Describe(c));
        const Texture source = Checkered(c.width, c.height, 7);
        Texture texture = source;
        TextureScale::Bilinear(texture, c.newWidth, c.newHeight);
        // The step counts from size - 1, so the last destination pixel stops short of the last
        // source pixel. From 3 to 4 wide the step is 2 / 4 = 0.5, and x = 3 lies at 1.5, half of
        // column 1 and half of column 2. A side of one pixel has step 0.
        const double stepX = static_cast<double>(c.width - 1) / c.newWidth;
        const double stepY = static_cast<double>(c.height - 1) / c.newHeight;
        ExpectPixels(texture, c.newWidth, c.newHeight, [&](int x, int y) {
            double sx = x * stepX, sy = y * stepY;
            int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
            return Blend(source, x0, std::min(x0 + 1, c.width - 1), y0, std::min(y0 + 1, c.height - 1), sx - x0,
                sy - y0);
        });
    }
}

TEST_F(TextureScaleTest, BilinearAtStepOneKeepsSourcePixels)
{
    // With step (3 - 1) / 2 = 1 both weights are zero, so nothing is blended and arbitrary bytes
    // can be used. They must come back from the trip through float unchanged.
    const Texture source = RandomPixels(3, 3, 11);
    Texture texture = source;
    TextureScale::Bilinear(texture, 2, 2);
    EXPECT_EQ(texture.GetPixel(0, 0), source.GetPixel(0, 0));
    EXPECT_EQ(texture.GetPixel(1, 1), source.GetPixel(1, 1));
}

// The parameter is the processor count for the banded run.
class TextureScaleBandsTest : public TextureScaleTest, public ::testing::WithParamInterface<int> { };

// However the rows are split, every band computes the same pixels as one band does.
TEST_P(TextureScaleBandsTest, AnyProcessorCountGivesTheSameResult)
{
    const SizeCase sizes[] = {{37, 23, 29, 41}, {64, 48, 17, 9}, {5, 7, 300, 3}};
    for (const SizeCase& size : sizes) {
        for (bool useBilinear : {false, true}) {
            SCOPED_TRACE(Describe(size) + (useBilinear ? " bilinear" : " point"));
            const Texture source = RandomPixels(size.width, size.height, 3);
            // The single-band result is the reference, so this test shows only that splitting
            // changes nothing; whether the pixels are right is left to the tests that have their
            // own reference.
            TextureScale::OverrideProcessorCount(1);
            Texture single = source;
            TextureScale::ThreadedScale(single, size.newWidth, size.newHeight, useBilinear);

            TextureScale::OverrideProcessorCount(GetParam());
            Texture banded = source;
            TextureScale::ThreadedScale(banded, size.newWidth, size.newHeight, useBilinear);
            ExpectPixels(banded, size.newWidth, size.newHeight, [&](int x, int y) { return single.GetPixel(x, y); });
        }
    }
}

// On 7 processors the 41 new rows of the first size make six bands of 5 and a last one of 11. A
// count of 41 gives each of those rows its own band, and 64 is more than any new height used here.
INSTANTIATE_TEST_SUITE_P(TextureScaleProcessors, TextureScaleBandsTest, ::testing::Values(2, 3, 4, 7, 16, 41, 64));

// The in-place resizes pixel by pixel, as plainly as they are defined: the
// source position in float, Color(Color32) channels, ColorLerpUnclamped across
// and then up, and Color32(Color) back to bytes.
Color32 PlainPoint(const Texture& source, int newWidth, int newHeight, int x, int y)
{
    // The ratio is rounded to float before the multiplication, so near a whole number the product
    // can truncate to another column than exact integer division would. The order of operations
    // must therefore stay as it is, and the min holds a product that rounds up to the full size at
    // the last pixel.
    const float ratioX = static_cast<float>(source.Width()) / static_cast<float>(newWidth);
    const float ratioY = static_cast<float>(source.Height()) / static_cast<float>(newHeight);
    return source.GetPixel(std::min(static_cast<int>(ratioX * static_cast<float>(x)), source.Width() - 1),
        std::min(static_cast<int>(ratioY * static_cast<float>(y)), source.Height() - 1));
}

Color32 PlainBilinear(const Texture& source, int newWidth, int newHeight, int x, int y)
{
    const int width = source.Width(), height = source.Height();
    // Keep the reciprocal of a quotient: (width - 1) / newWidth may round to a neighbouring float,
    // which is enough to change a truncated byte. From 5 to 2 wide it gives 1 / (2 / 4) = 2, so x
    // = 1 reads column 2. A one-pixel side gets 0 and reads its only column throughout.
    const float ratioX = width > 1 ? 1.0f / (static_cast<float>(newWidth) / static_cast<float>(width - 1)) : 0.0f;
    const float ratioY = height > 1 ? 1.0f / (static_cast<float>(newHeight) / static_cast<float>(height - 1)) : 0.0f;
    const float sampleX = static_cast<float>(x) * ratioX, sampleY = static_cast<float>(y) * ratioY;
    const float xFloor = std::floor(sampleX), yFloor = std::floor(sampleY);
    const int x0 = std::min(static_cast<int>(xFloor), width - 1), y0 = std::min(static_cast<int>(yFloor), height - 1);
    const int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
    // The weights are taken from the floor itself, not from the clamped column and row.
    const float xLerp = sampleX - xFloor, yLerp = sampleY - yFloor;
    auto at = [&](int column, int row) { return Color(source.GetPixel(column, row)); };
    // This is the resizer's own lerp, so the comparison tests the row loops around it and not the
    // lerp. Blending up before across could round differently in the last bit.
    const Color low = TextureScale::ColorLerpUnclamped(at(x0, y0), at(x1, y0), xLerp);
    const Color high = TextureScale::ColorLerpUnclamped(at(x0, y1), at(x1, y1), xLerp);
    return Color32(TextureScale::ColorLerpUnclamped(low, high, yLerp));
}

class TextureScaleKernelsTest : public TextureScaleTest,
                                public ::testing::WithParamInterface<ResampleRows::Kernels> {
protected:
    // Overriding replaces the base TearDown, so it is called here as well; otherwise the processor
    // count and the stderr echo would stay as the test left them.
    void TearDown() override
    {
        ResampleRows::UseKernels(ResampleRows::Kernels::Best);
        TextureScaleTest::TearDown();
    }
};

// Whichever row loops run, every byte is the plain per-pixel result's: random
// pixels give every channel value, the sizes give rows that share source rows
// or take no weight up, odd widths that leave vector tails, one-pixel sides,
// and halving and enlarging by half as the game does.
TEST_P(TextureScaleKernelsTest, InPlaceResizeGivesThePlainPerPixelBytes)
{
    ResampleRows::UseKernels(GetParam());
    // From 9 to 16 high the step is 8 / 16 = 0.5, so destination rows 0 and 1 both start from
    // source row 0, rows 2 and 3 from row 1. From 5 to 2 it is 4 / 2 = 2, which gives whole
    // positions and no weight at all.
    const SizeCase sizes[] = {
        {37, 23, 29, 41},
        {64, 48, 17, 9},
        {5, 7, 300, 3},
        {135, 240, 68, 120},
        {135, 240, 203, 360},
        {5, 5, 2, 2},
        {3, 9, 4, 16},
        {2, 2, 7, 3},
        {1, 5, 7, 9},
        {9, 1, 13, 4},
        {200, 3, 1, 1},
    };
    for (const SizeCase& size : sizes) {
        const Texture source = RandomPixels(size.width, size.height, 29);
        // Three processors split 41 rows into 13, 13 and 15, so the row loops are also started
        // partway down the picture.
        for (int processors : {1, 3}) {
            for (bool useBilinear : {false, true}) {
                SCOPED_TRACE(Describe(size) + (useBilinear ? " bilinear" : " point") + " on "
                    + std::to_string(processors) + " processors");
                TextureScale::OverrideProcessorCount(processors);
                Texture texture = source;
                TextureScale::ThreadedScale(texture, size.newWidth, size.newHeight, useBilinear);
                ExpectPixels(texture, size.newWidth, size.newHeight, [&](int x, int y) {
                    return useBilinear ? PlainBilinear(source, size.newWidth, size.newHeight, x, y)
                                       : PlainPoint(source, size.newWidth, size.newHeight, x, y);
                });
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TextureScaleRowLoops, TextureScaleKernelsTest,
    ::testing::Values(ResampleRows::Kernels::Best, ResampleRows::Kernels::Avx2, ResampleRows::Kernels::Sse2,
        ResampleRows::Kernels::Portable),
    [](const ::testing::TestParamInfo<ResampleRows::Kernels>& kernels) {
        // GoogleTest puts this string in the test's name, so it has to be unique among the values
        // and made of letters and digits. A new kernel value needs a case of its own here.
        switch (kernels.param) {
        case ResampleRows::Kernels::Best:
            return std::string("Best");
        case ResampleRows::Kernels::Avx2:
            return std::string("Avx2");
        case ResampleRows::Kernels::Sse2:
            return std::string("Sse2");
        case ResampleRows::Kernels::Portable:
            return std::string("Portable");
        }
        // Reached only by a value none of the cases handles.
        return std::string("Unknown");
    });

TEST_F(TextureScaleTest, InPlaceResizeKeepsTheFormatAndMarksTheTextureChanged)
{
    // Alpha is given as 0 so that the 255 expected at the end cannot simply be the value written
    // here.
    Texture texture = MakeTexture(
        6, 4, [](int x, int y) { return Color32(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 9, 0); },
        TextureFormat::RGB24);
    // Read after the pixels are set, so that a different version later can only come from the
    // resize.
    const uint64_t version = texture.Version();
    TextureScale::Bilinear(texture, 9, 3);
    EXPECT_EQ(texture.Format(), TextureFormat::RGB24);
    EXPECT_NE(texture.Version(), version);
    // Applying an RGB24 texture makes it opaque.
    EXPECT_EQ(texture.GetPixel(8, 2).a, 255);
}

TEST_F(TextureScaleTest, UnusableSizesLeaveTheTextureAsItWas)
{
    // One case for each way to be refused: a zero side, a negative side, a side one past the
    // limit, and a source with no pixels. For that last one ExpectPixels has only the size to
    // compare.
    const SizeCase cases[] = {
        {4, 4, 0, 3},
        {4, 4, 3, -1},
        {4, 4, TextureScale::kMaxSide + 1, 2},
        {0, 0, 3, 3},
    };
    for (const SizeCase& c : cases) {
        for (bool useBilinear : {false, true}) {
            SCOPED_TRACE(Describe(c) + (useBilinear ? " bilinear" : " point"));
            // Cleared for each run, or the message from the previous case would satisfy the check
            // below.
            Debug::ClearLines();
            const Texture source = Coordinates(c.width, c.height);
            Texture texture = source;
            TextureScale::ThreadedScale(texture, c.newWidth, c.newHeight, useBilinear);
            ExpectPixels(texture, c.width, c.height, [&](int x, int y) { return source.GetPixel(x, y); });
            EXPECT_TRUE(Logged("TextureScale"));
        }
    }
}

struct CopySizeCase {
    int width;
    int height;
    float scale;
    int newWidth;
    int newHeight;
};

TEST_F(TextureScaleTest, CopySizeIsTheScaledSizeRoundedHalfToEven)
{
    const CopySizeCase cases[] = {
        {100, 50, 0.5f, 50, 25},
        {5, 7, 0.5f, 2, 4}, // 2.5 and 3.5
        {10, 10, 1.5f, 15, 15},
        {3, 1, 2.0f, 6, 2},
        {3, 3, 0.1f, 1, 1}, // below a pixel: kept at one
    };
    for (const CopySizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.scale));
        const Texture source = Coordinates(c.width, c.height);
        // The size depends on the source and the scale alone, so every filter has to arrive at the
        // same one.
        for (Filter filter : {Filter::Nearest, Filter::Biliner, Filter::Average}) {
            std::unique_ptr<Texture> copy = TextureScale::ResizeTexture(source, filter, c.scale);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->Width(), c.newWidth);
            EXPECT_EQ(copy->Height(), c.newHeight);
            EXPECT_EQ(copy->Format(), TextureFormat::RGBA32);
        }
    }
}

// The copy's pixel (x, y) must equal the source's pixel (sourceX, sourceY).
struct NearestCase {
    int width;
    int height;
    float scale;
    int x;
    int y;
    int sourceX;
    int sourceY;
};

TEST_F(TextureScaleTest, NearestCopyRoundsHalvesToEvenAndStopsAtTheEdge)
{
    // The position is x times the old size over the new one, rounded where the in-place resize
    // truncates: from 7 to 2 wide, x = 1 lies at 3.5 and takes column 4 here but column 3 there.
    // Rounding can pass the edge, as 3.5 does in a picture 4 wide, and is then held at column 3.
    const NearestCase cases[] = {
        {5, 5, 0.4f, 1, 1, 2, 2}, // position 2.5
        {7, 7, 2.0f / 7.0f, 1, 1, 4, 4}, // position 3.5
        {4, 2, 2.0f, 1, 1, 0, 0}, // 0.5
        {4, 2, 2.0f, 3, 1, 2, 0}, // 1.5 across, 0.5 up
        {4, 2, 2.0f, 7, 3, 3, 1}, // 3.5 and 1.5 round past the edge
        {8, 6, 0.5f, 3, 2, 6, 4},
    };
    for (const NearestCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.scale)
            + ", pixel (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
        const Texture source = Coordinates(c.width, c.height);
        std::unique_ptr<Texture> copy = TextureScale::ResizeTexture(source, Filter::Nearest, c.scale);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetPixel(c.x, c.y), source.GetPixel(c.sourceX, c.sourceY));
    }
}

TEST_F(TextureScaleTest, BilinearCopyBlendsNeighboursAndTakesTheEdgeBeyondIt)
{
    // Scales 2, 0.5 and 4 give steps of 0.5, 2 and 0.25 on these sizes, all multiples of a quarter
    // as Checkered needs.
    const struct {
        int width;
        int height;
        float scale;
    } cases[] = {{4, 3, 2.0f}, {8, 6, 0.5f}, {1, 1, 4.0f}, {5, 2, 4.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.scale));
        const Texture source = Checkered(c.width, c.height, 5);
        std::unique_ptr<Texture> copy = TextureScale::ResizeTexture(source, Filter::Biliner, c.scale);
        ASSERT_NE(copy, nullptr);
        const int newWidth = copy->Width(), newHeight = copy->Height();
        ExpectPixels(*copy, newWidth, newHeight, [&](int x, int y) {
            // The whole width is divided here, not width - 1 as in the in-place resize, so
            // positions can pass the last pixel. From 4 to 8 wide x = 7 lies at 3.5; both columns
            // are then 3 and the edge pixel comes out unblended across.
            double sx = static_cast<double>(x) * c.width / newWidth, sy = static_cast<double>(y) * c.height / newHeight;
            int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
            return Blend(source, x0, std::min(x0 + 1, c.width - 1), y0, std::min(y0 + 1, c.height - 1), sx - x0,
                sy - y0);
        });
    }
}

// Halving a 100 x 50 picture: destination column x averages source columns
// 2x - 1 and 2x (column 0 alone for x = 0), and rows the same way.
TEST_F(TextureScaleTest, AverageCopyTakesTheExactMeanOfEachBlock)
{
    const Texture source = RandomPixels(100, 50, 21);
    std::unique_ptr<Texture> copy = TextureScale::ResizeTexture(source, Filter::Average, 0.5f);
    ASSERT_NE(copy, nullptr);
    ExpectPixels(*copy, 50, 25, [&](int x, int y) {
        int sum[4] = {0, 0, 0, 0}, count = 0;
        // The max cuts off row -1, so the corner pixel averages one source pixel, the rest of the
        // first row and column two, and all others four. Dividing by count and not by 4 depends on
        // this.
        for (int sy = std::max(2 * y - 1, 0); sy <= 2 * y; ++sy) {
            for (int sx = std::max(2 * x - 1, 0); sx <= 2 * x; ++sx) {
                Color32 c = source.GetPixel(sx, sy);
                sum[0] += c.r;
                sum[1] += c.g;
                sum[2] += c.b;
                sum[3] += c.a;
                ++count;
            }
        }
        // Integer division drops the fraction: a sum of 403 over four pixels gives 100.
        return Color32(static_cast<uint8_t>(sum[0] / count), static_cast<uint8_t>(sum[1] / count),
            static_cast<uint8_t>(sum[2] / count), static_cast<uint8_t>(sum[3] / count));
    });
}

TEST_F(TextureScaleTest, AverageOfEvenSumsIsTheWholeMean)
{
    // Columns 1 and 2 of each row average into destination column 1.
    const Texture source = MakeTexture(4, 1, [](int x, int) {
        // Both sums are even, so nothing is truncated: red is (100 + 102) / 2 = 101, green (10 +
        // 30) / 2 = 20 and blue (0 + 2) / 2 = 1.
        return x % 2 == 1 ? Color32(100, 10, 0, 255) : Color32(102, 30, 2, 255);
    });
    // Half of one row rounds to 0 and is kept at one, so the copy is 2 x 1.
    std::unique_ptr<Texture> copy = TextureScale::ResizeTexture(source, Filter::Average, 0.5f);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->Width(), 2);
    EXPECT_EQ(copy->GetPixel(1, 0), Color32(101, 20, 1, 255));
}

TEST_F(TextureScaleTest, CopyLeavesTheSourceUnchanged)
{
    const Texture original = RandomPixels(9, 7, 4);
    // The same source goes through all three filters without being renewed, so the single
    // comparison at the end covers each of them.
    Texture source = original;
    for (Filter filter : {Filter::Nearest, Filter::Biliner, Filter::Average}) {
        std::unique_ptr<Texture> copy = TextureScale::ResizeTexture(source, filter, 1.7f);
        ASSERT_NE(copy, nullptr);
    }
    ExpectPixels(source, 9, 7, [&](int x, int y) { return original.GetPixel(x, y); });
}

TEST_F(TextureScaleTest, UnknownFilterGivesATransparentCopy)
{
    const Texture source = Coordinates(6, 4);
    // Only the filter is wrong, so a copy of the scaled size, 3 x 2, is still returned; a null
    // result is for sizes and scales that cannot be used.
    std::unique_ptr<Texture> copy = TextureScale::ResizeTexture(source, static_cast<Filter>(7), 0.5f);
    ASSERT_NE(copy, nullptr);
    ExpectPixels(*copy, 3, 2, [](int, int) { return Color32(0, 0, 0, 0); });
    EXPECT_TRUE(Logged("unknown filter"));
}

TEST_F(TextureScaleTest, UnusableCopiesAreRefused)
{
    const Texture source = Coordinates(8, 8);
    const Texture empty(0, 0);
    // NaN compares false with everything, so a check for scale <= 0 alone would let it through. A
    // scale of 1e6 is finite but asks for 8,000,000 pixels a side. The empty texture comes with a
    // scale of 1, so its size is the only reason to refuse it.
    const struct {
        const Texture* texture;
        float scale;
    } cases[] = {
        {&source, 0.0f},
        {&source, -2.0f},
        {&source, std::numeric_limits<float>::quiet_NaN()},
        {&source, std::numeric_limits<float>::infinity()},
        {&source, 1e6f},
        {&empty, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.texture->Width()) + " wide at " + std::to_string(c.scale));
        Debug::ClearLines();
        EXPECT_EQ(TextureScale::ResizeTexture(*c.texture, Filter::Biliner, c.scale), nullptr);
        EXPECT_TRUE(Logged("TextureScale"));
    }
}

}
