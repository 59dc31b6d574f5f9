/*
 * Checks how a window's CSS size and pixel ratio become a frame size and dpi in ChooseFrame, and
 * where FitFrame places a frame in a window. Tables give the expected numbers, and the loops add
 * rules that every row must meet, such as the pixel budget and whole device pixels.
 */
#include "platform/web/CanvasFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(CanvasFitTest, FrameTakesThePortraitShapeOfTheWindowAndItsDensityWithinThePixelBudget)
{
    struct Case {
        std::string name;
        double width, height, ratio;
        int frameWidth, frameHeight;
        double dpi;
    };
    // The dpi is 160 times the frame pixels per CSS pixel across the width. At 1600 x 900 the
    // height limits the frame: 900 * 9 / 16 = 506.25, hence 506. At 300 x 1000 the width does: 300
    // / 0.4 = 750.
    const std::vector<Case> cases = {
        {"the test window", 540, 960, 1, 540, 960, 160},
        {"a 2x phone, taller than 9:16", 390, 844, 2, 680, 1471, 160 * 680 / 390.0},
        {"a 3x phone, held to the budget", 412, 915, 3, 671, 1490, 160 * 671 / 412.0},
        {"a landscape desktop window: 9:16, letterboxed", 1600, 900, 1, 506, 900, 160},
        {"taller than the game lays out: 2:5", 300, 1000, 1, 300, 750, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameChoice frame = ChooseFrame(c.width, c.height, c.ratio);
        EXPECT_EQ(frame.width, c.frameWidth);
        EXPECT_EQ(frame.height, c.frameHeight);
        EXPECT_NEAR(frame.dpi, c.dpi, 0.5);
        // The margins here and on the shape leave room for rounding each side to a whole pixel.
        EXPECT_LE(static_cast<double>(frame.width) * frame.height, FitRules {}.maxPixels * 1.01);
        double shape = static_cast<double>(frame.width) / frame.height;
        EXPECT_GE(shape, 0.4 - 0.005);
        EXPECT_LE(shape, 9.0 / 16 + 0.005);
    }
}

TEST(CanvasFitTest, WindowsWithoutASizeGetTheDefaultFrame)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN fails every ordered comparison and infinity passes a test for being positive, so neither
    // is caught by checking for sizes of zero or less.
    for (double side : {0.0, -5.0, nan, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(side);
        FrameChoice frame = ChooseFrame(side, 900, 1);
        EXPECT_EQ(frame.width, 540);
        EXPECT_EQ(frame.height, 960);
    }
    FrameChoice badRatio = ChooseFrame(540, 960, nan);
    EXPECT_EQ(badRatio.width, 540);
    EXPECT_EQ(badRatio.height, 960);
}

TEST(CanvasFitTest, FrameIsCentredAsLargeAsFitsOnWholeDevicePixels)
{
    struct Case {
        std::string name;
        double width, height, ratio;
        int frameWidth, frameHeight;
        CssRect expected;
    };
    // After the turn, height limits the scale: 680 * 390 / 1471 is about 180, leaving (844 - 180)
    // / 2 = 332 on each side. In the last row 666.5 CSS pixels are 1333 device pixels at ratio 2.
    const std::vector<Case> cases = {
        {"exact", 540, 960, 1, 540, 960, {0, 0, 540, 960}},
        {"bars beside", 1600, 900, 1, 506, 900, {547, 0, 506, 900}},
        {"bars beside after a turn", 844, 390, 2, 680, 1471, {332, 0, 180, 390}},
        {"half pixels at 2x", 375.25, 667, 2, 540, 960, {0, 0, 375, 666.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CssRect rect = FitFrame(c.width, c.height, c.ratio, c.frameWidth, c.frameHeight);
        EXPECT_NEAR(rect.x, c.expected.x, 0.51);
        EXPECT_NEAR(rect.y, c.expected.y, 0.51);
        EXPECT_NEAR(rect.width, c.expected.width, 0.51);
        EXPECT_NEAR(rect.height, c.expected.height, 0.51);
        EXPECT_LE(rect.x + rect.width, c.width + 1e-9);
        EXPECT_LE(rect.y + rect.height, c.height + 1e-9);
        // With the origin and the size both whole in device pixels, the far edges are whole too.
        for (double edge : {rect.x, rect.y, rect.width, rect.height})
            EXPECT_DOUBLE_EQ(edge * c.ratio, std::round(edge * c.ratio)) << "edges must fall on device pixels";
    }
}

}
