#include "platform/graphics/LineRenderer.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/Texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

std::atomic<bool> g_reportedNoMaterial { false };
std::atomic<bool> g_reportedNoPass { false };
std::atomic<bool> g_reportedBadPosition { false };

constexpr size_t kColorTableSize = 256;
constexpr float kOutside = -std::numeric_limits<float>::infinity();

bool IsFinite(Vector3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// One segment of the line in target pixels, a tapered capsule: the discs of
// radius ra + t * dr around a + t * d for t in 0..1. u is the fraction of
// the line's length at a, du the segment's share of it.
//
// A segment only looks at the pixels of its slab: those whose projection
// falls on it (t in 0..1), up to `reach` to either side. Neighbouring slabs
// overlap on the inner side of a turn and leave a wedge open on the outer
// side, which each slab closes by reaching past its ends by `before` and
// `after` (t units). Every pixel then meets the piece nearest to it, while
// it meets only one or two pieces in all, however densely the line is
// sampled.
struct Piece {
    float ax, ay;
    float dx, dy;
    float length;
    float invLengthSquared; // 0 for a lone point, which is a disc at a
    float ra, dr;
    float ua, du;
    float reach; // beyond this distance from the centre line nothing is covered
    float before, after;
    int firstRow, lastRow;
};

// The best piece for one pixel of the row being drawn: the one whose edge is
// farthest out past the pixel centre (the union of the pieces' shapes).
struct Cell {
    float inside = kOutside; // radius minus distance, in pixels
    float u = 0;
    float distance = 0;
    float radius = 0;
};

// How much of a pixel the stroke covers, from the distance of its centre.
// Strokes thinner than a pixel keep a pixel-wide footprint and fade with
// their width instead, so they thin out rather than break up.
float CoverageOf(const Cell& c)
{
    if (c.radius >= 0.5f)
        return Mathf::Clamp01(c.inside + 0.5f);
    return Mathf::Clamp01(1 - c.distance) * 2 * c.radius;
}

// Narrows [lo, hi] to the x (relative to the piece's start) where
// lowest <= x * slope <= highest.
bool Clip(float slope, float lowest, float highest, float& lo, float& hi)
{
    if (std::fabs(slope) < 1e-6f)
        return lowest <= 0 && 0 <= highest;
    float a = lowest / slope, b = highest / slope;
    lo = std::max(lo, std::min(a, b));
    hi = std::min(hi, std::max(a, b));
    return lo <= hi;
}

// The x range (relative to the piece's start) of the piece's slab, or of its
// disc for a lone point, on the row whose centre is `py` above the start.
bool RowSpan(const Piece& p, float py, float& lo, float& hi)
{
    if (p.invLengthSquared == 0) {
        float h = p.reach * p.reach - py * py;
        if (!(h >= 0))
            return false;
        hi = std::sqrt(h);
        lo = -hi;
        return true;
    }
    lo = -std::numeric_limits<float>::infinity();
    hi = -lo;
    // A hundredth of a pixel more all round, so rounding never loses a
    // pixel on the slab's rim (both bounds below are in pixels times length).
    const float margin = 0.01f * p.length;
    const float lengthSquared = p.length * p.length;
    const float along = py * p.dy, across = py * p.dx;
    return Clip(p.dx, -p.before * lengthSquared - along - margin, (1 + p.after) * lengthSquared - along + margin, lo, hi)
        && Clip(-p.dy, -p.reach * p.length - across - margin, p.reach * p.length - across + margin, lo, hi);
}

// Offers one row of a piece to the cells of that row.
void CoverRow(const Piece& p, float centreY, int width, std::vector<Cell>& cells, int& rowMin, int& rowMax)
{
    const float py = centreY - p.ay;
    float lo, hi;
    if (!RowSpan(p, py, lo, hi))
        return;
    int x0 = Mathf::CeilClamped(p.ax + lo - 0.5f, 0, width);
    int x1 = Mathf::FloorClamped(p.ax + hi - 0.5f, -1, width - 1);
    if (x1 < x0)
        return;
    rowMin = std::min(rowMin, x0);
    rowMax = std::max(rowMax, x1);
    float px = static_cast<float>(x0) + 0.5f - p.ax;
    Cell* cell = cells.data() + x0;
    for (int x = x0; x <= x1; ++x, px += 1, ++cell) {
        float t = Mathf::Clamp01((px * p.dx + py * p.dy) * p.invLengthSquared);
        float qx = px - t * p.dx, qy = py - t * p.dy;
        float distance = std::sqrt(qx * qx + qy * qy);
        float radius = p.ra + t * p.dr;
        float inside = radius - distance;
        if (inside > cell->inside)
            *cell = {inside, p.ua + t * p.du, distance, radius};
    }
}

// Gathers the covered pixels of a row, left to right, into runs of one
// coverage along which u and v change linearly; a pixel that would bend a
// run by more than kRunTolerance starts the next one, and so does one whose
// colour lies more than kColorSpread steps of the colour table from the
// run's first (a run shows the colour of its middle, so no pixel is more
// than two steps off).
constexpr float kRunTolerance = 0.01f;
constexpr int kColorSpread = 4;

inline int ColorIndex(float u) { return static_cast<int>(Mathf::Clamp01(u) * (kColorTableSize - 1) + 0.5f); }

template <class Run>
class RunBuilder {
public:
    RunBuilder(std::vector<Run>& out, int y) : m_out(out), m_y(y) {}

    void Add(int x, float coverage, Vector2 uv)
    {
        const int color = ColorIndex(uv.x);
        if (m_open && x == m_next && coverage == m_run.coverage && std::abs(color - m_firstColor) <= kColorSpread) {
            // Two pixels set the slope; later ones must keep to it.
            if (m_run.count == 1) {
                m_run.uvStep = uv - m_run.uv0;
                return Grow();
            }
            if (Near(m_run.uv0 + m_run.uvStep * static_cast<float>(m_run.count), uv))
                return Grow();
        }
        Break();
        m_run = Run {m_y, x, 1, 0, coverage, uv, {}};
        m_firstColor = color;
        m_open = true;
        m_next = x + 1;
    }

    // Closes the open run, if any.
    void Break()
    {
        if (!m_open)
            return;
        const float middle = m_run.uv0.x + m_run.uvStep.x * static_cast<float>(m_run.count - 1) * 0.5f;
        m_run.color = static_cast<uint16_t>(ColorIndex(middle));
        m_out.push_back(m_run);
        m_open = false;
    }

private:
    static bool Near(Vector2 a, Vector2 b)
    {
        return std::fabs(a.x - b.x) <= kRunTolerance && std::fabs(a.y - b.y) <= kRunTolerance;
    }
    void Grow()
    {
        ++m_run.count;
        ++m_next;
    }

    std::vector<Run>& m_out;
    int m_y;
    Run m_run {};
    int m_firstColor = 0;
    bool m_open = false;
    int m_next = 0;
};

// How far, as a share of `reach`, the slabs meeting at a point must reach
// past it to close the wedge on the outer side of the turn there: the sine
// of the turn, or all of it for turns past a right angle and at the ends.
float WedgeReach(Vector2 in, Vector2 out)
{
    float cosine = in.x * out.x + in.y * out.y;
    if (!(cosine > 0))
        return 1;
    return std::min(1.0f, std::fabs(in.x * out.y - in.y * out.x) + 1e-3f);
}

}

void LineRenderer::SetPositionCount(int count)
{
    if (count < 0) {
        Debug::Log("LineRenderer on '" + gameObject().name + "': position count " + std::to_string(count)
            + " is negative; using 0");
        count = 0;
    }
    m_positions.resize(static_cast<size_t>(count));
}

void LineRenderer::SetPosition(int index, Vector3 position)
{
    if (index < 0 || index >= positionCount()) {
        Debug::Log("LineRenderer on '" + gameObject().name + "': SetPosition(" + std::to_string(index)
            + ") is outside the " + std::to_string(positionCount()) + " positions; set the count first");
        return;
    }
    m_positions[static_cast<size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const
{
    if (index < 0 || index >= positionCount()) {
        Debug::Log("LineRenderer on '" + gameObject().name + "': GetPosition(" + std::to_string(index)
            + ") is outside the " + std::to_string(positionCount()) + " positions");
        return {};
    }
    return m_positions[static_cast<size_t>(index)];
}

void LineRenderer::SetPositions(std::span<const Vector3> positions)
{
    size_t n = std::min(positions.size(), m_positions.size());
    std::copy(positions.begin(), positions.begin() + static_cast<std::ptrdiff_t>(n), m_positions.begin());
}

void LineRenderer::SetStartColor(Color color)
{
    m_colorGradient = Gradient::Blend(color, endColor());
    InvalidateColors();
}

void LineRenderer::SetEndColor(Color color)
{
    m_colorGradient = Gradient::Blend(startColor(), color);
    InvalidateColors();
}

void LineRenderer::SetColorGradient(Gradient gradient)
{
    m_colorGradient = std::move(gradient);
    InvalidateColors();
}

Vector3 LineRenderer::ToWorld(Vector3 position) const
{
    if (useWorldSpace)
        return position;
    return transform().position() + Vector3::Scale(transform().lossyScale(), position);
}

Bounds LineRenderer::bounds() const
{
    bool any = false;
    Vector3 lo {}, hi {};
    for (const Vector3& p : m_positions) {
        Vector3 w = ToWorld(p);
        if (!IsFinite(w))
            continue;
        if (!any) {
            lo = hi = w;
            any = true;
            continue;
        }
        lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
        hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
    }
    if (!any)
        return Renderer::bounds();
    float half = std::max({startWidth, endWidth, 0.0f}) * 0.5f;
    if (std::isfinite(half)) {
        lo = lo - Vector3 {half, half, 0};
        hi = hi + Vector3 {half, half, 0};
    }
    return Bounds::FromMinMax(lo, hi);
}

void LineRenderer::Render(RenderContext& context) const
{
    const int width = context.target.Width(), height = context.target.Height();
    if (m_positions.empty() || width == 0 || height == 0)
        return;
    const SpanFunction pass = DrawingPass(g_reportedNoMaterial, g_reportedNoPass);
    if (!pass)
        return;

    // The camera is orthographic and unrotated: world to pixels is one scale
    // and offset.
    const Vector3 origin = context.ToPixel({0, 0, 0});
    const float pixelsPerUnit = context.ToPixel({1, 0, 0}).x - origin.x;
    if (!(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit))
        return;
    const float startRadius = std::max(0.0f, startWidth) * pixelsPerUnit * 0.5f;
    const float endRadius = std::max(0.0f, endWidth) * pixelsPerUnit * 0.5f;
    if (!std::isfinite(startRadius) || !std::isfinite(endRadius))
        return;

    // The points in pixels, leaving out any that are not numbers and any
    // that repeat the one before (they add no length and have no direction).
    thread_local std::vector<Vector2> points;
    points.clear();
    for (const Vector3& p : m_positions) {
        Vector3 w = ToWorld(p);
        Vector2 at {origin.x + w.x * pixelsPerUnit, origin.y + w.y * pixelsPerUnit};
        if (!IsFinite(w) || !std::isfinite(at.x) || !std::isfinite(at.y)) {
            if (!g_reportedBadPosition.exchange(true))
                Debug::Log("LineRenderer on '" + gameObject().name
                    + "' has a position that is not a number; it is left out");
            continue;
        }
        if (points.empty() || Vector2::Distance(points.back(), at) > 1e-3f)
            points.push_back(at);
    }
    if (points.empty())
        return;

    Coverage& drawn = m_coverage;
    if (drawn.points != points || drawn.startRadius != startRadius || drawn.endRadius != endRadius
        || drawn.width != width || drawn.height != height) {
        drawn.points = points;
        drawn.startRadius = startRadius;
        drawn.endRadius = endRadius;
        drawn.width = width;
        drawn.height = height;
        Rasterize(drawn);
    }

    if (m_colorTable.empty()) {
        m_colorTable.resize(kColorTableSize);
        for (size_t i = 0; i < kColorTableSize; ++i)
            m_colorTable[i] = m_colorGradient.Evaluate(static_cast<float>(i) / static_cast<float>(kColorTableSize - 1));
    }
    const Color* colors = m_colorTable.data();

    Color32* pixels = context.target.Pixels().data();
    SpanInput input {*material, 0, 0, 1, {}, {}, Color::White(), context.time, width, height};
    for (const Coverage::Run& run : drawn.runs) {
        input.x0 = run.x0;
        input.y = run.y;
        input.count = run.count;
        input.uv0 = run.uv0;
        input.uvStep = run.uvStep;
        input.vertexColor = colors[run.color];
        input.vertexColor.a *= run.coverage;
        pass(input, pixels + static_cast<size_t>(run.x0) + static_cast<size_t>(run.y) * static_cast<size_t>(width));
    }
}

// Row by row, with the pieces that reach the row: each offers its pixels to
// the row's cells, then every covered cell is recorded once.
void LineRenderer::Rasterize(Coverage& out) const
{
    out.runs.clear();
    const std::vector<Vector2>& points = out.points;
    const int width = out.width, height = out.height;

    std::vector<float> along(points.size(), 0); // length drawn up to each point
    for (size_t i = 1; i < points.size(); ++i)
        along[i] = along[i - 1] + Vector2::Distance(points[i - 1], points[i]);
    const float length = along.back();
    const float toFraction = length > 0 && std::isfinite(length) ? 1 / length : 0;
    auto radiusAt = [&](float u) { return out.startRadius + (out.endRadius - out.startRadius) * u; };

    // Unit directions of the segments, for the turns between them.
    const size_t segments = points.size() > 1 ? points.size() - 1 : 1;
    std::vector<Vector2> directions(segments);
    for (size_t i = 0; i + 1 < points.size(); ++i)
        directions[i] = (points[i + 1] - points[i]) / Vector2::Distance(points[i], points[i + 1]);

    std::vector<Piece> pieces;
    pieces.reserve(segments);
    for (size_t i = 0; i < segments; ++i) {
        const size_t j = std::min(i + 1, points.size() - 1);
        const Vector2 a = points[i], b = points[j];
        const float ua = along[i] * toFraction, ub = along[j] * toFraction;
        Piece p {};
        p.ax = a.x;
        p.ay = a.y;
        p.dx = b.x - a.x;
        p.dy = b.y - a.y;
        p.length = Vector2::Distance(a, b);
        p.invLengthSquared = i == j ? 0 : 1 / (p.length * p.length);
        p.ra = radiusAt(ua);
        p.dr = radiusAt(ub) - p.ra;
        p.ua = ua;
        p.du = ub - ua;
        p.reach = std::max({p.ra, p.ra + p.dr, 0.5f}) + 0.5f;
        float top, bottom;
        if (i == j) {
            bottom = a.y - p.reach;
            top = a.y + p.reach;
        } else {
            float wedgeBefore = i == 0 ? 1 : WedgeReach(directions[i - 1], directions[i]);
            float wedgeAfter = j + 1 == points.size() ? 1 : WedgeReach(directions[i], directions[j]);
            p.before = wedgeBefore * p.reach / p.length;
            p.after = wedgeAfter * p.reach / p.length;
            float y0 = a.y - p.before * p.dy, y1 = a.y + (1 + p.after) * p.dy;
            float spread = std::fabs(p.dx) / p.length * p.reach; // the slab's half height across
            bottom = std::min(y0, y1) - spread;
            top = std::max(y0, y1) + spread;
        }
        p.firstRow = Mathf::CeilClamped(bottom - 0.5f, 0, height);
        p.lastRow = Mathf::FloorClamped(top - 0.5f, -1, height - 1);
        if (p.firstRow <= p.lastRow)
            pieces.push_back(p);
    }
    if (pieces.empty())
        return;
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.firstRow < b.firstRow; });

    thread_local std::vector<Cell> cells;
    cells.assign(static_cast<size_t>(width), Cell {});
    std::vector<const Piece*> active;
    size_t next = 0;
    const int lastRow = std::max_element(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        return a.lastRow < b.lastRow;
    })->lastRow;
    for (int row = pieces.front().firstRow; row <= lastRow; ++row) {
        active.erase(std::remove_if(active.begin(), active.end(), [row](const Piece* p) { return p->lastRow < row; }),
            active.end());
        while (next < pieces.size() && pieces[next].firstRow <= row)
            active.push_back(&pieces[next++]);
        if (active.empty())
            continue;
        const float centreY = static_cast<float>(row) + 0.5f;
        int rowMin = width, rowMax = -1;
        for (const Piece* p : active)
            CoverRow(*p, centreY, width, cells, rowMin, rowMax);

        RunBuilder<Coverage::Run> runs(out.runs, row);
        for (int x = rowMin; x <= rowMax; ++x) {
            Cell& cell = cells[static_cast<size_t>(x)];
            if (cell.inside == kOutside) {
                runs.Break();
                continue;
            }
            float coverage = CoverageOf(cell);
            if (coverage > 0)
                runs.Add(x, coverage, {Mathf::Clamp01(cell.u), cell.radius > 0 ? cell.distance / cell.radius : 1});
            else
                runs.Break();
            cell = Cell {};
        }
        runs.Break();
    }
}

void LineRenderer::Describe(DumpFields& out) const
{
    Renderer::Describe(out);
    out.Set("positionCount", std::to_string(positionCount()));
}
