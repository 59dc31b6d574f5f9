/*
 * Checks how a picture's outline is split into areas and when a painted layer counts as finished.
 * TwoBoxes draws a tiny outline and derives partly painted layers from it; the tests pass both to
 * PictureRegions and compare the counts.
 */
#include "canvas/PictureRegions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr Color32 kWhite {255, 255, 255, 255};
constexpr Color32 kBlack {0, 0, 0, 255};
constexpr Color32 kRed {230, 20, 40, 255};

// A 20 x 10 picture: a frame line round the edge, a wall down the middle,
// and a 2 x 2 speck in the right half that does not count.
struct TwoBoxes {
    static constexpr int w = 20, h = 10;
    std::vector<Color32> outline = std::vector<Color32>(w * h, kWhite);
    TwoBoxes()
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (x == 0 || y == 0 || x == w - 1 || y == h - 1 || x == 10)
                    outline[static_cast<size_t>(x + y * w)] = kBlack;
        // A 4 x 4 black ring whose 2 x 2 middle stays white, cut off from the rest of the right
        // half.
        for (int y = 3; y < 7; ++y)
            for (int x = 13; x < 17; ++x)
                if (!(y >= 4 && y < 6 && x >= 14 && x < 16))
                    outline[static_cast<size_t>(x + y * w)] = kBlack;
    }
    // Paints the given share of the open pixels of each half.
    std::vector<Color32> Painted(float leftShare, float rightShare) const
    {
        std::vector<Color32> layer = outline;
        const float shares[2] = {leftShare, rightShare};
        for (int half = 0; half < 2; ++half) {
            // Open pixels are gathered row by row from y = 0, so a share fills the lowest rows
            // first. The left half has 72, the right 52 including the speck's 4.
            std::vector<size_t> open;
            for (int y = 0; y < h; ++y)
                for (int x = half ? 11 : 0; x < (half ? w : 10); ++x)
                    if (outline[static_cast<size_t>(x + y * w)] == kWhite)
                        open.push_back(static_cast<size_t>(x + y * w));
            // Rounds down: 0.85 of 72 is 61 pixels, and of 52 is 44.
            const size_t todo = static_cast<size_t>(shares[half] * static_cast<float>(open.size()));
            for (size_t k = 0; k < todo; ++k)
                layer[open[k]] = kRed;
        }
        return layer;
    }
};

TEST(PictureRegionsTest, FindsTheDrawnAreasAndIgnoresSpecks)
{
    TwoBoxes p;
    PictureRegions regions(p.outline, p.w, p.h);
    EXPECT_EQ(regions.Count(), 2) << "the speck inside the right box is no area";
}

// A picture is finished when every area is mostly coloured, by whatever tool.
TEST(PictureRegionsTest, FinishedWhenEveryAreaIsMostlyColoured)
{
    TwoBoxes p;
    PictureRegions regions(p.outline, p.w, p.h);
    struct Case {
        float left, right;
        int coloured;
        bool finished;
    };
    // At a right share of 0.5, 26 pixels are painted, 2 of them in the speck, leaving 24 of the
    // area's 48: half is not enough. At 0.85 it has 40 of 48, which is.
    const Case cases[] = {{0, 0, 0, false}, {1, 0, 1, false}, {1, 0.5f, 1, false}, {0.85f, 0.85f, 2, true}, {1, 1, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " / " << c.right);
        std::vector<Color32> layer = p.Painted(c.left, c.right);
        EXPECT_EQ(regions.ColouredCount(p.outline, layer), c.coloured);
        EXPECT_EQ(regions.IsFinished(p.outline, layer), c.finished);
    }
    EXPECT_FALSE(regions.IsFinished(p.outline, std::vector<Color32>(3, kRed))) << "a layer of another size";
    // Without this rule "every area is coloured" would hold trivially for an empty picture.
    EXPECT_FALSE(PictureRegions().IsFinished({}, {})) << "no areas, nothing to finish";
}

}
