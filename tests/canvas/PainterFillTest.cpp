/*
 * Checks area locks, bucket fills, brush strokes and glitter marks pixel by pixel on small
 * generated pictures. Most tests load a picture through the fixture, take a lock with
 * CreateAreaLock, paint, and then read the lock, the visited flags, the star pixels or the colour
 * layer. The lock has to come before the paint, because it decides which pixels a stroke or fill
 * may touch. Expected regions come from ReferenceFill on the unpainted outline. Pixel (x, y) sits
 * at index x + y * width in all these arrays, with row 0 at the bottom.
 */
#include "canvas/PainterFixture.h"
#include "support/LineArt.h"
#include "support/ReferenceFill.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr Color32 kWhite {255, 255, 255, 255};
// The 8-bit form of Color {1, 0, 0, 1}, so a filled pixel can be compared exactly.
constexpr Color32 kRed {255, 0, 0, 255};

// What a press at (x, y) must lock: the pixel's region, and when the pixel
// is a wall, the region that starts just left of it.
std::vector<uint8_t> ExpectedLock(const Texture& art, int x, int y)
{
    if (!IsReferenceWall(art.GetPixel(x, y)))
        return ReferenceFill(art, x, y);
    // Only one step to the left is tried. On a line three pixels wide, a press on its second or
    // third column finds another wall there and is expected to lock nothing. The x > 0 test keeps
    // column 0 from reading outside the row.
    if (x > 0 && !IsReferenceWall(art.GetPixel(x - 1, y)))
        return ReferenceFill(art, x - 1, y);
    // An empty lock still has one byte per pixel; a shorter vector would fail the comparison with
    // LockPixelState.
    return std::vector<uint8_t>(static_cast<size_t>(art.Width() * art.Height()), 0);
}

class PainterFillTest : public PainterFixture {};

TEST_F(PainterFillTest, AreaLockMatchesAReferenceFillEverywhere)
{
    // With one-pixel lines a wall usually has an open pixel to its left; three-pixel lines add
    // presses in the middle of a wall, where the expected lock is empty.
    for (int lineWidth : {1, 3}) {
        LineArtOptions options;
        options.width = 270;
        options.height = 480;
        options.regions = 16;
        options.lineWidth = lineWidth;
        options.seed = static_cast<uint64_t>(lineWidth);
        Texture art = MakeLineArt(options);
        Load(art);
        // A fixed seed repeats the same presses in each run, so a failure can be reproduced.
        std::mt19937 random(7);
        for (int i = 0; i < 60; ++i) {
            int x = static_cast<int>(random() % static_cast<unsigned>(art.Width()));
            int y = static_cast<int>(random() % static_cast<unsigned>(art.Height()));
            // True for i = 0, 5, ... 55, which is 12 of the 60 presses. The walk stops in the last
            // column even if no wall was met, and the press is then an ordinary one on an open
            // pixel.
            if (i % 5 == 0) {
                // Also press on walls: walk right to the next line pixel.
                while (x < art.Width() - 1 && !IsReferenceWall(art.GetPixel(x, y)))
                    ++x;
            }
            SCOPED_TRACE(testing::Message() << "line " << lineWidth << ", press at " << x << "," << y);
            painter->CreateAreaLock(x, y);
            // Whole vectors are compared, so both a missed pixel and a spilled one fail. One
            // painter takes all the presses, so marks left over from the press before would show
            // up here as well.
            ASSERT_EQ(painter->LockPixelState, ExpectedLock(art, x, y));
        }
    }
}

TEST_F(PainterFillTest, BucketFillsTheWholeRegionUpToItsOnePixelLinesAndNothingElse)
{
    LineArtOptions options;
    options.width = 300;
    options.height = 400;
    options.regions = 12;
    options.lineWidth = 1;
    Texture art = MakeLineArt(options);
    Load(art);
    // A seed inside an enclosed region: a fillable pixel the background
    // (which holds the corners) does not reach.
    std::vector<uint8_t> background = ReferenceFill(art, 0, 0);
    int sx = -1, sy = -1;
    // Starts halfway up the picture: 300 * 400 / 2 = 60000 is pixel (0, 200). The -1 in sx means
    // "not found yet" and ends the search as soon as it is replaced.
    for (int i = art.Width() * art.Height() / 2; i < art.Width() * art.Height() && sx < 0; ++i) {
        if (!background[static_cast<size_t>(i)] && !IsReferenceWall(art.Pixels()[static_cast<size_t>(i)])) {
            sx = i % art.Width();
            sy = i / art.Width();
        }
    }
    // Has to stop the test here, since a seed of (-1, -1) would make the fills below meaningless.
    ASSERT_GE(sx, 0) << "the picture has an enclosed region";
    std::vector<uint8_t> region = ReferenceFill(art, sx, sy);

    Bucket(sx, sy, Color {0, 0, 1, 1});
    // The check below wants red throughout, so a pixel the second fill skipped would still be blue
    // and fail.
    Bucket(sx, sy, Color {1, 0, 0, 1}); // a painted region is refilled whole
    for (int y = 0; y < art.Height(); ++y) {
        for (int x = 0; x < art.Width(); ++x) {
            bool inside = region[static_cast<size_t>(x + y * art.Width())] != 0;
            Color32 got = ColourAt(x, y);
            // Load copies the outline into the colour layer, so pixels outside the region, lines
            // included, must still equal the art.
            Color32 want = inside ? kRed : art.GetPixel(x, y);
            ASSERT_EQ(got, want) << "pixel " << x << "," << y << (inside ? " inside" : " outside") << " the region";
        }
    }
}

TEST_F(PainterFillTest, ToleranceDecidesWhichGreysAreWalls)
{
    // Pins the default tolerance from both sides: a grey of 200 lets the fill through and 199
    // stops it. In the third case a single channel at 200 is enough to open the line, so an
    // average of the channels would give the wrong answer. The last case shows that a fully
    // transparent black is still a wall.
    const struct {
        Color32 line;
        bool stops;
    } cases[] = {{{200, 200, 200, 255}, false}, {{199, 199, 199, 255}, true}, {{199, 199, 200, 255}, false}, {{0, 0, 0, 0}, true}};
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line colour " << int(c.line.r) << "," << int(c.line.g) << "," << int(c.line.b));
        Texture grid = MakeGridArt(41, 41, 10, 1, c.line);
        Load(grid);
        painter->CreateAreaLock(5, 5);
        // The grid has lines in columns 0, 10, 20 and so on, so (15, 5) is the middle of the cell
        // next to the pressed one. It can be locked only if the line in column 10 let the fill
        // through.
        bool reachedNextCell = painter->LockPixelState[15 + 5 * 41] != 0;
        EXPECT_EQ(reachedNextCell, !c.stops);
        // Pixel (10, 5) is on the line itself, so CheckPixel must agree with what the lock just
        // did.
        EXPECT_EQ(painter->CheckPixel(10 + 5 * 41), !c.stops);
    }
}

// The fillable runs are made when a picture opens; a new tolerance on an
// open picture must reach the press and the boundary test alike.
TEST_F(PainterFillTest, ANewToleranceOnAnOpenPictureMovesTheWalls)
{
    Texture grid = MakeGridArt(41, 41, 10, 1, Color32 {150, 150, 150, 255});
    Load(grid);
    // The line's grey is 150: tolerance 150 leaves it open and 151 makes it a wall, so a channel
    // has to be strictly below the tolerance. NaN must still leave the line a wall, and infinity
    // must leave it open. The picture is loaded once, before the loop, so each step changes the
    // tolerance of a picture already open.
    const struct {
        float tolerance;
        bool stops;
    } steps[] = {{Painter::kDefaultTolerance, true}, {150, false}, {151, true}, {std::nanf(""), true}, {100, false},
        {INFINITY, false}};
    for (auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "tolerance " << step.tolerance);
        // Set before the lock is taken, because the lock is worked out from the walls as they
        // stand at the press.
        painter->SetTolerance(step.tolerance);
        painter->CreateAreaLock(5, 5);
        EXPECT_EQ(painter->LockPixelState[15 + 5 * 41] != 0, !step.stops);
        EXPECT_EQ(painter->CheckPixel(10 + 5 * 41), !step.stops);
    }
}

TEST_F(PainterFillTest, APressOnALineLocksTheRegionToItsLeft)
{
    Texture ring = MakeRingArt(61, 61, 1);
    Load(ring);
    // On the centre row, the ring's left wall: left of it is the outside,
    // right of it the inside.
    int y = 30, x = 0;
    // Ends because the ring crosses the centre row; x is then the first wall pixel and x - 1 lies
    // outside the ring.
    while (!IsReferenceWall(ring.GetPixel(x, y)))
        ++x;
    painter->CreateAreaLock(x, y);
    EXPECT_EQ(painter->LockPixelState, ReferenceFill(ring, x - 1, y));
    EXPECT_FALSE(painter->LockPixelState[static_cast<size_t>(30 + y * 61)]) << "the inside is not locked";

    // A wall in column 0 locks nothing.
    Texture grid = MakeGridArt(21, 21, 10, 1, {0, 0, 0, 255});
    Load(grid);
    painter->CreateAreaLock(0, 5);
    // Locked pixels hold 1, so a count of 0 means an empty lock.
    EXPECT_EQ(std::count(painter->LockPixelState.begin(), painter->LockPixelState.end(), 1), 0);
}

TEST_F(PainterFillTest, ColumnZeroIsPaintedButNeverVisitedAndTheOtherEdgesAreNormal)
{
    // A blank canvas: one region touching every edge.
    Texture blank(40, 30);
    std::fill(blank.Pixels().begin(), blank.Pixels().end(), kWhite);
    Load(blank);
    const Color32 marker {9, 9, 9, 9};
    // A visit without glitter writes {255, 255, 255, 0}, which is also the default star pixel.
    // Without the marker, a visited pixel and an untouched one would look the same.
    std::fill(painter->StarTexutrePixels.begin(), painter->StarTexutrePixels.end(), marker);
    Bucket(20, 15, Color {1, 0, 0, 1});
    for (int y = 0; y < 30; ++y) {
        SCOPED_TRACE(y);
        EXPECT_FALSE(painter->PixelState[static_cast<size_t>(y * 40)]) << "column 0 is not visited";
        EXPECT_EQ(painter->StarTexutrePixels[static_cast<size_t>(y * 40)], marker) << "so its star pixel is untouched";
        EXPECT_EQ(ColourAt(0, y), kRed) << "while the span's line still starts at column 0";
        EXPECT_TRUE(painter->PixelState[static_cast<size_t>(39 + y * 40)]) << "the rightmost column is visited";
        EXPECT_EQ(painter->StarTexutrePixels[static_cast<size_t>(39 + y * 40)], (Color32 {255, 255, 255, 0}));
    }
    // Starts at 1 because column 0 is not visited. The top row begins at index 29 * 40 = 1160.
    for (int x = 1; x < 40; ++x) {
        EXPECT_TRUE(painter->PixelState[static_cast<size_t>(x)]) << "bottom row, column " << x;
        EXPECT_TRUE(painter->PixelState[static_cast<size_t>(x + 29 * 40)]) << "top row, column " << x;
    }
}

TEST_F(PainterFillTest, AStrokeDraggedAcrossALineStopsAtIt)
{
    Texture grid = MakeGridArt(61, 31, 30, 1, {0, 0, 0, 255});
    Load(grid);
    painter->mode = Mode::Brush;
    painter->PaintColor = Color {0, 0.5f, 1, 1};
    painter->CreateAreaLock(10, 15);
    // Runs along row 15 from the left cell, over the line in column 30, well into the right cell.
    painter->PaintLine({10, 15}, {50, 15}, 6);
    for (int y = 0; y < 31; ++y) {
        // Starts at 30, so the line itself must keep its colour too.
        for (int x = 30; x < 61; ++x)
            ASSERT_EQ(ColourAt(x, y), grid.GetPixel(x, y)) << "beyond the line at " << x << "," << y;
    }
    // Without this, a stroke that painted nothing at all would pass.
    EXPECT_NE(ColourAt(20, 15), kWhite) << "the pressed cell is painted";
}

TEST_F(PainterFillTest, AStrokeOutsideItsLockPaintsNothing)
{
    Texture grid = MakeGridArt(61, 31, 30, 1, {0, 0, 0, 255});
    Load(grid);
    painter->mode = Mode::Brush;
    painter->CreateAreaLock(10, 15);
    // The lock covers the left cell, while this stroke with radius 6 begins no further left than
    // column 39.
    painter->PaintLine({45, 15}, {50, 20}, 6);
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 61; ++x)
            ASSERT_EQ(ColourAt(x, y), grid.GetPixel(x, y));
}

TEST_F(PainterFillTest, CircleMarksTheStarLayerInsideTheLockWithoutWrappingRound)
{
    Texture blank(20, 20);
    std::fill(blank.Pixels().begin(), blank.Pixels().end(), kWhite);
    Load(blank);
    painter->CreateAreaLock(5, 5);
    painter->AnimationGlitter = true;
    painter->Circle(18, 10, 4);
    // Only alpha is read: 255 marks glitter and 0 none.
    auto star = [&](int x, int y) { return painter->StarTexutrePixels[static_cast<size_t>(x + y * 20)].a; };
    EXPECT_EQ(star(18, 10), 255);
    EXPECT_EQ(star(19, 13), 255);
    // The disc reaches column 22 of a picture 20 wide. Unclipped, its pixel (20, 10) would have
    // index 20 + 10 * 20 = 220, which is pixel (0, 11).
    EXPECT_EQ(star(0, 11), 0) << "a disc at the right edge does not spill into the next row's start";
    painter->AnimationGlitter = false;
    painter->Circle(18, 10, 4);
    EXPECT_EQ(star(18, 10), 0) << "other paint removes the glitter";
}

TEST_F(PainterFillTest, ABucketTapOnALineFillsTheWholeRegionLeftOfIt)
{
    // Children tap on lines: the region left of the line is locked, and its
    // pressed row must be filled like every other row, with no streak of the
    // old colour across it.
    for (int lineWidth : {1, 3}) {
        LineArtOptions options;
        options.width = 270;
        options.height = 480;
        options.regions = 16;
        options.lineWidth = lineWidth;
        options.seed = static_cast<uint64_t>(10 + lineWidth);
        Texture art = MakeLineArt(options);
        Load(art);
        std::mt19937 random(3);
        const Color32 paints[] = {kRed, {0, 0, 255, 255}};
        // Only taps that found a line count towards the 12; the limit on tries ends the loop if
        // too few turn up.
        for (int press = 0, tries = 0; press < 12 && tries < 1000; ++tries) {
            int x = static_cast<int>(random() % static_cast<unsigned>(art.Width() - 1));
            int y = static_cast<int>(random() % static_cast<unsigned>(art.Height()));
            // The walk has to begin on an open pixel. It then stops at the first wall it meets, so
            // x - 1 is open and can seed the reference fill.
            if (IsReferenceWall(art.GetPixel(x, y)))
                continue;
            while (x < art.Width() - 1 && !IsReferenceWall(art.GetPixel(x, y)))
                ++x;
            // The walk can also end in the last column without having met a line.
            if (!IsReferenceWall(art.GetPixel(x, y)))
                continue;
            SCOPED_TRACE(testing::Message() << "line " << lineWidth << ", tap on the line at " << x << "," << y);
            const Color32 paint = paints[press++ % 2];
            // Worked out from the outline, not the painted picture, because earlier taps change
            // colours but not walls.
            std::vector<uint8_t> region = ReferenceFill(art, x - 1, y);
            // Earlier taps have left paint behind, so pixels outside the region are compared with
            // this copy and not with the art.
            std::vector<Color32> before = painter->FinalRendererTexture->GetPixels32();
            Bucket(x, y, Color {paint.r / 255.0f, paint.g / 255.0f, paint.b / 255.0f, 1});
            std::vector<Color32> after = painter->FinalRendererTexture->GetPixels32();
            for (size_t i = 0; i < after.size(); ++i) {
                const bool inside = region[i] != 0;
                ASSERT_EQ(after[i], inside ? paint : before[i]) << "pixel " << i % static_cast<size_t>(art.Width()) << ","
                                                               << i / static_cast<size_t>(art.Width()) << (inside ? " inside" : " outside");
            }
        }
    }
}

TEST_F(PainterFillTest, AStrokeThatStartsOnALinePaintsItsLockedSideWholeAndNotTheOther)
{
    // Cells A (columns 1..29) and B (31..59) either side of the line in column
    // 30; each segment starts on the line, as a stroke pressed on a line or
    // dragged onto one does.
    const struct {
        const char* name;
        int lockX;
        float toX;
        int lockedFirst, lockedLast;
    } cases[] = {
        {"pressed on the line: the cell to its left", 30, 22.5f, 1, 29},
        {"pressed in the cell to the right, segment from the line", 45, 38.5f, 31, 59},
    };
    const float rad = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Texture grid = MakeGridArt(61, 31, 30, 1, {0, 0, 0, 255});
        Load(grid);
        painter->mode = Mode::Brush;
        painter->PaintColor = Color {0, 0.5f, 1, 1};
        painter->CreateAreaLock(c.lockX, 15);
        const Vector2 from {30.5f, 15.5f}, to {c.toX, 15.5f};
        painter->PaintLine(from, to, rad);
        for (int y = 1; y < 30; ++y) {
            for (int x = 1; x < 60; ++x) {
                if (x == 30)
                    continue;
                const bool locked = x >= c.lockedFirst && x <= c.lockedLast;
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                // The point of the horizontal segment nearest to this pixel's centre. For the
                // segment from 30.5 to 22.5, a pixel at 20.5 is measured from 22.5.
                const float along = std::clamp(px, std::min(from.x, to.x), std::max(from.x, to.x));
                // Leaves a rim of 1.5 pixels unchecked, where the brush edge may be soft. Pixel
                // (20, 19) is hypot(2, 4) = 4.47 from the segment, under 4.5, so it must be
                // painted; (20, 20) at 5.39 may be either.
                const bool wellInside = std::hypot(px - along, py - 15.5f) < rad - 1.5f;
                if (!locked) {
                    ASSERT_EQ(ColourAt(x, y), kWhite) << "the other cell at " << x << "," << y;
                } else if (wellInside) {
                    ASSERT_NE(ColourAt(x, y), kWhite) << "the locked cell at " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(PainterFillTest, TheStarDiscMarksNothingOutsideTheLock)
{
    // A disc in cell A that reaches over the line into cell B.
    Texture grid = MakeGridArt(61, 31, 30, 1, {0, 0, 0, 255});
    Load(grid);
    painter->CreateAreaLock(10, 15);
    painter->AnimationGlitter = true;
    painter->Circle(27, 15, 8);
    auto star = [&](int x, int y) { return painter->StarTexutrePixels[static_cast<size_t>(x + y * 61)].a; };
    EXPECT_EQ(star(27, 15), 255);
    EXPECT_EQ(star(29, 20), 255);
    EXPECT_EQ(star(30, 15), 0) << "the line is not locked";
    // Rows 15 - 8 to 15 + 8 and columns 31 to 27 + 8: the part of the disc's box that lies in the
    // other cell.
    for (int y = 7; y <= 23; ++y)
        for (int x = 31; x <= 35; ++x)
            ASSERT_EQ(star(x, y), 0) << "the other cell at " << x << "," << y;
}

TEST_F(PainterFillTest, ABucketSpanKeepsTheStarMarkOfASeedAnEarlierPassVisited)
{
    // Only pixels a span newly visits take the bucket's star mark.
    const struct {
        bool seedVisitedBefore;
        uint8_t seedAlpha;
    } cases[] = {{true, 0}, {false, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seedVisitedBefore ? "seed visited before" : "seed not visited before");
        Texture blank(20, 10);
        std::fill(blank.Pixels().begin(), blank.Pixels().end(), kWhite);
        Load(blank);
        painter->mode = Mode::FloodFill;
        painter->AnimationGlitter = true;
        painter->CreateAreaLock(8, 5);
        // LinearFill is called on its own here, so the test prepares what it works with: the lock,
        // this paint box, the visited flag, the render target and the material pass. A radius of
        // 200 clamps the box to the whole 20 by 10 canvas.
        painter->data.SetData({8.5f, 5.5f}, {8.5f, 5.5f}, 200, {20, 10});
        painter->PixelState[static_cast<size_t>(8 + 5 * 20)] = c.seedVisitedBefore ? 1 : 0;
        RenderTexture::active = painter->FinalRendererTexture.get();
        ASSERT_TRUE(painter->Mat->SetPass(0));
        painter->LinearFill(8, 5);
        // The active target is shared state, so it is put back before anything else draws.
        RenderTexture::active = nullptr;
        auto star = [&](int x) { return painter->StarTexutrePixels[static_cast<size_t>(x + 5 * 20)].a; };
        // A seed already flagged keeps the alpha 0 of the default star layer, although the rest of
        // its span turns to 255.
        EXPECT_EQ(star(8), c.seedAlpha);
        EXPECT_EQ(star(3), 255) << "a newly visited pixel of the span";
        EXPECT_EQ(star(15), 255) << "a newly visited pixel of the span";
    }
}

TEST(PainterMappingTest, TheFarEdgeOfTheQuadIsTheLastColumnAndRow)
{
    // A uv of 1 has to give 474 and not 475, which would be one past the last column. In between,
    // the fraction is dropped: 0.5 * 475 = 237.5 gives 237.
    const struct {
        Vector2 uv;
        int x, y;
    } cases[] = {{{0, 0}, 0, 0}, {{1, 1}, 474, 899}, {{0.5f, 0.5f}, 237, 450}, {{0.9999f, 0.0001f}, 474, 0}};
    for (auto& c : cases) {
        Vector2 p = Painter::CanvasPosition(c.uv, 475, 900);
        EXPECT_EQ(static_cast<int>(p.x), c.x) << c.uv.x;
        EXPECT_EQ(static_cast<int>(p.y), c.y) << c.uv.y;
    }
}

TEST(PaintDataTest, BoxIsTheSegmentGrownByTheRadiusAndClamped)
{
    Painter::PaintData d;
    // The second point is lower than the first, so the box must sort the ends: y runs from 20 - 5
    // = 15 to 50 + 5 = 55.
    d.SetData({10, 50}, {30, 20}, 5, {100, 60});
    EXPECT_EQ(d.stX, 5);
    EXPECT_EQ(d.endX, 35);
    EXPECT_EQ(d.stY, 15);
    EXPECT_EQ(d.endY, 55);
    // A radius of width * height, as the bucket uses, clamps to the full canvas. The ends equal
    // the width and height, one past the last index.
    d.SetData({2, 58}, {2, 58}, 6000, {100, 60});
    EXPECT_EQ(d.stX, 0);
    EXPECT_EQ(d.endX, 100);
    EXPECT_EQ(d.stY, 0);
    EXPECT_EQ(d.endY, 60);
}

} // namespace
