/*
 * Collects the points of one stroke and passes them to the LineRenderer fetched in Start.
 * UpdateLine filters the samples and SetPoint appends them and redraws the whole list;
 * BezierInterpolate later changes what is shown but leaves points alone. With no renderer, points
 * are still collected.
 */
#include "fireworks/Line.h"

#include "fireworks/BezierPath.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/graphics/LineRenderer.h"

#include <string>

namespace {
// Points closer than this (x-y, world units) to the last one are not taken.
constexpr float kMinStep = 0.1f;
}

void Line::Start()
{
    lineRenderer = gameObject().GetComponent<LineRenderer>();
    if (!lineRenderer)
        Debug::Log("Line on '" + gameObject().name
            + "' has no LineRenderer beside it; its points are kept but not shown");
}

void Line::UpdateLine(Vector3 mousePos, bool addPoint, float Scale)
{
    // The doubled first sample gives even a motionless tap two points. Returning here skips the
    // m_Scale assignment, so a stroke with a single sample is smoothed with the initial scale of
    // 0.
    if (!points) {
        points.emplace();
        SetPoint(mousePos, addPoint);
        SetPoint(mousePos, addPoint);
        return;
    }
    // A line made with addPoint false has no last point to compare with.
    if (points->empty() || Vector2::Distance(points->back().XY(), mousePos.XY()) > kMinStep)
        SetPoint(mousePos, addPoint);
    m_Scale = Scale;
}

void Line::SetPoint(Vector3 point, bool addPoint)
{
    if (!points)
        points.emplace();
    if (addPoint)
        points->push_back(point);
    if (!lineRenderer)
        return;
    Show(*points);
}

void Line::BezierInterpolate()
{
    BezierPath path;
    path.Interpolate(points ? std::span<const Vector3>(*points) : std::span<const Vector3>(), m_Scale);
    bezierDrawingPoints = path.DrawingPoints();
    if (lineRenderer)
        Show(bezierDrawingPoints);
}

void Line::Check()
{
    // Tests for missing points, not for an empty list.
    if (!points)
        gameObject().engine().Destroy(gameObject());
}

void Line::Show(const std::vector<Vector3>& shown)
{
    lineRenderer->SetPositionCount(static_cast<int>(shown.size()));
    lineRenderer->SetPositions(shown);
}

void Line::RemapReferences(const CloneMap& map) { map.Remap(lineRenderer); }

void Line::Describe(DumpFields& out) const
{
    out.Set("points", points ? std::to_string(points->size()) : "null");
}
