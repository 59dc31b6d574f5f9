#pragma once

#include "platform/core/Math.h"

#include <span>
#include <vector>

// A chain of cubic Bezier curves through a stroke's points, and the polyline
// that draws it. Curve k runs from point k to point k + 1 and uses control
// points 3k .. 3k + 3.
class BezierPath {
public:
    // Replaces the control points by a curve through `points`: each inner
    // point gets a tangent along the line from its previous to its next
    // point, reaching `scale` times the distance to each neighbour; the ends
    // aim at their neighbour by `scale` of the way. Fewer than two points
    // make no curve.
    void Interpolate(std::span<const Vector3> points, float scale);

    int curveCount() const { return m_curveCount; }
    const std::vector<Vector3>& controlPoints() const { return m_controlPoints; }

    // The point at `t` (0..1) along curve `curve`, which must be below curveCount().
    Vector3 CurvePoint(int curve, float t) const;

    // From the first stroke point to the last, through every stroke point.
    // Each curve is split at its middle, then split again wherever it bends
    // by more than about 8 degrees, down to pieces 0.1 long; so the result is
    // denser where the curve bends. Empty when there is no curve.
    std::vector<Vector3> DrawingPoints() const;

private:
    // Appends, in order, the points that split curve `curve` between t0 and
    // t1 and returns how many it appended.
    int Subdivide(int curve, float t0, float t1, std::vector<Vector3>& out, int depth) const;

    std::vector<Vector3> m_controlPoints;
    int m_curveCount = 0;
};
