/*
 * Checks how a gradient turns a time into a colour, from keys given in any order. Colour and
 * opacity are evaluated from separate key lists, so a time can lie between two keys of one list
 * and past the end of the other.
 */
#include "platform/graphics/Gradient.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

void ExpectColor(Color actual, Color expected)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-5f);
    EXPECT_NEAR(actual.g, expected.g, 1e-5f);
    EXPECT_NEAR(actual.b, expected.b, 1e-5f);
    EXPECT_NEAR(actual.a, expected.a, 1e-5f);
}

TEST(GradientTest, WithoutKeysItIsOpaqueWhite)
{
    Gradient none;
    for (float t : {0.0f, 0.4f, 1.0f})
        ExpectColor(none.Evaluate(t), Color::White());
}

TEST(GradientTest, BlendsBetweenKeysAndHoldsPastTheEnds)
{
    // Given out of order; the opacity keys sit elsewhere than the colour keys.
    const Gradient g({{{0, 0, 1, 1}, 0.8f}, {{1, 0, 0, 1}, 0.2f}}, {{0.25f, 1}, {1, 0.5f}});
    // Opacity keys read {opacity, time}, so opacity is 1 at 0.5 and 0.25 at 1. At 0.8 it is 1 -
    // 0.75 * 0.6 = 0.55, while the colour has just reached its last key.
    const struct {
        float t;
        Color expected;
    } cases[] = {
        {0, {1, 0, 0, 1}},
        {0.2f, {1, 0, 0, 1}},
        {0.5f, {0.5f, 0, 0.5f, 1}},
        {0.8f, {0, 0, 1, 0.55f}},
        {1, {0, 0, 1, 0.25f}},
        {-3, {1, 0, 0, 1}},
        {7, {0, 0, 1, 0.25f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        ExpectColor(g.Evaluate(c.t), c.expected);
    }
    EXPECT_EQ(g.colorKeys().front().time, 0.2f) << "sorted by time";
}

TEST(GradientTest, TwoKeysAtOneTimeMakeAHardStep)
{
    const Color red {1, 0, 0, 1}, blue {0, 0, 1, 1};
    const Gradient g({{red, 0}, {red, 0.5f}, {blue, 0.5f}, {blue, 1}}, {});
    ExpectColor(g.Evaluate(0.4999f), red);
    ExpectColor(g.Evaluate(0.5f), blue);
}

TEST(GradientTest, KeysAndTimesThatAreNotNumbersAreSafe)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Debug::SetEchoToStderr(false);
    Debug::ClearLines();
    // One colour key has no valid time and the one opacity key no valid opacity. Both are dropped,
    // leaving blue, opaque at whatever time is asked.
    const Gradient g({{{0, 1, 0, 1}, nan}, {{0, 0, 1, 1}, 1}}, {{nan, 0}});
    Debug::SetEchoToStderr(true);
    EXPECT_EQ(g.colorKeys().size(), 1u);
    EXPECT_TRUE(g.alphaKeys().empty());
    EXPECT_EQ(Debug::Lines().size(), 2u);
    ExpectColor(g.Evaluate(nan), {0, 0, 1, 1});
}

}
