/*
 * Checks the offsets that ShakePath gives over time. Each test builds a path from a seeded Random,
 * so its numbers repeat from run to run, and then only queries it through OffsetAt. The tests look
 * at the ends, the per-axis limits, the place and size of the waypoints, and the fallback for
 * unusable arguments.
 */
#include "platform/tween/ShakePath.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct ShakeCase {
    const char* name;
    float duration;
    Vector3 strength;
    int vibrato;
    float randomness;
    bool fadeOut;
};

const ShakeCase Cases[] = {
    {"wide planar, fading", 0.5f, {40, 10, 0}, 10, 90, true},
    {"uniform scale, steady", 1.0f, {0.2f, 0.2f, 0.2f}, 20, 180, false},
    {"no randomness", 0.3f, {5, 5, 5}, 30, 0, false},
    {"few waypoints", 0.1f, {8, 3, 1}, 1, 45, true},
};

// Compares each axis on its own, so an axis with strength 0 may move by no more than the slack. A
// NaN component fails, because comparisons with NaN are false.
bool WithinStrength(Vector3 offset, Vector3 strength)
{
    constexpr float slack = 1e-4f;
    return std::fabs(offset.x) <= std::fabs(strength.x) + slack && std::fabs(offset.y) <= std::fabs(strength.y) + slack
        && std::fabs(offset.z) <= std::fabs(strength.z) + slack;
}

}

TEST(ShakePathTest, StartsAndEndsExactlyAtZeroAndStaysWithinStrength)
{
    for (const ShakeCase& c : Cases) {
        SCOPED_TRACE(c.name);
        // A new generator for each case keeps its path independent of the cases before it in the
        // table.
        Random random(7);
        ShakePath path(c.duration, c.strength, c.vibrato, c.randomness, c.fadeOut, random);

        EXPECT_EQ(path.OffsetAt(0.0f), Vector3 {});
        EXPECT_EQ(path.OffsetAt(c.duration), Vector3 {});
        EXPECT_EQ(path.OffsetAt(c.duration + 1.0f), Vector3 {});
        EXPECT_EQ(path.OffsetAt(-1.0f), Vector3 {});

        float largest = 0.0f;
        // Runs over 1 to 999 thousandths of the duration, leaving out both ends, where the offset
        // is zero by rule. The check on largest afterwards rejects a path that stays within its
        // limits merely by hardly moving.
        for (int i = 1; i < 1000; ++i) {
            Vector3 offset = path.OffsetAt(c.duration * static_cast<float>(i) / 1000.0f);
            ASSERT_TRUE(WithinStrength(offset, c.strength)) << "sample " << i;
            largest = std::max(largest, offset.Magnitude());
        }
        EXPECT_GT(largest, 0.3f * c.strength.Magnitude());
    }
}

TEST(ShakePathTest, SameSeedRepeatsAndAnotherSeedDiffers)
{
    // Each path gets its own generator. With a shared one, the second path could start from later
    // draws and the comparison would say nothing about the seed.
    Random a(11), b(11), c(12);
    ShakePath first(0.5f, {10, 10, 0}, 10, 90, true, a);
    ShakePath again(0.5f, {10, 10, 0}, 10, 90, true, b);
    ShakePath other(0.5f, {10, 10, 0}, 10, 90, true, c);
    bool differs = false;
    for (int i = 0; i <= 100; ++i) {
        float t = 0.005f * static_cast<float>(i);
        EXPECT_EQ(first.OffsetAt(t), again.OffsetAt(t));
        differs |= !(first.OffsetAt(t) == other.OffsetAt(t));
    }
    EXPECT_TRUE(differs);
}

// With no randomness every waypoint points exactly opposite the previous one,
// and waypoints sit 1 / vibrato seconds apart.
TEST(ShakePathTest, WithoutRandomnessWaypointsAlternateAtVibratoSpacing)
{
    Random random(3);
    const Vector3 strength {6, 6, 6};
    ShakePath path(1.0f, strength, 10, 0, false, random);

    const float step = 0.1f;
    Vector3 previous = path.OffsetAt(step);
    EXPECT_NEAR(previous.XY().Magnitude(), 6.0f, 1e-3f);
    // Stops at k = 9 because k = 10 is t = 1, the end of the path, where the offset is zero and no
    // longer the opposite of its predecessor.
    for (int k = 2; k < 10; ++k) {
        SCOPED_TRACE(k);
        Vector3 current = path.OffsetAt(step * static_cast<float>(k));
        EXPECT_NEAR(current.x, -previous.x, 1e-3f);
        EXPECT_NEAR(current.y, -previous.y, 1e-3f);
        EXPECT_NEAR(current.z, -previous.z, 1e-3f);
        previous = current;
    }
    // Halfway between two opposite waypoints the path crosses the start.
    EXPECT_NEAR(path.OffsetAt(0.25f).Magnitude(), 0.0f, 1e-3f);
}

TEST(ShakePathTest, FadeOutShrinksEveryWaypoint)
{
    Random random(5);
    ShakePath path(1.0f, {10, 10, 0}, 10, 0, true, random);
    float previous = std::numeric_limits<float>::max();
    for (int k = 1; k <= 10; ++k) {
        // Reads just before each waypoint, so the last sample is at t = 0.9999, still inside the
        // path and not on its fixed zero end.
        float size = path.OffsetAt(0.1f * static_cast<float>(k) - 1e-4f).Magnitude();
        EXPECT_LT(size, previous) << "waypoint " << k;
        previous = size;
    }
    EXPECT_NEAR(path.OffsetAt(0.1f).Magnitude(), 10.0f, 0.1f);
}

TEST(ShakePathTest, BadInputLogsAndStillEndsAtZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ShakeCase bad[] = {
        {"zero duration", 0.0f, {5, 5, 0}, 10, 90, false},
        {"NaN duration", nan, {5, 5, 0}, 10, 90, false},
        {"negative vibrato", 0.5f, {5, 5, 0}, -4, 90, false},
        {"NaN randomness", 0.5f, {5, 5, 0}, 10, nan, true},
        {"randomness past 180", 0.5f, {5, 5, 0}, 10, 720, true},
        {"infinite strength", 0.5f, {std::numeric_limits<float>::infinity(), 0, 0}, 10, 90, true},
        {"huge vibrato", 100.0f, {5, 5, 0}, 1000000, 90, true},
    };
    Debug::SetEchoToStderr(false);
    for (const ShakeCase& c : bad) {
        SCOPED_TRACE(c.name);
        // Clearing the log for each case means that every bad argument has to produce a line of
        // its own.
        Debug::ClearLines();
        Random random(9);
        ShakePath path(c.duration, c.strength, c.vibrato, c.randomness, c.fadeOut, random);
        EXPECT_FALSE(Debug::Lines().empty());
        for (int i = 0; i <= 50; ++i) {
            Vector3 offset = path.OffsetAt(0.01f * static_cast<float>(i));
            ASSERT_TRUE(std::isfinite(offset.x) && std::isfinite(offset.y) && std::isfinite(offset.z));
            // For the infinite strength only finiteness is required. The other cases all use {5,
            // 5, 0} and must stay within it, whatever else was replaced.
            ASSERT_TRUE(WithinStrength(offset, {5, 5, 0}) || !std::isfinite(c.strength.x));
        }
        // A NaN duration gives no end time to ask for, so that case is queried at 1 second instead
        // and must be at rest by then.
        EXPECT_EQ(path.OffsetAt(std::isfinite(c.duration) ? c.duration : 1.0f), Vector3 {});
    }
    Debug::SetEchoToStderr(true);
}
