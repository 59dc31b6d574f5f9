/*
 * Runs HsbToRgb over a table of inputs and compares each colour channel with the expected value,
 * passing one fixed alpha throughout.
 */
#include "platform/core/ColorSpace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct HsbCase {
    // Hue is in degrees and is not wrapped: past 360, or NAN, gives black, while -30 extends the
    // first ramp to 0.5 + 0.5 * (-30 / 60) = 0.25 green. Saturation 0 gives grey even at hue 400.
    float hue, saturation, brightness;
    // Clamping comes last: brightness 1.5 at saturation 0.5 gives 1.5 and 0.75, then 1 and 0.75.
    Color expected;
};

// Brightness 1, saturation 0.5: max 1, min 0.5, so each sector edge shows
// which channel is ramping.
const HsbCase kCases[] = {
    {0, 0.5f, 1, {1, 0.5f, 0.5f, 0.25f}},
    {30, 0.5f, 1, {1, 0.75f, 0.5f, 0.25f}},
    {60, 0.5f, 1, {1, 1, 0.5f, 0.25f}},
    {90, 0.5f, 1, {0.75f, 1, 0.5f, 0.25f}},
    {120, 0.5f, 1, {0.5f, 1, 0.5f, 0.25f}},
    {180, 0.5f, 1, {0.5f, 1, 1, 0.25f}},
    {240, 0.5f, 1, {0.5f, 0.5f, 1, 0.25f}},
    {300, 0.5f, 1, {1, 0.5f, 1, 0.25f}},
    {330, 0.5f, 1, {1, 0.5f, 0.75f, 0.25f}},
    {360, 0.5f, 1, {1, 0.5f, 0.5f, 0.25f}},
    {360.5f, 0.5f, 1, {0, 0, 0, 0.25f}},
    {NAN, 0.5f, 1, {0, 0, 0, 0.25f}},
    {200, 0, 0.6f, {0.6f, 0.6f, 0.6f, 0.25f}},
    {400, 0, 0.6f, {0.6f, 0.6f, 0.6f, 0.25f}},
    {-30, 0.5f, 1, {1, 0.25f, 0.5f, 0.25f}},
    {0, 0.5f, 1.5f, {1, 0.75f, 0.75f, 0.25f}},
};

TEST(ColorSpace, HsbToRgbFollowsTheSixSectorsAndClamps)
{
    for (const HsbCase& c : kCases) {
        SCOPED_TRACE("H " + std::to_string(c.hue) + " S " + std::to_string(c.saturation) + " B "
            + std::to_string(c.brightness));
        Color out = HsbToRgb(c.hue, c.saturation, c.brightness, 0.25f);
        EXPECT_NEAR(out.r, c.expected.r, 1e-6f);
        EXPECT_NEAR(out.g, c.expected.g, 1e-6f);
        EXPECT_NEAR(out.b, c.expected.b, 1e-6f);
        // Alpha must pass through unchanged, hence the exact comparison.
        EXPECT_EQ(out.a, c.expected.a);
    }
}

}
