/*
 * Draws a particle system as axis-aligned textured squares, one span call per square and row.
 * Render first has Lay turn the particles into clipped pixel squares in m_laid, then DrawRows
 * shades them, split into bands of rows when there is enough work. DrawRows only reads m_laid,
 * which lets several bands share it, so Lay must have returned true and must not run again until
 * they finish.
 */
#include "platform/graphics/ParticleRenderer.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/WorkerPool.h"
#include "platform/graphics/BandLayer.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/graphics/Texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

std::atomic<bool> g_reportedNoSystem { false };
std::atomic<bool> g_reportedNoMaterial { false };
std::atomic<bool> g_reportedNoPass { false };

// Pixels of work, and rows, below which a band is not worth waking a
// thread for.
constexpr int64_t kPixelsPerBand = 24 * 1024;
constexpr int kRowsPerBand = 8;
// At most this many threads draw one renderer: each frame holds many of
// them, and a band whose thread was put aside holds up the whole frame.
constexpr int kMostBands = 4;

}

const ParticleSystem* ParticleRenderer::System() const { return gameObject().GetComponent<ParticleSystem>(); }

// Each particle widens the box by half its size in x and y but not in z, since the squares are
// flat. The size is taken as absolute so that a negative one cannot turn the box inside out.
Bounds ParticleRenderer::bounds() const
{
    const ParticleSystem* system = System();
    if (!system || system->ParticleCount() == 0)
        return Renderer::bounds();
    Vector3 lo = system->WorldPosition(system->particles()[0]), hi = lo;
    for (const Particle& p : system->particles()) {
        Vector3 at = system->WorldPosition(p);
        float half = std::fabs(system->CurrentSize(p)) * 0.5f;
        lo = {std::min(lo.x, at.x - half), std::min(lo.y, at.y - half), std::min(lo.z, at.z)};
        hi = {std::max(hi.x, at.x + half), std::max(hi.y, at.y + half), std::max(hi.z, at.z)};
    }
    return Bounds::FromMinMax(lo, hi);
}

void ParticleRenderer::OnDestroy()
{
    // The layer is told while this renderer still exists, as it is passed by reference.
    if (m_layer.layer)
        m_layer.layer->Going(*this);
}

bool ParticleRenderer::Lay(const RenderContext& context) const
{
    Laid& laid = m_laid;
    // Cleared before any early return, so a failed call leaves no squares from an earlier frame
    // behind.
    laid.squares.clear();
    laid.area = 0;
    laid.lowest = 0;
    laid.highest = -1;
    const ParticleSystem* system = System();
    if (!system) {
        if (!g_reportedNoSystem.exchange(true))
            Debug::Log("ParticleRenderer on '" + gameObject().name + "' has no ParticleSystem beside it; it draws nothing");
        return false;
    }
    const int width = context.target.Width(), height = context.target.Height();
    if (system->ParticleCount() == 0 || width == 0 || height == 0)
        return false;
    laid.pass = DrawingPass(g_reportedNoMaterial, g_reportedNoPass);
    if (!laid.pass)
        return false;

    // The camera is orthographic and unrotated, so world to pixels is one
    // scale and offset, worked out once instead of per particle.
    const Vector3 origin = context.ToPixel({0, 0, 0});
    const float pixelsPerUnit = context.ToPixel({1, 0, 0}).x - origin.x;
    if (!(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit))
        return false;

    int lowest = height, highest = -1;
    for (const Particle& p : system->particles()) {
        Vector3 world = system->WorldPosition(p);
        float cx = origin.x + world.x * pixelsPerUnit;
        float cy = origin.y + world.y * pixelsPerUnit;
        float size = system->CurrentSize(p) * pixelsPerUnit;
        Color tint = system->CurrentColor(p);
        // The comparisons are negated so that NaN is skipped as well as zero and negative values.
        if (!(size > 0) || !(tint.a > 0) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(size))
            continue;
        Square s {};
        // A square smaller than a pixel can fall between pixel centres and vanish. It gets the one
        // pixel it lies in instead, with alpha scaled by its area: size 0.5 keeps a quarter of the
        // alpha.
        if (size < 1) {
            float fx = std::floor(cx), fy = std::floor(cy);
            // Tested while still float, because converting an out-of-range float to int is
            // undefined.
            if (fx < 0 || fy < 0 || fx >= static_cast<float>(width) || fy >= static_cast<float>(height))
                continue;
            tint.a *= size * size;
            s.x0 = static_cast<int>(fx);
            s.y0 = static_cast<int>(fy);
            s.x1 = s.x0 + 1;
            s.y1 = s.y0 + 1;
            // With a step of 0, the single pixel samples the middle of the texture.
            s.u0 = 0.5f;
            s.bottom = 0;
            s.step = 0;
            s.lone = true;
        } else {
            float left = cx - size * 0.5f, bottom = cy - size * 0.5f;
            // A pixel is covered when its centre lies from the left edge (in) to the right edge
            // (out), so squares that touch do not overlap. Centre 10 and size 4 give left 8, x0 =
            // ceil(7.5) = 8 and x1 = ceil(11.5) = 12, which is pixels 8 to 11.
            s.x0 = Mathf::CeilClamped(left - 0.5f, 0, width);
            s.x1 = Mathf::CeilClamped(left + size - 0.5f, 0, width);
            s.y0 = Mathf::CeilClamped(bottom - 0.5f, 0, height);
            s.y1 = Mathf::CeilClamped(bottom + size - 0.5f, 0, height);
            if (s.x1 <= s.x0 || s.y1 <= s.y0)
                continue;
            s.step = 1 / size;
            // Measured from the unclipped left edge, so a square cut by the target's border keeps
            // its texture in place: left -2 and size 4 start at x0 = 0 with u0 = 2.5 / 4 = 0.625.
            s.u0 = (static_cast<float>(s.x0) + 0.5f - left) * s.step;
            s.bottom = bottom;
        }
        s.tint = tint;
        laid.squares.push_back(s);
        laid.area += static_cast<int64_t>(s.x1 - s.x0) * (s.y1 - s.y0);
        lowest = std::min(lowest, s.y0);
        // y1 is one past the last row, while highest is itself a covered row.
        highest = std::max(highest, s.y1 - 1);
    }
    if (laid.squares.empty())
        return false;
    laid.lowest = lowest;
    laid.highest = highest;
    return true;
}

// Rows `first` to `end` (not included) of every particle, oldest first.
void ParticleRenderer::DrawRows(const RenderContext& context, int first, int end) const
{
    const int width = context.target.Width(), height = context.target.Height();
    Color32* pixels = context.target.Pixels().data();
    const Material& drawn = *material;
    const float time = context.time;
    const SpanFunction pass = m_laid.pass;
    for (const Square& s : m_laid.squares) {
        // A square outside this band gets y0 >= y1 and draws nothing. Each band walks all squares
        // in the same order, so overlapping particles blend the same however the rows are split.
        const int y0 = std::max(s.y0, first), y1 = std::min(s.y1, end);
        for (int y = y0; y < y1; ++y) {
            float v = s.lone ? 0.5f : (static_cast<float>(y) + 0.5f - s.bottom) * s.step;
            SpanInput input {drawn, s.x0, y, s.x1 - s.x0, {s.u0, v}, {s.step, 0}, s.tint, time, width, height};
            pass(input, pixels + static_cast<size_t>(s.x0) + static_cast<size_t>(y) * static_cast<size_t>(width));
        }
    }
}

void ParticleRenderer::Render(RenderContext& context) const
{
    // Held by a layer, which draws it.
    if (m_layer.layer)
        return;
    if (!Lay(context))
        return;
    WorkerPool& pool = WorkerPool::Shared();
    const int lowest = m_laid.lowest, rows = m_laid.highest - m_laid.lowest + 1;
    // The scarcer of pixels and rows decides: an area of 60000 over 100 rows allows 2 bands by
    // pixels and 12 by rows, so 2 are used. The area counts overlapping squares each time, as each
    // is shaded.
    const int bands = static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(m_laid.area / kPixelsPerBand, rows / kRowsPerBand), 1,
        std::min(kMostBands, pool.ThreadCount())));
    if (bands == 1) {
        DrawRows(context, lowest, lowest + rows);
        return;
    }
    // One band's end and the next one's start come from the same formula, so no row is missed or
    // drawn twice: 10 rows in 3 bands split at 0, 3, 6 and 10.
    pool.Run(bands, [&](int b) { DrawRows(context, lowest + rows * b / bands, lowest + rows * (b + 1) / bands); }, bands);
}
