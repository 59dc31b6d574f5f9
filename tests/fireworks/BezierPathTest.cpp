/*
 * Checks how a stroke is smoothed into cubic curves and then into points to draw. Cases either go
 * through Smoothed, which interpolates a path and returns its drawing points, or hold a path
 * themselves to read its control points and curve count. They cover too few points, coincident
 * points, straight runs, bends, and coordinates that are huge, infinite or not numbers.
 */
#include "fireworks/BezierPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

std::vector<Vector3> Smoothed(const std::vector<Vector3>& points, float scale)
{
    BezierPath path;
    path.Interpolate(points, scale);
    return path.DrawingPoints();
}

bool Contains(const std::vector<Vector3>& list, Vector3 p)
{
    // Compares within a small distance, because a stroke point may come back from the curve with
    // rounding in it.
    for (const Vector3& q : list) {
        if (Vector3::Distance(p, q) < 1e-5f)
            return true;
    }
    return false;
}

TEST(BezierPathTest, TooFewPointsMakeNoCurveAndNoDrawingPoints)
{
    const std::vector<std::vector<Vector3>> cases = {{}, {{1, 2, 0}}};
    for (const auto& points : cases) {
        SCOPED_TRACE(testing::Message() << points.size() << " point(s)");
        BezierPath path;
        path.Interpolate(points, 0.5f);
        EXPECT_EQ(path.curveCount(), 0);
        EXPECT_TRUE(path.controlPoints().empty());
        EXPECT_TRUE(path.DrawingPoints().empty());
    }
}

TEST(BezierPathTest, TwoIdenticalPointsSmoothToExactlyTwoIdenticalPoints)
{
    const Vector3 tap {0.3f, -1.7f, 0};
    std::vector<Vector3> out = Smoothed({tap, tap}, 0.5f);
    // A curve of no length gives just its two ends, without the forced middle that the straight
    // runs below receive.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], tap);
    EXPECT_EQ(out[1], tap);
}

TEST(BezierPathTest, CollinearPointsGetOnlyEachCurvesForcedMiddle)
{
    std::vector<Vector3> out = Smoothed({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0.5f);
    // Two curves with a middle each, and the joint at (1, 0) listed once: 3 + 2 = 5 points.
    const std::vector<Vector3> expected = {{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}, {1.5f, 0, 0}, {2, 0, 0}};
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(out[i].x, expected[i].x, 1e-6f);
        EXPECT_NEAR(out[i].y, expected[i].y, 1e-6f);
    }
}

TEST(BezierPathTest, InnerPointsGetTangentsAlongTheirNeighboursScaledByEachSide)
{
    // A right-angled turn at (1, 0), one unit in and two out; the inner
    // tangent runs from the first point to the last, along (1, 2) / sqrt 5.
    BezierPath path;
    path.Interpolate(std::vector<Vector3> {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}, 0.5f);
    // Handle length is scale times the length of the side it lies on. With a = 0.447, the side of
    // length 1 puts a handle 0.5 before the corner, at (0.776, -0.447), and the side of length 2
    // puts one 1 after it, at (1.447, 0.894). The end handles lie on their own sides.
    const float a = 1 / std::sqrt(5.0f);
    const std::vector<Vector3> expected = {
        {0, 0, 0}, {0.5f, 0, 0}, {1 - 0.5f * a, -a, 0}, {1, 0, 0}, {1 + a, 2 * a, 0}, {1, 1, 0}, {1, 2, 0}};
    // Neighbouring curves share their joint, so two curves need 3 * 2 + 1 = 7 control points.
    ASSERT_EQ(path.controlPoints().size(), expected.size());
    EXPECT_EQ(path.curveCount(), 2);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(path.controlPoints()[i].x, expected[i].x, 1e-5f);
        EXPECT_NEAR(path.controlPoints()[i].y, expected[i].y, 1e-5f);
    }
    EXPECT_NEAR(path.CurvePoint(1, 0).y, 0, 1e-6f);
    EXPECT_NEAR(path.CurvePoint(1, 1).y, 2, 1e-6f);
}

TEST(BezierPathTest, ScaleZeroMakesEveryCurveAStraightSegment)
{
    const std::vector<Vector3> stroke = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 2, 0}};
    std::vector<Vector3> out = Smoothed(stroke, 0);
    // Straight curves take only their forced middle.
    ASSERT_EQ(out.size(), 2 * stroke.size() - 1);
    // Stroke point k comes out at index 2k and the middle of curve k at 2k + 1. The cross product
    // puts the middle on the line through both ends, and the two dot products put it strictly
    // between them.
    for (size_t k = 0; k + 1 < stroke.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "curve " << k);
        EXPECT_EQ(out[2 * k], stroke[k]);
        Vector3 a = stroke[k], b = stroke[k + 1], m = out[2 * k + 1];
        float cross = (b.x - a.x) * (m.y - a.y) - (b.y - a.y) * (m.x - a.x);
        EXPECT_NEAR(cross, 0, 1e-5f) << "the middle lies on the segment";
        EXPECT_GT(Vector3::Dot(m - a, b - a), 0);
        EXPECT_GT(Vector3::Dot(m - b, a - b), 0);
    }
    EXPECT_EQ(out.back(), stroke.back());
}

TEST(BezierPathTest, BendsGetDenserPointsAndEveryStrokePointIsKept)
{
    const std::vector<Vector3> zigzag = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}};
    std::vector<Vector3> out = Smoothed(zigzag, 0.5f);
    // Five stroke points and four forced middles make 9, so anything above that comes from
    // subdividing the bends.
    EXPECT_GT(out.size(), 2 * zigzag.size() - 1);
    for (const Vector3& p : zigzag)
        EXPECT_TRUE(Contains(out, p)) << p.x << "," << p.y;
    EXPECT_EQ(out.front(), zigzag.front());
    EXPECT_EQ(out.back(), zigzag.back());
}

TEST(BezierPathTest, OutOfRangeNumbersEndWithoutRunningAway)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<Vector3> points;
    } cases[] = {
        {"huge", {{0, 0, 0}, {1e30f, 3e29f, 0}, {-2e30f, 1e30f, 0}}},
        {"infinite", {{0, 0, 0}, {inf, 0, 0}, {1, 1, 0}}},
        {"not a number", {{0, 0, 0}, {nan, 1, 0}, {2, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vector3> out = Smoothed(c.points, 0.5f);
        EXPECT_GE(out.size(), c.points.size());
        // The upper bound catches subdivision that never finds such a curve flat enough; the
        // values of the points are not checked.
        EXPECT_LT(out.size(), 300000u);
    }
}

}
