/*
 * Checks the generated outline pictures and the simple reference fill that measures them, since a
 * fault in either would mislead tests that build on them. Pictures are drawn from options and a
 * seed, then CountRegions and a fill from the corner tell whether the outlines are closed and how
 * much background is left. A leak lowers the region count and a stray pocket raises it, so the
 * expected count is the drawn regions plus one for the background. The later tests turn to rings,
 * grids and a diagonal line, where the right answer can be worked out by hand.
 */
#include "support/LineArt.h"
#include "support/ReferenceFill.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <ostream>
#include <string>

namespace {

// The mask holds 0 or 1 for each pixel, so its sum is the number of filled pixels. An empty mask
// would give 0 / 0, so the picture must have at least one pixel.
double FilledFraction(const std::vector<uint8_t>& mask)
{
    return static_cast<double>(std::accumulate(mask.begin(), mask.end(), 0)) / static_cast<double>(mask.size());
}

// The corner is always background: groups keep a margin from the edges.
double BackgroundFraction(const Texture& picture) { return FilledFraction(ReferenceFill(picture, 0, 0)); }

// Uses the fill's own wall test, so a pixel counted as outline here is one that stops the fill.
bool IsDark(const Texture& t, int x, int y) { return IsReferenceWall(t.GetPixel(x, y)); }

// For tests that cause log lines on purpose. The log is shared by the whole program, so old lines
// are cleared before each test and the echo is switched on again afterwards for the tests that
// follow.
class QuietLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        Debug::SetEchoToStderr(false);
        Debug::ClearLines();
    }
    void TearDown() override { Debug::SetEchoToStderr(true); }

    static bool Logged(const std::string& word)
    {
        const auto& lines = Debug::Lines();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(word) != std::string::npos; });
    }
};

TEST(LineArt, DefaultPictureHasTheRequestedRegionsAndBackground)
{
    LineArtOptions options;
    LineArt art = DrawLineArt(options);
    ASSERT_EQ(art.Picture.Width(), 1080);
    ASSERT_EQ(art.Picture.Height(), 1920);
    EXPECT_EQ(art.Regions, options.regions);
    EXPECT_GT(art.Shapes, options.regions / 2);
    // Every enclosed region plus the background, so no outline leaks and no
    // stray pocket of pixels was left between lines.
    EXPECT_EQ(CountRegions(art.Picture), art.Regions + 1);
    // The tolerance lets the background take 0.61 to 0.67 of the picture.
    EXPECT_NEAR(BackgroundFraction(art.Picture), 0.64, 0.03);
}

struct ClosedCase {
    const char* name;
    LineArtOptions options;
};

// Lets a failure show the case's name instead of its raw bytes. GoogleTest finds it by argument
// lookup, so it must stay in the same namespace as ClosedCase.
void PrintTo(const ClosedCase& c, std::ostream* os) { *os << c.name; }

class LineArtClosed : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(LineArtClosed, EveryOutlineIsClosed)
{
    const LineArtOptions& options = GetParam().options;
    LineArt art = DrawLineArt(options);
    EXPECT_EQ(art.Regions, options.regions);
    EXPECT_EQ(CountRegions(art.Picture), art.Regions + 1);
    EXPECT_NEAR(BackgroundFraction(art.Picture), static_cast<double>(options.backgroundFraction), 0.03);
}

// The values are passed on by position. Width, height, regions and line width are all ints, so a
// changed order would still compile and quietly mix them up.
LineArtOptions With(int width, int height, int regions, int lineWidth, uint64_t seed, float background, bool antiAliased)
{
    return {width, height, regions, lineWidth, seed, background, antiAliased};
}

// One-pixel lines have no thickness to hide a gap, while thick ones leave less room for the
// regions. Small, with 4 regions, must count 5 with its background.
const ClosedCase kClosedCases[] = {
    {"OtherSeed", With(1080, 1920, 70, 3, 7, 0.64f, false)},
    {"HairLines", With(1080, 1920, 70, 1, 3, 0.64f, false)},
    {"HairLinesAntiAliased", With(1080, 1920, 70, 1, 4, 0.64f, true)},
    {"ThickLinesAntiAliased", With(1080, 1920, 50, 6, 5, 0.55f, true)},
    {"EvenWidthLandscape", With(1920, 1080, 90, 2, 6, 0.7f, false)},
    {"Small", With(300, 300, 4, 3, 8, 0.6f, false)},
};

// The case name becomes part of the test name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Pictures, LineArtClosed, ::testing::ValuesIn(kClosedCases),
    [](const testing::TestParamInfo<ClosedCase>& c) { return std::string(c.param.name); });

TEST(LineArt, SameSeedSamePictureOtherSeedOtherPicture)
{
    LineArtOptions options {400, 600, 20, 3, 11, 0.6f, false};
    Texture first = MakeLineArt(options);
    Texture again = MakeLineArt(options);
    options.seed = 12;
    Texture other = MakeLineArt(options);
    // This form of equal reads as many pixels from the second picture as the first one has, so the
    // pictures must match in size; only the seed changes between them.
    EXPECT_TRUE(std::equal(first.Pixels().begin(), first.Pixels().end(), again.Pixels().begin()));
    EXPECT_FALSE(std::equal(first.Pixels().begin(), first.Pixels().end(), other.Pixels().begin()));
}

TEST(LineArt, AntiAliasedOutlinesHaveGreyEdges)
{
    Texture picture = MakeLineArt({300, 300, 6, 3, 2, 0.6f, true});
    auto pixels = picture.Pixels();
    EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](Color32 c) { return c.r > 0 && c.r < 255; }));
}

TEST_F(QuietLog, BadOptionsAreLoggedAndStillGiveClosedArt)
{
    struct Case {
        const char* word;
        LineArtOptions options;
    };
    const Case cases[] = {
        {"lineWidth", With(300, 300, 6, 0, 1, 0.6f, false)},
        {"width", With(-5, 300, 6, 3, 1, 0.6f, false)},
        {"backgroundFraction", With(300, 300, 6, 3, 1, 1.5f, false)},
        {"holds", With(200, 200, 500, 3, 1, 0.6f, false)},
        {"out of reach", With(600, 600, 4, 3, 1, 0.1f, false)},
    };
    // The log is cleared for each case, so a line left by an earlier one cannot satisfy the check.
    // Fewer regions than asked are accepted, as 500 cannot fit in 200 x 200, but the number
    // reported must still match the picture.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        Debug::ClearLines();
        LineArt art = DrawLineArt(c.options);
        EXPECT_TRUE(Logged(c.word));
        EXPECT_LE(art.Regions, std::max(0, c.options.regions));
        EXPECT_EQ(CountRegions(art.Picture), art.Regions + 1);
    }
}

class RingArt : public ::testing::TestWithParam<int> {};

TEST_P(RingArt, OutlineIsExactlyTheLineWidthAndClosed)
{
    int lineWidth = GetParam();
    Texture ring = MakeRingArt(61, 60, lineWidth);
    int cx = 30, cy = 30;
    // Counting starts in the middle and goes one way, so each walk crosses the outline once. A
    // whole row would cross it twice and give double the line width.
    int across = 0, down = 0;
    for (int x = cx; x < ring.Width(); ++x)
        across += IsDark(ring, x, cy) ? 1 : 0;
    for (int y = cy; y < ring.Height(); ++y)
        down += IsDark(ring, cx, y) ? 1 : 0;
    EXPECT_EQ(across, lineWidth);
    EXPECT_EQ(down, lineWidth);
    EXPECT_EQ(CountRegions(ring), 2);
}

INSTANTIATE_TEST_SUITE_P(Widths, RingArt, ::testing::Values(1, 2, 3, 4, 5));

// A pixel is a wall when red, green and blue are all below 200, whatever its alpha. So 199, 199,
// 199 parts the 12 cells, while 199, 199, 200 and pure red let the fill through and leave one
// region.
TEST(GridArt, CellsAreSeparateOnlyWhenEveryChannelIsBelowTheTolerance)
{
    struct Case {
        Color32 line;
        int lineWidth;
        int regions;
    };
    // 4 x 3 cells of 8 px.
    const Case cases[] = {
        {Color32(199, 199, 199, 255), 1, 12},
        {Color32(199, 199, 199, 255), 2, 12},
        {Color32(0, 0, 0, 0), 1, 12},
        {Color32(200, 200, 200, 255), 1, 1},
        {Color32(199, 199, 200, 255), 1, 1},
        {Color32(255, 0, 0, 255), 2, 1},
    };
    for (const Case& c : cases) {
        // The casts to int make the channels print as numbers; as bytes they would print as
        // characters.
        SCOPED_TRACE(testing::Message() << int(c.line.r) << "," << int(c.line.g) << "," << int(c.line.b) << " line "
                                        << c.lineWidth);
        Texture grid = MakeGridArt(4 * 8 + c.lineWidth, 3 * 8 + c.lineWidth, 8, c.lineWidth, c.line);
        EXPECT_EQ(CountRegions(grid), c.regions);
    }
}

class ReferenceFillTest : public QuietLog {
protected:
    // White, with a black diagonal x == y: 8-connected, yet a wall to a
    // 4-connected fill.
    static Texture Diagonal()
    {
        Texture t(8, 8);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x)
                t.SetPixel(x, y, x == y ? Color32(0, 0, 0, 255) : Color32(255, 255, 255, 255));
        }
        return t;
    }
};

TEST_F(ReferenceFillTest, StopsAtADiagonalLine)
{
    Texture t = Diagonal();
    // The seed is the corner where x is 7 and y is 0, so the 28 pixels with x > y are filled. The
    // line itself and the 28 beyond it stay 0; a fill that also stepped diagonally would slip
    // through.
    std::vector<uint8_t> mask = ReferenceFill(t, 7, 0);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(mask[static_cast<size_t>(x + y * 8)], x > y ? 1 : 0) << x << "," << y;
    }
    EXPECT_EQ(CountRegions(t), 2);
}

TEST_F(ReferenceFillTest, SeedOnAWallOrOutsideFillsNothing)
{
    Texture t = Diagonal();
    struct Case {
        int x, y;
        bool isLogged;
    };
    // A seed on the line is an ordinary miss and logs nothing, while one outside the picture is
    // logged. In the last case y is 8, the first row past the end. All three still return a full
    // mask of 64 zeros, so callers can index it as usual.
    const Case cases[] = {{3, 3, false}, {-1, 2, true}, {2, 8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Debug::ClearLines();
        std::vector<uint8_t> mask = ReferenceFill(t, c.x, c.y);
        ASSERT_EQ(mask.size(), 64u);
        EXPECT_EQ(std::count(mask.begin(), mask.end(), 1), 0);
        EXPECT_EQ(Logged("outside"), c.isLogged);
    }
}

}
