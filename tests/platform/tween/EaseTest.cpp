/*
 * Checks the curves behind EvaluateEase by calling it directly, with no tween around it. Min and
 * Max reduce a curve to its lowest and highest sample over the even grid that SampleT defines. The
 * tests compare those extremes, neighbouring samples and a few single points with known values.
 * They share only constants, so they can run in any order.
 */
#include "platform/tween/Ease.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

struct NamedEase {
    Ease ease;
    const char* name;
};

constexpr NamedEase AllEases[] = {
    {Ease::Linear, "Linear"}, {Ease::InQuad, "InQuad"}, {Ease::OutQuad, "OutQuad"},
    {Ease::InOutQuad, "InOutQuad"}, {Ease::InCubic, "InCubic"}, {Ease::OutCubic, "OutCubic"},
    {Ease::InBack, "InBack"}, {Ease::OutBack, "OutBack"}, {Ease::InOutBack, "InOutBack"},
    {Ease::InBounce, "InBounce"}, {Ease::OutBounce, "OutBounce"}, {Ease::Flash, "Flash"},
};

constexpr int Samples = 2000;

float SampleT(int i) { return static_cast<float>(i) / static_cast<float>(Samples); }

// The search starts at 0, so the result is at most 0, and a check that it is >= 0 means that no
// sample was negative. A NaN sample would go unnoticed, because std::min keeps its first argument
// when the comparison is false.
float Min(Ease ease)
{
    float low = 0.0f;
    for (int i = 0; i <= Samples; ++i)
        low = std::min(low, EvaluateEase(ease, SampleT(i)));
    return low;
}

// The loop includes i == Samples, so t = 1 is sampled too, and a curve that ends on 1 gives a
// result of at least 1.
float Max(Ease ease)
{
    float high = 0.0f;
    for (int i = 0; i <= Samples; ++i)
        high = std::max(high, EvaluateEase(ease, SampleT(i)));
    return high;
}

}

TEST(EaseTest, EveryEaseHasExactEndpointsClampsAndHasNoJumps)
{
    for (const NamedEase& named : AllEases) {
        SCOPED_TRACE(named.name);
        EXPECT_EQ(EvaluateEase(named.ease, 0.0f), 0.0f);
        EXPECT_EQ(EvaluateEase(named.ease, 1.0f), 1.0f);
        EXPECT_EQ(EvaluateEase(named.ease, -0.5f), 0.0f);
        EXPECT_EQ(EvaluateEase(named.ease, 3.0f), 1.0f);
        EXPECT_EQ(EvaluateEase(named.ease, std::numeric_limits<float>::quiet_NaN()), 0.0f);

        // The bounce arcs and the Back halves must join up: no step between
        // neighbouring samples may be larger than the steepest slope allows.
        float previous = 0.0f;
        // Samples are 1 / 2000 = 0.0005 apart, so the 0.01 limit allows slopes up to about 20. The
        // first comparison is with the value expected at t = 0.
        for (int i = 1; i <= Samples; ++i) {
            float value = EvaluateEase(named.ease, SampleT(i));
            ASSERT_LT(std::fabs(value - previous), 0.01f) << "at t = " << SampleT(i);
            previous = value;
        }
    }
}

TEST(EaseTest, PolynomialEasesHitTheirKnownMidpointsAndNeverTurnBack)
{
    struct Case {
        NamedEase named;
        float atHalf;
    };
    // Default has OutQuad's midpoint, 1 - 0.5 * 0.5 = 0.75, so giving it a curve with another
    // midpoint means changing this row as well.
    const Case cases[] = {
        {{Ease::Linear, "Linear"}, 0.5f},       {{Ease::InQuad, "InQuad"}, 0.25f},
        {{Ease::OutQuad, "OutQuad"}, 0.75f},    {{Ease::InOutQuad, "InOutQuad"}, 0.5f},
        {{Ease::InCubic, "InCubic"}, 0.125f},   {{Ease::OutCubic, "OutCubic"}, 0.875f},
        {{Ease::Default, "Default"}, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named.name);
        EXPECT_FLOAT_EQ(EvaluateEase(c.named.ease, 0.5f), c.atHalf);
        float previous = 0.0f;
        for (int i = 1; i <= Samples; ++i) {
            float value = EvaluateEase(c.named.ease, SampleT(i));
            ASSERT_GE(value, previous) << "at t = " << SampleT(i);
            previous = value;
        }
    }
    // The two halves are mirrored parabolas: 2 * 0.25 * 0.25 = 0.125 on the way in, and 1 - 0.125
    // = 0.875 on the way out.
    EXPECT_FLOAT_EQ(EvaluateEase(Ease::InOutQuad, 0.25f), 0.125f);
    EXPECT_FLOAT_EQ(EvaluateEase(Ease::InOutQuad, 0.75f), 0.875f);
}

TEST(EaseTest, BackEasesOvershootByAboutTenPercent)
{
    EXPECT_GT(Max(Ease::OutBack), 1.09f);
    EXPECT_LT(Max(Ease::OutBack), 1.11f);
    EXPECT_GE(Min(Ease::OutBack), 0.0f);

    EXPECT_LT(Min(Ease::InBack), -0.09f);
    EXPECT_GT(Min(Ease::InBack), -0.11f);
    EXPECT_LE(Max(Ease::InBack), 1.0f);

    EXPECT_LT(Min(Ease::InOutBack), -0.09f);
    EXPECT_GT(Max(Ease::InOutBack), 1.09f);
    EXPECT_FLOAT_EQ(EvaluateEase(Ease::InOutBack, 0.5f), 0.5f);
}

TEST(EaseTest, OutBounceStaysInRangeAndTouchesOneBeforeBouncing)
{
    EXPECT_GE(Min(Ease::OutBounce), 0.0f);
    EXPECT_LE(Max(Ease::OutBounce), 1.0f);
    EXPECT_NEAR(EvaluateEase(Ease::OutBounce, 1.0f / 2.75f), 1.0f, 1e-5f);

    // After the first touch it falls back three times, each dip shallower.
    const float dips[] = {EvaluateEase(Ease::OutBounce, 1.5f / 2.75f), EvaluateEase(Ease::OutBounce, 2.25f / 2.75f),
                          EvaluateEase(Ease::OutBounce, 2.625f / 2.75f)};
    // The gap below 1 shrinks to a quarter with each dip: 1/4, then 1/16, then 1/64.
    EXPECT_NEAR(dips[0], 0.75f, 1e-5f);
    EXPECT_NEAR(dips[1], 0.9375f, 1e-5f);
    EXPECT_NEAR(dips[2], 0.984375f, 1e-5f);

    // InBounce has to be OutBounce turned round in both time and value. The tolerance absorbs the
    // rounding in the two subtractions from 1.
    for (int i = 0; i <= Samples; ++i) {
        float t = SampleT(i);
        ASSERT_NEAR(EvaluateEase(Ease::InBounce, t), 1.0f - EvaluateEase(Ease::OutBounce, 1.0f - t), 1e-6f);
    }
}

TEST(EaseTest, FlashRisesToOneDipsAndSettlesOnOne)
{
    EXPECT_GE(Min(Ease::Flash), 0.0f);
    EXPECT_LE(Max(Ease::Flash), 1.0f);

    float firstPeak = 0.0f;
    for (int i = 0; i <= Samples / 2; ++i)
        firstPeak = std::max(firstPeak, EvaluateEase(Ease::Flash, SampleT(i)));
    EXPECT_GT(firstPeak, 0.999f);

    float dip = 1.0f;
    // The bound is 2000 * 9 / 10 = 1800, so this covers t from 0.5 to 0.8995 and leaves out the
    // final approach to 1, which is checked separately below.
    for (int i = Samples / 2; i < Samples * 9 / 10; ++i)
        dip = std::min(dip, EvaluateEase(Ease::Flash, SampleT(i)));
    EXPECT_LT(dip, 0.7f);

    // The second pulse approaches the target and does not leave it again.
    EXPECT_GT(EvaluateEase(Ease::Flash, 0.98f), 0.99f);
    EXPECT_EQ(EvaluateEase(Ease::Flash, 1.0f), 1.0f);
}
