#include "platform/graphics/MeshRenderer.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/WorkerPool.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/Texture.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

std::atomic<bool> g_reportedNoMaterial { false };
std::atomic<bool> g_reportedNoPass { false };

// The passes whose rows may be shaded at once; set up once, read by every draw.
std::mutex g_parallelLock;
std::vector<SpanFunction> g_parallelPasses;

bool RowsInParallel(SpanFunction pass)
{
    std::lock_guard<std::mutex> hold(g_parallelLock);
    return std::find(g_parallelPasses.begin(), g_parallelPasses.end(), pass) != g_parallelPasses.end();
}

// Below this many pixels a thread, handing rows out costs more than it saves.
constexpr int64_t kPixelsPerThread = 120'000;
// Parts per thread, so that rows that cost more (glitter) even out.
constexpr int kPartsPerThread = 4;

struct ScreenVertex {
    float x;
    float y;
    Vector2 uv;
};

// Where the edge from a to b crosses height y. The ends are ordered by height
// first, so two triangles sharing the edge get exactly the same x.
float EdgeX(const ScreenVertex& a, const ScreenVertex& b, float y)
{
    const ScreenVertex& lo = a.y < b.y || (a.y == b.y && a.x < b.x) ? a : b;
    const ScreenVertex& hi = &lo == &a ? b : a;
    return lo.x + (y - lo.y) * (hi.x - lo.x) / (hi.y - lo.y);
}

bool Near(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }

// Fills the triangles of one mesh into the target. Runs that continue each
// other in a row with the same texture mapping (the two halves of a quad) are
// joined into one span, so a shader pays its per-span set-up once per row.
class TriangleFiller {
public:
    TriangleFiller(Texture& target, const Material& material, SpanFunction pass, float time, bool parallel)
        : m_target(target)
        , m_material(material)
        , m_pass(pass)
        , m_time(time)
        , m_width(target.Width())
        , m_height(target.Height())
        , m_pending(static_cast<size_t>(target.Height()))
        , m_parallel(parallel)
    {
    }

    // Rows are covered when their centre lies in (lowest, highest]: a centre
    // on the top edge is in, on the bottom edge out. Columns likewise run from
    // the left edge (in) to the right edge (out).
    void Fill(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c)
    {
        float area2 = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (!std::isfinite(area2) || area2 == 0)
            return;
        // The texture coordinate as a plane over the screen.
        Vector2 du = b.uv - a.uv, dv = c.uv - a.uv;
        Vector2 uvPerX = (du * (c.y - a.y) - dv * (b.y - a.y)) / area2;
        Vector2 uvPerY = (dv * (b.x - a.x) - du * (c.x - a.x)) / area2;

        float lowest = std::min({a.y, b.y, c.y}), highest = std::max({a.y, b.y, c.y});
        int firstRow = Mathf::FloorClamped(lowest - 0.5f, -1, m_height) + 1;
        int lastRow = Mathf::FloorClamped(highest - 0.5f, -1, m_height - 1);
        const ScreenVertex* edges[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
        for (int row = std::max(firstRow, 0); row <= lastRow; ++row) {
            float centreY = static_cast<float>(row) + 0.5f;
            float left = std::numeric_limits<float>::infinity(), right = -left;
            for (auto& edge : edges) {
                const ScreenVertex& p = *edge[0];
                const ScreenVertex& q = *edge[1];
                if (p.y == q.y || centreY < std::min(p.y, q.y) || centreY > std::max(p.y, q.y))
                    continue;
                float x = EdgeX(p, q, centreY);
                left = std::min(left, x);
                right = std::max(right, x);
            }
            if (!(left < right))
                continue;
            int x0 = Mathf::CeilClamped(left - 0.5f, 0, m_width);
            int x1 = Mathf::CeilClamped(right - 0.5f, 0, m_width);
            if (x1 <= x0)
                continue;
            float centreX = static_cast<float>(x0) + 0.5f;
            Vector2 uv0 = a.uv + uvPerX * (centreX - a.x) + uvPerY * (centreY - a.y);
            Add(row, {x0, x1 - x0, uv0, uvPerX});
        }
    }

    // Draws the runs still held back.
    void Finish()
    {
        const int first = m_firstPending, last = m_lastPending;
        int threads = 1;
        if (m_parallel && last >= first) {
            int64_t pixels = 0;
            for (int row = first; row <= last; ++row)
                pixels += m_pending[static_cast<size_t>(row)].count;
            threads = static_cast<int>(std::min<int64_t>({WorkerPool::Shared().ThreadCount(), 8, std::max<int64_t>(1, pixels / kPixelsPerThread)}));
        }
        if (threads > 1) {
            const int rows = last - first + 1;
            const int parts = std::min(rows, threads * kPartsPerThread);
            WorkerPool::Shared().Run(parts, [&](int part) {
                for (int row = first + rows * part / parts; row < first + rows * (part + 1) / parts; ++row)
                    Flush(row);
            }, threads);
        } else {
            for (int row = first; row <= last; ++row)
                Flush(row);
        }
        m_firstPending = std::numeric_limits<int>::max();
        m_lastPending = -1;
    }

private:
    struct Run {
        int x0 = 0;
        int count = 0;
        Vector2 uv0 {};
        Vector2 uvStep {};
    };

    // Runs join when they touch and one texture mapping carries on into the
    // other, to well under a hundredth of a pixel's step.
    static bool Continues(const Run& left, const Run& right)
    {
        if (left.x0 + left.count != right.x0)
            return false;
        float stepTolerance = 1e-6f + 1e-3f * (std::fabs(left.uvStep.x) + std::fabs(left.uvStep.y));
        if (!Near(left.uvStep.x, right.uvStep.x, stepTolerance) || !Near(left.uvStep.y, right.uvStep.y, stepTolerance))
            return false;
        Vector2 carried = left.uv0 + left.uvStep * static_cast<float>(left.count);
        float uvTolerance = 1e-5f + 1e-2f * (std::fabs(left.uvStep.x) + std::fabs(left.uvStep.y));
        return Near(carried.x, right.uv0.x, uvTolerance) && Near(carried.y, right.uv0.y, uvTolerance);
    }

    void Add(int row, const Run& run)
    {
        Run& pending = m_pending[static_cast<size_t>(row)];
        if (pending.count > 0) {
            if (Continues(pending, run)) {
                pending.count += run.count;
                return;
            }
            if (Continues(run, pending)) {
                pending = {run.x0, run.count + pending.count, run.uv0, run.uvStep};
                return;
            }
            Flush(row);
        }
        pending = run;
        m_firstPending = std::min(m_firstPending, row);
        m_lastPending = std::max(m_lastPending, row);
    }

    void Flush(int row)
    {
        Run& run = m_pending[static_cast<size_t>(row)];
        if (run.count <= 0)
            return;
        SpanInput input {m_material, run.x0, row, run.count, run.uv0, run.uvStep, Color::White(), m_time, m_width,
            m_height};
        m_pass(input, &m_target.Pixels()[static_cast<size_t>(run.x0) + static_cast<size_t>(row) * static_cast<size_t>(m_width)]);
        run.count = 0;
    }

    Texture& m_target;
    const Material& m_material;
    SpanFunction m_pass;
    float m_time;
    int m_width;
    int m_height;
    std::vector<Run> m_pending; // per row, the run not drawn yet
    bool m_parallel;
    int m_firstPending = std::numeric_limits<int>::max();
    int m_lastPending = -1;
};

}

void ShadeRowsInParallel(SpanFunction pass)
{
    std::lock_guard<std::mutex> hold(g_parallelLock);
    if (std::find(g_parallelPasses.begin(), g_parallelPasses.end(), pass) == g_parallelPasses.end())
        g_parallelPasses.push_back(pass);
}

const Mesh* MeshRenderer::DrawnMesh() const
{
    const MeshFilter* filter = gameObject().GetComponent<MeshFilter>();
    return filter ? filter->mesh.get() : nullptr;
}

Bounds MeshRenderer::bounds() const
{
    const Mesh* mesh = DrawnMesh();
    Vector3 position = transform().position();
    if (!mesh || mesh->vertices.empty())
        return {position, {}};
    Vector3 scale = transform().lossyScale();
    Vector3 lo = position + Vector3::Scale(scale, mesh->vertices[0]), hi = lo;
    for (const Vector3& v : mesh->vertices) {
        Vector3 w = position + Vector3::Scale(scale, v);
        lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
        hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
    }
    return Bounds::FromMinMax(lo, hi);
}

void MeshRenderer::Render(RenderContext& context) const
{
    const Mesh* mesh = DrawnMesh();
    if (!mesh || mesh->triangles.empty() || context.target.Width() == 0 || context.target.Height() == 0)
        return;
    const SpanFunction pass = DrawingPass(g_reportedNoMaterial, g_reportedNoPass);
    if (!pass)
        return;
    Vector3 position = transform().position();
    Vector3 scale = transform().lossyScale();
    bool hasUv = mesh->uv.size() == mesh->vertices.size();
    std::vector<ScreenVertex> projected;
    projected.reserve(mesh->vertices.size());
    for (size_t i = 0; i < mesh->vertices.size(); ++i) {
        Vector3 p = context.ToPixel(position + Vector3::Scale(scale, mesh->vertices[i]));
        projected.push_back({p.x, p.y, hasUv ? mesh->uv[i] : Vector2 {}});
    }
    TriangleFiller filler(context.target, *material, pass, context.time, RowsInParallel(pass));
    for (size_t t = 0; t < mesh->TriangleCount(); ++t) {
        if (!mesh->IsValidTriangle(t))
            continue;
        filler.Fill(projected[static_cast<size_t>(mesh->triangles[t * 3])],
            projected[static_cast<size_t>(mesh->triangles[t * 3 + 1])],
            projected[static_cast<size_t>(mesh->triangles[t * 3 + 2])]);
    }
    filler.Finish();
}
