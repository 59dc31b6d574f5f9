#include "platform/graphics/LineRenderer.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/core/WorkerPool.h"
#include "platform/graphics/BandLayer.h"
#include "platform/graphics/LineLayer.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/Texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A piece is one segment of the line in target pixels, a tapered capsule:
// the discs of radius ra + t * dr around a + t * d for t in 0..1. u is the
// fraction of the line's length at a, du the segment's share of it (both 0
// on a line of one look worked out at its ends).
//
// A segment only looks at the pixels of its slab: those whose projection
// falls on it (t in 0..1), up to `reach` to either side. Neighbouring slabs
// overlap on the inner side of a turn and leave a wedge open on the outer
// side, which each slab closes by reaching past its ends by `before` and
// `after` (t units). Every pixel then meets the piece nearest to it, while
// it meets only one or two pieces in all, however densely the line is
// sampled.
//
// A piece depends on its two points, the radii, and the directions of its
// neighbours (for the wedges). So when points leave the front of a line of
// one look, only the pieces that went and the new first piece (whose start
// became a cap) differ; when points join its end, the old last piece and
// the new ones: the rows those pieces reach are the only rows whose pixels
// change.

namespace {

std::atomic<bool> g_reportedNoMaterial { false };
std::atomic<bool> g_reportedNoPass { false };
std::atomic<bool> g_reportedBadPosition { false };

constexpr size_t kColorTableSize = 256;

// Work below which a band of rows is not worth waking a thread for: cells
// offered while working out runs, pixels shaded.
constexpr int64_t kCellsPerBand = 48 * 1024;
constexpr int64_t kPixelsPerBand = 32 * 1024;
constexpr int kLeastRowsPerBand = 4;
// At most this many threads draw one renderer: each frame holds many of
// them, and a band whose thread was put aside holds up the whole frame.
constexpr int kMostBands = 4;
constexpr float kOutside = -std::numeric_limits<float>::infinity();

bool IsFinite(Vector3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The best piece for each pixel of the row being drawn: the one whose edge
// is farthest out past the pixel centre (the union of the pieces' shapes).
// Kept a field to an array, so that four pixels are offered at a time.
struct Cells {
    std::vector<float> inside; // radius minus distance, in pixels; kOutside where no piece reached
    std::vector<float> u;
    std::vector<float> distance;
    std::vector<float> radius;

    void Reset(size_t width)
    {
        inside.assign(width, kOutside);
        u.resize(width);
        distance.resize(width);
        radius.resize(width);
    }
};

// How much of a pixel the stroke covers, from the distance of its centre.
// Strokes thinner than a pixel keep a pixel-wide footprint and fade with
// their width instead, so they thin out rather than break up.
float CoverageOf(float inside, float distance, float radius)
{
    if (radius >= 0.5f)
        return Mathf::Clamp01(inside + 0.5f);
    return Mathf::Clamp01(1 - distance) * 2 * radius;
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
template <class Piece>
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

#if defined(__SSE2__)
// Mathf::Clamp01 on four lanes, NaN kept as it is.
inline __m128 Clamp01x4(__m128 v)
{
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1);
    const __m128 below = _mm_cmplt_ps(v, zero), above = _mm_cmpgt_ps(v, one);
    return _mm_or_ps(_mm_andnot_ps(_mm_or_ps(below, above), v), _mm_and_ps(above, one));
}

// Where `take`, the new values; elsewhere the old.
inline void Keep(float* at, __m128 take, __m128 value)
{
    const __m128 old = _mm_loadu_ps(at);
    _mm_storeu_ps(at, _mm_or_ps(_mm_and_ps(take, value), _mm_andnot_ps(take, old)));
}
#endif

// Offers one row of a piece to the cells of that row. (Templates, so that
// they need not name the renderer's own types.) Four pixels at a time work
// out the same numbers, to the bit, as one at a time: the same operations
// in the same order on each lane, and the pixel centres stepped one after
// another as the single loop steps them.
template <class Piece>
void CoverRow(const Piece& p, float centreY, int width, Cells& cells, int& rowMin, int& rowMax)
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
    float* inside = cells.inside.data();
    float* u = cells.u.data();
    float* distance = cells.distance.data();
    float* radius = cells.radius.data();
    const bool lone = p.invLengthSquared == 0 && p.dx == 0 && p.dy == 0;
    int x = x0;
#if defined(__SSE2__)
    alignas(16) float lanes[4];
    if (lone) {
        // A lone point's disc: the nearest point is the centre (t is 0), so
        // the same numbers come out without the steps along the segment.
        const __m128 qySquared = _mm_set1_ps(py * py), ra = _mm_set1_ps(p.ra), ua = _mm_set1_ps(p.ua);
        for (; x + 3 <= x1; x += 4) {
            for (float& lane : lanes) {
                lane = px;
                px += 1;
            }
            const __m128 qx = _mm_load_ps(lanes);
            const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(qx, qx), qySquared));
            const __m128 in = _mm_sub_ps(ra, d);
            const __m128 take = _mm_cmpgt_ps(in, _mm_loadu_ps(inside + x));
            Keep(inside + x, take, in);
            Keep(u + x, take, ua);
            Keep(distance + x, take, d);
            Keep(radius + x, take, ra);
        }
    } else {
        const __m128 dx = _mm_set1_ps(p.dx), dy = _mm_set1_ps(p.dy), pyv = _mm_set1_ps(py);
        const __m128 inv = _mm_set1_ps(p.invLengthSquared), ra = _mm_set1_ps(p.ra), dr = _mm_set1_ps(p.dr);
        const __m128 ua = _mm_set1_ps(p.ua), du = _mm_set1_ps(p.du);
        const __m128 along = _mm_mul_ps(pyv, dy);
        for (; x + 3 <= x1; x += 4) {
            for (float& lane : lanes) {
                lane = px;
                px += 1;
            }
            const __m128 pxv = _mm_load_ps(lanes);
            const __m128 t = Clamp01x4(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(pxv, dx), along), inv));
            const __m128 qx = _mm_sub_ps(pxv, _mm_mul_ps(t, dx)), qy = _mm_sub_ps(pyv, _mm_mul_ps(t, dy));
            const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(qx, qx), _mm_mul_ps(qy, qy)));
            const __m128 r = _mm_add_ps(ra, _mm_mul_ps(t, dr));
            const __m128 in = _mm_sub_ps(r, d);
            const __m128 take = _mm_cmpgt_ps(in, _mm_loadu_ps(inside + x));
            Keep(inside + x, take, in);
            Keep(u + x, take, _mm_add_ps(ua, _mm_mul_ps(t, du)));
            Keep(distance + x, take, d);
            Keep(radius + x, take, r);
        }
    }
#endif
    if (lone) {
        const float qySquared = py * py;
        for (; x <= x1; ++x, px += 1) {
            float d = std::sqrt(px * px + qySquared);
            float in = p.ra - d;
            if (in > inside[x]) {
                inside[x] = in;
                u[x] = p.ua;
                distance[x] = d;
                radius[x] = p.ra;
            }
        }
        return;
    }
    for (; x <= x1; ++x, px += 1) {
        float t = Mathf::Clamp01((px * p.dx + py * p.dy) * p.invLengthSquared);
        float qx = px - t * p.dx, qy = py - t * p.dy;
        float d = std::sqrt(qx * qx + qy * qy);
        float r = p.ra + t * p.dr;
        float in = r - d;
        if (in > inside[x]) {
            inside[x] = in;
            u[x] = p.ua + t * p.du;
            distance[x] = d;
            radius[x] = r;
        }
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

// Sorted and joined where they touch or overlap.
template <class Rows>
void Merge(std::vector<Rows>& rows)
{
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t kept = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (kept > 0 && rows[i].first <= rows[kept - 1].last + 1)
            rows[kept - 1].last = std::max(rows[kept - 1].last, rows[i].last);
        else
            rows[kept++] = rows[i];
    }
    rows.resize(kept);
}

}

struct LineRenderer::Raster {
    // The pieces of a layout that reach a row of the target, sorted by
    // their first row.
    static void MakePieces(const Layout& layout, std::vector<Piece>& pieces);
    // The runs of rows `rows` (in order) from the pieces that reach them.
    static void RunsOf(const std::vector<Piece>& pieces, Rows rows, int width, std::vector<Coverage::Run>& out);
    // The same runs, the rows shared out in bands over the worker pool when
    // there is enough work: every row is worked out on its own, so the runs
    // do not depend on the banding.
    static void RunsInBands(const std::vector<Piece>& pieces, Rows rows, int width, std::vector<Coverage::Run>& out);
    // Which rows change from the pieces made for `from` to those for `to`,
    // for lines of one look: the points that left the front or joined the
    // end, and their neighbours. False when the change is not at the ends.
    static bool ChangeAtTheEnds(const Coverage& from, const Layout& to, const std::vector<Piece>& toPieces,
        std::vector<Rows>& rows);
    // Replaces the runs of `rows` in the bands by `runs` (those rows' runs,
    // in order).
    static void Splice(Coverage& coverage, Rows rows, const std::vector<Coverage::Run>& runs);
};

uint64_t LineRenderer::NextRevision()
{
    static std::atomic<uint64_t> last {0};
    return ++last;
}

void LineRenderer::SetPositionCount(int count)
{
    if (count < 0) {
        Debug::Log("LineRenderer on '" + gameObject().name + "': position count " + std::to_string(count)
            + " is negative; using 0");
        count = 0;
    }
    m_positions.resize(static_cast<size_t>(count));
    m_positionsRevision = NextRevision();
}

void LineRenderer::SetPosition(int index, Vector3 position)
{
    if (index < 0 || index >= PositionCount()) {
        Debug::Log("LineRenderer on '" + gameObject().name + "': SetPosition(" + std::to_string(index)
            + ") is outside the " + std::to_string(PositionCount()) + " positions; set the count first");
        return;
    }
    m_positions[static_cast<size_t>(index)] = position;
    m_positionsRevision = NextRevision();
}

Vector3 LineRenderer::GetPosition(int index) const
{
    if (index < 0 || index >= PositionCount()) {
        Debug::Log("LineRenderer on '" + gameObject().name + "': GetPosition(" + std::to_string(index)
            + ") is outside the " + std::to_string(PositionCount()) + " positions");
        return {};
    }
    return m_positions[static_cast<size_t>(index)];
}

void LineRenderer::SetPositions(std::span<const Vector3> positions)
{
    size_t n = std::min(positions.size(), m_positions.size());
    std::copy(positions.begin(), positions.begin() + static_cast<std::ptrdiff_t>(n), m_positions.begin());
    m_positionsRevision = NextRevision();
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
    // Asked for every frame by every camera's sort, also for held lines.
    const BoundsSource source {m_positionsRevision, startWidth, endWidth, useWorldSpace, transform().position(),
        useWorldSpace ? Vector3 {} : transform().lossyScale()};
    if (m_bounds && m_bounds->source == source)
        return m_bounds->bounds;
    m_bounds = KeptBounds {source, BoundsNow()};
    return m_bounds->bounds;
}

Bounds LineRenderer::BoundsNow() const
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

void LineRenderer::OnDestroy()
{
    if (m_layer.layer)
        m_layer.layer->LineGoing(*this);
    if (m_layer.bands)
        m_layer.bands->Going(*this);
}

const std::vector<Color>& LineRenderer::ColorTable() const
{
    if (m_colorTable.empty()) {
        m_colorTable.resize(kColorTableSize);
        for (size_t i = 0; i < kColorTableSize; ++i)
            m_colorTable[i] = m_colorGradient.Evaluate(static_cast<float>(i) / static_cast<float>(kColorTableSize - 1));
        m_oneColor = std::all_of(m_colorTable.begin(), m_colorTable.end(), [&](const Color& c) { return c == m_colorTable.front(); });
    }
    return m_colorTable;
}

LineRenderer::Look LineRenderer::CurrentLook() const
{
    return {DrawingPass(g_reportedNoMaterial, g_reportedNoPass), material, material ? material->Revision() : 0, m_colorRevision};
}

bool LineRenderer::Prepare(const RenderContext& context, Update& out) const
{
    out.whole = false;
    out.rows.clear();
    const int width = context.target.Width(), height = context.target.Height();
    if (m_positions.empty() || width == 0 || height == 0)
        return false;

    // The camera is orthographic and unrotated: world to pixels is one scale
    // and offset.
    const Vector3 origin = context.ToPixel({0, 0, 0});
    const float pixelsPerUnit = context.ToPixel({1, 0, 0}).x - origin.x;
    if (!(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit))
        return false;
    // Nothing the layout is made from has changed: neither is the layout.
    const Source source {m_positionsRevision, m_colorRevision, startWidth, endWidth, useWorldSpace, redraw,
        useWorldSpace ? Vector3 {} : transform().position(), useWorldSpace ? Vector3 {} : transform().lossyScale(), origin,
        pixelsPerUnit, width, height};
    if (m_coverage.made && m_coverage.source == source)
        return true;
    out.source = source;

    Layout& layout = out.layout;
    layout.startRadius = std::max(0.0f, startWidth) * pixelsPerUnit * 0.5f;
    layout.endRadius = std::max(0.0f, endWidth) * pixelsPerUnit * 0.5f;
    if (!std::isfinite(layout.startRadius) || !std::isfinite(layout.endRadius))
        return false;
    layout.width = width;
    layout.height = height;

    // The points in pixels, leaving out any that are not numbers and any
    // that repeat the one before (they add no length and have no direction).
    std::vector<Vector2>& points = layout.points;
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
        return false;
    const bool oneLook = redraw == Redraw::AtTheEnds && layout.startRadius == layout.endRadius
        && (ColorTable(), m_oneColor);
    layout.alongLength = !oneLook;

    const Coverage& made = m_coverage;
    if (made.made && made.layout == layout) {
        m_coverage.source = source;
        return true;
    }
    Raster::MakePieces(layout, out.pieces);
    const bool sameFrame = made.made && made.layout.width == width && made.layout.height == height;
    if (!sameFrame || !Raster::ChangeAtTheEnds(made, layout, out.pieces, out.rows)) {
        out.rows.clear();
        out.whole = true;
    }
    return true;
}

void LineRenderer::Apply(Update& update) const
{
    if (update.IsNone())
        return;
    Coverage& coverage = m_coverage;
    std::swap(coverage.layout, update.layout);
    std::swap(coverage.pieces, update.pieces);
    coverage.source = update.source;
    coverage.made = true;
    thread_local std::vector<Coverage::Run> runs;
    const int width = coverage.layout.width;
    if (update.whole) {
        const size_t bands = static_cast<size_t>((coverage.layout.height + Coverage::kBandRows - 1) / Coverage::kBandRows);
        coverage.bands.resize(bands);
        for (auto& band : coverage.bands)
            band.clear();
        if (coverage.pieces.empty())
            return;
        const int lastRow = std::max_element(coverage.pieces.begin(), coverage.pieces.end(), [](const Piece& a, const Piece& b) {
            return a.lastRow < b.lastRow;
        })->lastRow;
        Raster::RunsInBands(coverage.pieces, {coverage.pieces.front().firstRow, lastRow}, width, runs);
        for (const Coverage::Run& run : runs)
            coverage.bands[static_cast<size_t>(run.y / Coverage::kBandRows)].push_back(run);
        return;
    }
    for (const Rows& rows : update.rows) {
        Raster::RunsInBands(coverage.pieces, rows, width, runs);
        Raster::Splice(coverage, rows, runs);
    }
}

bool LineRenderer::Lay(const RenderContext& context, Rows& lit, int64_t& pixels) const
{
    m_pass = DrawingPass(g_reportedNoMaterial, g_reportedNoPass);
    if (!m_pass)
        return false;
    thread_local Update update;
    if (!Prepare(context, update))
        return false;
    Apply(update);
    ColorTable();
    pixels = 0;
    lit = {0, -1};
    const size_t bandCount = m_coverage.bands.size();
    for (size_t b = 0; b < bandCount; ++b) {
        const std::vector<Coverage::Run>& band = m_coverage.bands[b];
        if (band.empty())
            continue;
        if (lit.last < lit.first)
            lit.first = band.front().y;
        lit.last = band.back().y;
        for (const Coverage::Run& run : band)
            pixels += run.count;
    }
    return lit.last >= lit.first;
}

void LineRenderer::ShadeRows(const RenderContext& context, int first, int end) const
{
    if (end <= first || m_coverage.bands.empty())
        return;
    const Color* colors = m_colorTable.data();
    const int width = context.target.Width(), height = context.target.Height();
    Color32* pixels = context.target.Pixels().data();
    SpanInput input {*material, 0, 0, 1, {}, {}, Color::White(), context.time, width, height};
    m_coverage.ForEachRunIn({first, end - 1}, [&](const Coverage::Run& run) {
        AimAt(input, run, colors);
        m_pass(input, pixels + static_cast<size_t>(run.x0) + static_cast<size_t>(run.y) * static_cast<size_t>(width));
    });
}

void LineRenderer::Render(RenderContext& context) const
{
    // Held by a layer, which draws it.
    if (m_layer.layer || m_layer.bands)
        return;
    Rows lit {};
    int64_t shaded = 0;
    if (!Lay(context, lit, shaded))
        return;
    // In whole bands of the coverage, so that no band's runs are walked twice.
    const int firstLit = lit.first / Coverage::kBandRows, endLit = lit.last / Coverage::kBandRows + 1;
    WorkerPool& pool = WorkerPool::Shared();
    const int64_t bands = endLit - firstLit;
    const int parts = static_cast<int>(
        std::clamp<int64_t>(std::min(shaded / kPixelsPerBand, bands), 1, std::min(kMostBands, pool.ThreadCount())));
    auto shadeBands = [&](int64_t from, int64_t to) {
        ShadeRows(context, static_cast<int>(from) * Coverage::kBandRows, static_cast<int>(to) * Coverage::kBandRows);
    };
    if (parts == 1) {
        shadeBands(firstLit, endLit);
        return;
    }
    pool.Run(parts, [&](int p) { shadeBands(firstLit + bands * p / parts, firstLit + bands * (p + 1) / parts); }, parts);
}

void LineRenderer::Raster::MakePieces(const Layout& layout, std::vector<Piece>& pieces)
{
    pieces.clear();
    const std::vector<Vector2>& points = layout.points;
    const int height = layout.height;

    std::vector<float> along(points.size(), 0); // length drawn up to each point
    for (size_t i = 1; i < points.size(); ++i)
        along[i] = along[i - 1] + Vector2::Distance(points[i - 1], points[i]);
    const float length = along.back();
    const float toFraction = layout.alongLength && length > 0 && std::isfinite(length) ? 1 / length : 0;
    auto radiusAt = [&](float u) { return layout.startRadius + (layout.endRadius - layout.startRadius) * u; };

    // Unit directions of the segments, for the turns between them.
    const size_t segments = points.size() > 1 ? points.size() - 1 : 1;
    std::vector<Vector2> directions(segments);
    for (size_t i = 0; i + 1 < points.size(); ++i)
        directions[i] = (points[i + 1] - points[i]) / Vector2::Distance(points[i], points[i + 1]);

    pieces.reserve(segments);
    for (size_t i = 0; i < segments; ++i) {
        const size_t j = std::min(i + 1, points.size() - 1);
        const Vector2 a = points[i], b = points[j];
        const float ua = along[i] * toFraction, ub = along[j] * toFraction;
        Piece p {};
        p.index = static_cast<int>(i);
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
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.firstRow < b.firstRow; });
}

// Row by row, with the pieces that reach the row: each offers its pixels to
// the row's cells, then every covered cell is recorded once.
void LineRenderer::Raster::RunsOf(const std::vector<Piece>& pieces, Rows rows, int width, std::vector<Coverage::Run>& out)
{
    out.clear();
    if (pieces.empty())
        return;
    thread_local Cells cells;
    cells.Reset(static_cast<size_t>(width));
    thread_local std::vector<const Piece*> active;
    active.clear();
    size_t next = 0;
    for (int row = rows.first; row <= rows.last; ++row) {
        active.erase(std::remove_if(active.begin(), active.end(), [row](const Piece* p) { return p->lastRow < row; }),
            active.end());
        for (; next < pieces.size() && pieces[next].firstRow <= row; ++next) {
            if (pieces[next].lastRow >= row)
                active.push_back(&pieces[next]);
        }
        if (active.empty())
            continue;
        const float centreY = static_cast<float>(row) + 0.5f;
        int rowMin = width, rowMax = -1;
        for (const Piece* p : active)
            CoverRow(*p, centreY, width, cells, rowMin, rowMax);

        RunBuilder<Coverage::Run> runs(out, row);
        for (int x = rowMin; x <= rowMax; ++x) {
            float& inside = cells.inside[static_cast<size_t>(x)];
            if (inside == kOutside) {
                runs.Break();
                continue;
            }
            const float distance = cells.distance[static_cast<size_t>(x)], radius = cells.radius[static_cast<size_t>(x)];
            float coverage = CoverageOf(inside, distance, radius);
            if (coverage > 0)
                runs.Add(x, coverage, {Mathf::Clamp01(cells.u[static_cast<size_t>(x)]), radius > 0 ? distance / radius : 1});
            else
                runs.Break();
            inside = kOutside;
        }
        runs.Break();
    }
}

void LineRenderer::Raster::RunsInBands(const std::vector<Piece>& pieces, Rows rows, int width, std::vector<Coverage::Run>& out)
{
    // The cells the pieces offer, roughly: a piece's slab on each of its rows.
    int64_t cells = 0;
    for (const Piece& p : pieces) {
        const int first = std::max(p.firstRow, rows.first), last = std::min(p.lastRow, rows.last);
        if (first <= last)
            cells += static_cast<int64_t>(last - first + 1) * static_cast<int64_t>(2 * p.reach + std::fabs(p.dx) + 1);
    }
    WorkerPool& pool = WorkerPool::Shared();
    const int count = rows.last - rows.first + 1;
    const int bands = static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(cells / kCellsPerBand, count / kLeastRowsPerBand),
        1, std::min(kMostBands, pool.ThreadCount())));
    if (bands == 1) {
        RunsOf(pieces, rows, width, out);
        return;
    }
    thread_local std::vector<std::vector<Coverage::Run>> banded;
    std::vector<std::vector<Coverage::Run>>& parts = banded; // this thread's, also in the bands' threads
    if (parts.size() < static_cast<size_t>(bands))
        parts.resize(static_cast<size_t>(bands));
    pool.Run(bands, [&](int b) {
        const Rows band {rows.first + count * b / bands, rows.first + count * (b + 1) / bands - 1};
        RunsOf(pieces, band, width, parts[static_cast<size_t>(b)]);
    }, bands);
    out.clear();
    for (int b = 0; b < bands; ++b)
        out.insert(out.end(), parts[static_cast<size_t>(b)].begin(), parts[static_cast<size_t>(b)].end());
}

bool LineRenderer::Raster::ChangeAtTheEnds(const Coverage& from, const Layout& to, const std::vector<Piece>& toPieces,
    std::vector<Rows>& rows)
{
    const Layout& was = from.layout;
    if (was.alongLength || to.alongLength || was.startRadius != to.startRadius || was.endRadius != to.endRadius)
        return false;
    const std::vector<Vector2>& a = was.points;
    const std::vector<Vector2>& b = to.points;
    // A lone point is a disc, not a segment with caps: worked out whole.
    if (a.size() < 2 || b.size() < 2)
        return false;
    // The new line starts `cut` points into the old one and keeps `kept` of
    // its points; the rest of each is what left the front or joined the end.
    size_t cut = 0;
    while (cut < a.size() && !(a[cut] == b.front()))
        ++cut;
    if (cut == a.size())
        return false;
    const size_t kept = std::min(a.size() - cut, b.size());
    for (size_t i = 0; i < kept; ++i) {
        if (!(a[cut + i] == b[i]))
            return false;
    }
    // Only a tail of the new line may be new, and none of the old one may
    // be left over past the kept points.
    if (cut + kept != a.size() || kept < 2)
        return false;
    const bool grew = b.size() > kept;
    // Old pieces: those that went, the one whose start became a cap, and
    // the old last one when points joined after it.
    auto dirtyOld = [&](int i) {
        return i <= static_cast<int>(cut) - (cut > 0 ? 0 : 1) || (grew && i == static_cast<int>(a.size()) - 2);
    };
    // New pieces: the new first one when the front was cut, and from the
    // old last one on when points joined.
    auto dirtyNew = [&](int i) { return (cut > 0 && i == 0) || (grew && i >= static_cast<int>(kept) - 2); };
    rows.clear();
    for (const Piece& p : from.pieces) {
        if (dirtyOld(p.index))
            rows.push_back({p.firstRow, p.lastRow});
    }
    for (const Piece& p : toPieces) {
        if (dirtyNew(p.index))
            rows.push_back({p.firstRow, p.lastRow});
    }
    Merge(rows);
    return true;
}

void LineRenderer::Raster::Splice(Coverage& coverage, Rows rows, const std::vector<Coverage::Run>& runs)
{
    thread_local std::vector<Coverage::Run> joined;
    size_t next = 0;
    const int lastBand = std::min(rows.last / Coverage::kBandRows, static_cast<int>(coverage.bands.size()) - 1);
    for (int b = std::max(0, rows.first / Coverage::kBandRows); b <= lastBand; ++b) {
        std::vector<Coverage::Run>& band = coverage.bands[static_cast<size_t>(b)];
        const int bandEnd = (b + 1) * Coverage::kBandRows; // first row past the band
        joined.clear();
        auto old = band.begin();
        for (; old != band.end() && old->y < rows.first; ++old)
            joined.push_back(*old);
        for (; next < runs.size() && runs[next].y < bandEnd; ++next)
            joined.push_back(runs[next]);
        for (; old != band.end(); ++old) {
            if (old->y > rows.last)
                joined.push_back(*old);
        }
        band.swap(joined);
    }
}

void LineRenderer::Describe(DumpFields& out) const
{
    Renderer::Describe(out);
    out.Set("PositionCount", std::to_string(PositionCount()));
}
