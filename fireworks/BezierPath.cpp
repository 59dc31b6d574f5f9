#include "fireworks/BezierPath.h"

#include <cassert>
#include <cmath>

namespace {

// Pieces closer than 0.1 (squared 0.01) are drawn straight.
constexpr float kMinSquaredLength = 0.01f;
// A split is kept where the two halves meet at less than about 172 degrees.
constexpr float kStraightDot = -0.99f;
// Far more splits than any curve on a screen needs; it only stops curves
// whose numbers are out of range from splitting for ever.
constexpr int kMaxDepth = 16;

}

void BezierPath::Interpolate(std::span<const Vector3> points, float scale)
{
    m_controlPoints.clear();
    m_curveCount = 0;
    if (points.size() < 2)
        return;
    const size_t n = points.size();
    m_controlPoints.reserve(3 * n - 2);
    for (size_t i = 0; i < n; ++i) {
        const Vector3 p = points[i];
        if (i == 0) {
            m_controlPoints.push_back(p);
            m_controlPoints.push_back(p + (points[1] - p) * scale);
        } else if (i == n - 1) {
            m_controlPoints.push_back(p - (p - points[n - 2]) * scale);
            m_controlPoints.push_back(p);
        } else {
            const Vector3 tangent = (points[i + 1] - points[i - 1]).Normalized();
            m_controlPoints.push_back(p - tangent * scale * (p - points[i - 1]).Magnitude());
            m_controlPoints.push_back(p);
            m_controlPoints.push_back(p + tangent * scale * (points[i + 1] - p).Magnitude());
        }
    }
    m_curveCount = static_cast<int>((m_controlPoints.size() - 1) / 3);
}

Vector3 BezierPath::CurvePoint(int curve, float t) const
{
    assert(curve >= 0 && curve < m_curveCount && "CurvePoint needs a curve index below curveCount()");
    const Vector3* c = m_controlPoints.data() + static_cast<size_t>(curve) * 3;
    const float u = 1 - t;
    return c[0] * (u * u * u) + c[1] * (3 * u * u * t) + c[2] * (3 * u * t * t) + c[3] * (t * t * t);
}

std::vector<Vector3> BezierPath::DrawingPoints() const
{
    std::vector<Vector3> out;
    for (int k = 0; k < m_curveCount; ++k) {
        // Every curve but the first starts where the one before ended.
        if (k == 0)
            out.push_back(CurvePoint(k, 0));
        Subdivide(k, 0, 1, out, 0);
        out.push_back(CurvePoint(k, 1));
    }
    return out;
}

// Splitting (t0, t1) inserts, between its ends, the points of its left half,
// its middle, then the points of its right half; appending them in that
// order gives the same list as inserting each at its place.
int BezierPath::Subdivide(int curve, float t0, float t1, std::vector<Vector3>& out, int depth) const
{
    const Vector3 left = CurvePoint(curve, t0), right = CurvePoint(curve, t1);
    if ((left - right).SqrMagnitude() < kMinSquaredLength)
        return 0;
    const float tm = (t0 + t1) * 0.5f;
    if (depth >= kMaxDepth || !(t0 < tm && tm < t1))
        return 0;
    const Vector3 middle = CurvePoint(curve, tm);
    const Vector3 toLeft = (left - middle).Normalized(), toRight = (right - middle).Normalized();
    const bool firstSplit = std::fabs(tm - 0.5f) < 0.0001f;
    if (!(Vector3::Dot(toLeft, toRight) > kStraightDot) && !firstSplit)
        return 0;
    int added = Subdivide(curve, t0, tm, out, depth + 1);
    out.push_back(middle);
    ++added;
    added += Subdivide(curve, tm, t1, out, depth + 1);
    return added;
}
