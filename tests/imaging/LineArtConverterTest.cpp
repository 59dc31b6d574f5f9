#include "imaging/LineArtConverter.h"

#include "imaging/ConversionProgress.h"
#include "imaging/PageSamples.h"
#include "imaging/TextureScale.h"
#include "platform/core/Log.h"
#include "platform/core/WorkerPool.h"
#include "platform/graphics/Texture.h"
#include "support/ReferenceFill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The game's own rule: a wall has red, green and blue all below 200.
bool IsWall(const Texture& art, int x, int y)
{
    return IsReferenceWall(art.GetPixel(x, y));
}

struct RegionReport {
    int64_t leaked = 0; // filled pixels outside the region that was flooded
    int64_t core = 0; // pixels well inside the region, away from its lines
    int64_t coreFilled = 0;
};

// Floods `art` (a conversion of `sample`, of `pageWidth` pixels across) at
// each shape's centre and between the shapes, as the bucket would. A flood
// must stay inside its shape (or outside all of them), and must reach
// nearly all of the shape's core, the part farther than `lineWeight`
// (pixels of the art) from its outline: the region is neither leaking nor
// swallowed.
std::vector<RegionReport> FloodRegions(const Texture& art, const PageSample& sample, int pageWidth, float lineWeight)
{
    const float scale = static_cast<float>(art.Width()) / static_cast<float>(pageWidth);
    // In page pixels: how far a flood may reach past an outline's middle,
    // and where a region's core begins.
    const float slack = 2.0f / scale + 2.0f;
    const float coreDepth = lineWeight / scale + 2.0f;
    auto pagePoint = [scale](int x, int y, float* px, float* py) {
        *px = (static_cast<float>(x) + 0.5f) / scale;
        *py = (static_cast<float>(y) + 0.5f) / scale;
    };
    std::vector<RegionReport> reports;
    for (const SampleShape& shape : sample.shapes) {
        RegionReport report;
        const int seedX = static_cast<int>(shape.cx * scale), seedY = static_cast<int>(shape.cy * scale);
        std::vector<uint8_t> fill = ReferenceFill(art, seedX, seedY);
        for (int y = 0; y < art.Height(); ++y) {
            for (int x = 0; x < art.Width(); ++x) {
                float px, py;
                pagePoint(x, y, &px, &py);
                const float d = shape.Distance(px, py);
                const bool filled = fill[static_cast<size_t>(x + y * art.Width())] != 0;
                report.leaked += filled && d > slack ? 1 : 0;
                if (d < -coreDepth) {
                    ++report.core;
                    report.coreFilled += filled ? 1 : 0;
                }
            }
        }
        reports.push_back(report);
    }
    // The background, from the point between the first four shapes.
    RegionReport background;
    const float frame = lineWeight / scale + 2.0f;
    const int pageHeight = static_cast<int>(std::lround(static_cast<float>(art.Height()) / scale));
    std::vector<uint8_t> fill = ReferenceFill(art, static_cast<int>(static_cast<float>(pageWidth) / 3.0f * scale),
        static_cast<int>(static_cast<float>(pageHeight) / 2.0f * scale));
    for (int y = 0; y < art.Height(); ++y) {
        for (int x = 0; x < art.Width(); ++x) {
            float px, py;
            pagePoint(x, y, &px, &py);
            float nearest = 1e9f;
            for (const SampleShape& shape : sample.shapes)
                nearest = std::min(nearest, shape.Distance(px, py));
            const bool filled = fill[static_cast<size_t>(x + y * art.Width())] != 0;
            background.leaked += filled && nearest < -slack ? 1 : 0;
            const bool awayFromFrame = px > frame && py > frame && px < static_cast<float>(pageWidth) - frame
                && py < static_cast<float>(pageHeight) - frame;
            if (nearest > coreDepth && awayFromFrame) {
                ++background.core;
                background.coreFilled += filled ? 1 : 0;
            }
        }
    }
    reports.push_back(background);
    return reports;
}

void ExpectEveryRegionClosedAndKept(const Texture& art, const PageSample& sample, int pageWidth, float lineWeight)
{
    std::vector<RegionReport> reports = FloodRegions(art, sample, pageWidth, lineWeight);
    for (size_t i = 0; i < reports.size(); ++i) {
        SCOPED_TRACE(i < sample.shapes.size() ? "shape " + std::to_string(i) : std::string("background"));
        EXPECT_EQ(reports[i].leaked, 0) << "the flood ran out of its region";
        ASSERT_GT(reports[i].core, 0);
        EXPECT_GE(static_cast<double>(reports[i].coreFilled), 0.97 * static_cast<double>(reports[i].core))
            << "the region is split or swallowed: " << reports[i].coreFilled << " of " << reports[i].core;
    }
}

float LineWeightOf(const Texture& art, const LineArtStyle& style)
{
    return std::max(static_cast<float>(style.minLineWeight),
        style.lineWeight * static_cast<float>(std::max(art.Width(), art.Height())));
}

// Thin lines, so that closing the gaps is left to the closing step alone
// rather than to the heavy pen that redraws the lines.
LineArtStyle ThinLines()
{
    LineArtStyle style;
    style.lineWeight = 0.0f;
    style.minLineWeight = 3;
    return style;
}

class LineArtConverterTest : public testing::Test {
protected:
    void SetUp() override
    {
        Debug::SetEchoToStderr(false);
        Debug::ClearLines();
    }
    void TearDown() override { Debug::SetEchoToStderr(true); }

    WorkerPool pool { 3 };
};

TEST_F(LineArtConverterTest, ScannedDrawingWithGapsGivesClosedRegions)
{
    struct Case {
        const char* name;
        float gap;
        LineArtStyle style;
    };
    const Case cases[] = {
        { "2-pixel gaps", 2.0f, {} },
        { "4-pixel gaps", 4.0f, {} },
        { "2-pixel gaps, thin lines", 2.0f, ThinLines() },
        { "4-pixel gaps, thin lines", 4.0f, ThinLines() },
    };
    const int width = 960, height = 720;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PageSample sample = ScannedDrawing(width, height, c.gap, 11);
        ConvertedPage page = LineArtConverter::Convert(sample.picture, c.style, {}, &pool);
        ASSERT_NE(page.picture, nullptr);
        EXPECT_EQ(page.kind, PageKind::Drawing);
        ASSERT_EQ(page.picture->Width(), width);
        ASSERT_EQ(page.picture->Height(), height);
        ExpectEveryRegionClosedAndKept(*page.picture, sample, width, LineWeightOf(*page.picture, c.style));
        for (auto [x, y] : sample.specks)
            EXPECT_FALSE(IsWall(*page.picture, x, y)) << "a speck of dust at " << x << ", " << y << " was kept";
    }
}

TEST_F(LineArtConverterTest, PhotoGivesClosedOutlinesOfItsShapes)
{
    const int width = 1000, height = 750;
    for (uint64_t seed : { 3u, 4u }) {
        SCOPED_TRACE(seed);
        const PageSample sample = PhotoLike(width, height, seed);
        ConvertedPage page = LineArtConverter::Convert(sample.picture, {}, {}, &pool);
        ASSERT_NE(page.picture, nullptr);
        EXPECT_EQ(page.kind, PageKind::Photo);
        ExpectEveryRegionClosedAndKept(*page.picture, sample, width, LineWeightOf(*page.picture, {}));
    }
}

// The canvas fits the page into a drawing area as small as 350 pixels
// across; the lines must still be walls there.
TEST_F(LineArtConverterTest, LinesStayWallsWhenTheCanvasShrinksThePage)
{
    const int width = 960, height = 720;
    const PageSample drawing = ScannedDrawing(width, height, 4.0f, 5);
    const PageSample photo = PhotoLike(width, height, 6);
    for (const PageSample* sample : { &drawing, &photo }) {
        SCOPED_TRACE(sample == &drawing ? "drawing" : "photo");
        ConvertedPage page = LineArtConverter::Convert(sample->picture, {}, {}, &pool);
        ASSERT_NE(page.picture, nullptr);
        const float fit = 350.0f / static_cast<float>(page.picture->Width());
        for (auto filter : { TextureScale::ImageFilterMode::Biliner, TextureScale::ImageFilterMode::Average }) {
            std::unique_ptr<Texture> onCanvas = TextureScale::ResizeTexture(*page.picture, filter, fit);
            ASSERT_NE(onCanvas, nullptr);
            ExpectEveryRegionClosedAndKept(*onCanvas, *sample, width, LineWeightOf(*page.picture, {}) * fit);
        }
    }
}

// Outlines are redrawn at an even weight: across any straight stretch, the
// line is as wide as the style asks, for a hair-thin pen line and a bold one.
TEST_F(LineArtConverterTest, LinesComeOutAtTheStyleWeight)
{
    const int width = 1000, height = 750;
    for (float drawn : { 1.0f, 3.0f }) {
        SCOPED_TRACE(drawn);
        const PageSample sample = ScannedDrawing(width, height, 0.0f, 2, drawn);
        ConvertedPage page = LineArtConverter::Convert(sample.picture, {}, {}, &pool);
        ASSERT_NE(page.picture, nullptr);
        const float weight = LineWeightOf(*page.picture, {});
        // The box (shape 1): its left side, crossed along the row through its centre.
        const SampleShape& box = sample.shapes[1];
        const int y = static_cast<int>(box.cy);
        int x = static_cast<int>(box.cx - box.a - 3 * weight);
        while (x < width && !IsWall(*page.picture, x, y))
            ++x;
        int run = 0;
        while (x + run < width && IsWall(*page.picture, x + run, y))
            ++run;
        EXPECT_GE(static_cast<float>(run), weight);
        EXPECT_LE(static_cast<float>(run), weight + 3.0f);
    }
}

TEST_F(LineArtConverterTest, PagesOfEveryShapeAndContentConvertSafely)
{
    struct Case {
        const char* name;
        int width, height;
        Color32 fill;
        PageKind kind;
        int regions; // inside the frame
    };
    const Case cases[] = {
        { "blank paper", 640, 480, Color32(250, 250, 250, 255), PageKind::Drawing, 1 },
        { "transparent", 300, 300, Color32(0, 0, 0, 0), PageKind::Drawing, 1 },
        // No paper to find: read as a photo, and a photo without edges.
        { "all black", 500, 400, Color32(0, 0, 0, 255), PageKind::Photo, 1 },
        { "one pixel", 1, 1, Color32(255, 255, 255, 255), PageKind::Drawing, 1 },
        // Thinner than the frame, which leaves nothing to colour.
        { "a thin strip", 2000, 3, Color32(255, 255, 255, 255), PageKind::Drawing, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture picture(c.width, c.height);
        for (Color32& p : picture.Pixels())
            p = c.fill;
        ConvertedPage page = LineArtConverter::Convert(picture, {}, {}, &pool);
        ASSERT_NE(page.picture, nullptr);
        EXPECT_EQ(page.kind, c.kind);
        int width = 0, height = 0;
        LineArtConverter::WorkingSize(c.width, c.height, {}, &width, &height);
        EXPECT_EQ(page.picture->Width(), width);
        EXPECT_EQ(page.picture->Height(), height);
        EXPECT_EQ(CountRegions(*page.picture), c.regions);
    }
    EXPECT_EQ(LineArtConverter::Convert(Texture(0, 0), {}, {}, &pool).picture, nullptr);
    EXPECT_EQ(Debug::Lines().size(), 1u);
}

TEST_F(LineArtConverterTest, WorkingSizeShrinksLargePagesAndEnlargesSmallOnes)
{
    struct Case {
        int width, height, workingWidth, workingHeight;
    };
    const Case cases[] = {
        { 4000, 3000, 1536, 1152 },
        { 3000, 4000, 1152, 1536 },
        { 1200, 900, 1200, 900 },
        { 100, 50, 768, 384 },
        { 16384, 1, 1536, 1 },
    };
    for (const Case& c : cases) {
        int width = 0, height = 0;
        LineArtConverter::WorkingSize(c.width, c.height, {}, &width, &height);
        EXPECT_EQ(width, c.workingWidth) << c.width << " x " << c.height;
        EXPECT_EQ(height, c.workingHeight) << c.width << " x " << c.height;
    }
}

TEST_F(LineArtConverterTest, ProgressRisesToOneAndCancellingStopsTheWork)
{
    const PageSample sample = PhotoLike(800, 600, 1);
    ConversionProgress progress;
    ConvertedPage page = LineArtConverter::Convert(sample.picture, {}, &progress, &pool);
    EXPECT_NE(page.picture, nullptr);
    EXPECT_FLOAT_EQ(progress.Fraction(), 1.0f);

    ConversionProgress cancelled;
    cancelled.Cancel();
    EXPECT_EQ(LineArtConverter::Convert(sample.picture, {}, &cancelled, &pool).picture, nullptr);
    EXPECT_LT(cancelled.Fraction(), 1.0f);
}

TEST_F(LineArtConverterTest, StyleKeyChangesWithEverySetting)
{
    const LineArtStyle base;
    std::vector<LineArtStyle> changed(6, base);
    changed[0].workingSide = 2048;
    changed[1].lineWeight = 0.01f;
    changed[2].closeGaps = 6;
    changed[3].frame = false;
    changed[4].photoSmoothing = 0.002f;
    changed[5].drawingMiddleShare = 0.2f;
    EXPECT_EQ(LineArtConverter::StyleKey(base), LineArtConverter::StyleKey(LineArtStyle {}));
    for (const LineArtStyle& style : changed)
        EXPECT_NE(LineArtConverter::StyleKey(style), LineArtConverter::StyleKey(base));
}

}
