/*
 * Tests how a line object gathers stroke points and hands them to the LineRenderer beside it. Each
 * test copies a template carrying both components, feeds the copy through UpdateLine and compares
 * the line's own points with the positions its renderer holds. A copy reaches its renderer only
 * once it has started, which takes a frame; StartedLine() runs that frame, while NewLine() leaves
 * it to the test.
 */
#include "fireworks/Line.h"

#include "platform/core/Engine.h"
#include "platform/graphics/LineRenderer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class LineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.SetFixedStep(1.0 / 60.0);
        lineTemplate.AddComponent<LineRenderer>();
        lineTemplate.AddComponent<Line>();
        engine.Start();
    }

    // A copy of the template, as the drawing screens make one; it starts in
    // the next frame.
    Line& NewLine() { return *engine.Instantiate(lineTemplate).GetComponent<Line>(); }

    // Runs the one frame in which the copy starts, so that the next UpdateLine already shows in
    // the renderer.
    Line& StartedLine()
    {
        Line& line = NewLine();
        engine.RunFrame();
        return line;
    }

    static std::vector<Vector3> Shown(const Line& line)
    {
        auto* renderer = line.gameObject().GetComponent<LineRenderer>();
        return {renderer->positions().begin(), renderer->positions().end()};
    }

    Engine engine;
    // Must stay below `engine`, because its initialiser calls it.
    GameObject& lineTemplate = engine.CreateTemplate("Line template");
};

TEST_F(LineTest, FirstUpdateStartsTheLineWithTwoIdenticalPoints)
{
    Line& line = StartedLine();
    ASSERT_FALSE(line.points.has_value());
    // The first point is stored twice, so even a single touch has the two ends of a line.
    line.UpdateLine({1, 2, 0}, true, 0.7f);
    ASSERT_TRUE(line.points.has_value());
    EXPECT_EQ(*line.points, (std::vector<Vector3> {{1, 2, 0}, {1, 2, 0}}));
    EXPECT_EQ(Shown(line), *line.points);
    EXPECT_EQ(line.m_Scale, 0) << "the first call leaves the scale alone";
}

TEST_F(LineTest, LaterUpdatesTakeOnlyPointsMoreThanATenthAwayInXY)
{
    // The counts include the doubled first point: 2 means the offered point was refused, 3 that it
    // was taken. The last case is sqrt(0.03² + 0.04²) = 0.05 away in XY, so it is refused although
    // z differs by 5.
    const struct {
        const char* name;
        Vector3 next;
        size_t points;
    } cases[] = {
        {"0.05 away", {0.05f, 0, 0}, 2},
        {"exactly 0.1 away", {0.1f, 0, 0}, 2},
        {"0.2 away", {0, -0.2f, 0}, 3},
        {"far only in z", {0.03f, 0.04f, 5}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Line& line = StartedLine();
        line.UpdateLine({0, 0, 0}, true, 0.25f);
        line.UpdateLine(c.next, true, 0.5f);
        ASSERT_EQ(line.points->size(), c.points);
        // A refused point leaves the origin, given by the first call, at the end.
        EXPECT_EQ(line.points->back(), c.points == 3 ? c.next : Vector3 {});
        EXPECT_EQ(Shown(line), *line.points);
        EXPECT_EQ(line.m_Scale, 0.5f) << "taken whether or not the point was";
    }
}

TEST_F(LineTest, PointsOfferedBeforeStartAppearWithTheNextRefresh)
{
    Line& line = NewLine();
    line.UpdateLine({0, 0, 0}, true, 0.5f);
    line.UpdateLine({1, 0, 0}, true, 0.5f);
    // Two from the first call and one from the second: points are gathered before the start as
    // well.
    EXPECT_EQ(line.points->size(), 3u);
    EXPECT_TRUE(Shown(line).empty()) << "no renderer before Start";

    engine.RunFrame();
    EXPECT_TRUE(Shown(line).empty()) << "starting does not refresh";
    line.UpdateLine({2, 0, 0}, true, 0.5f);
    // One refresh hands over the whole list, the three early points included, not just the new
    // one.
    EXPECT_EQ(Shown(line), (std::vector<Vector3> {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
}

TEST_F(LineTest, SmoothingShowsTheCurveAndKeepsTheStrokePoints)
{
    Line& line = StartedLine();
    line.points = std::vector<Vector3> {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    // 0.05 from the last point, so refused. The call is still needed because the points were
    // assigned directly, which leaves the scale at 0.
    line.UpdateLine({2.05f, 0, 0}, true, 0.5f); // sets the scale, takes no point
    line.BezierInterpolate();

    EXPECT_EQ(line.points->size(), 3u);
    // Three points 1 apart come back as five 0.5 apart, with both ends kept.
    const std::vector<Vector3> expected = {{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}, {1.5f, 0, 0}, {2, 0, 0}};
    ASSERT_EQ(line.bezierDrawingPoints.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(line.bezierDrawingPoints[i].x, expected[i].x, 1e-6f) << i;
    EXPECT_EQ(Shown(line), line.bezierDrawingPoints);
}

TEST_F(LineTest, ATapSmoothsToItsTwoIdenticalPoints)
{
    Line& line = StartedLine();
    line.UpdateLine({3, 4, 0}, true, 0.5f);
    line.BezierInterpolate();
    EXPECT_EQ(Shown(line), (std::vector<Vector3> {{3, 4, 0}, {3, 4, 0}}));
}

TEST_F(LineTest, SmoothingALineWithoutPointsShowsNothing)
{
    Line& line = StartedLine();
    auto* renderer = line.gameObject().GetComponent<LineRenderer>();
    // Gives the renderer something to lose, so that a count of 0 below shows that smoothing
    // cleared it.
    renderer->SetPositionCount(3);
    line.BezierInterpolate();
    EXPECT_FALSE(line.points.has_value());
    EXPECT_TRUE(line.bezierDrawingPoints.empty());
    EXPECT_EQ(renderer->PositionCount(), 0);
}

TEST_F(LineTest, CheckRemovesALineWithoutPointsAtTheEndOfTheFrame)
{
    const struct {
        const char* name;
        bool withPoints;
        bool removed;
    } cases[] = {{"never got a point", false, true}, {"got points", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Line& line = StartedLine();
        if (c.withPoints)
            line.UpdateLine({0, 0, 0}, true, 0.5f);
        // Taken before Check(), so the object can be asked about after it is gone. In the removed
        // case `line` must not be used once the frame has run.
        Liveness life = line.gameObject().Life();
        line.Check();
        EXPECT_TRUE(life.IsAlive()) << "still there until the frame ends";
        engine.RunFrame();
        EXPECT_EQ(life.IsAlive(), !c.removed);
    }
}

}
