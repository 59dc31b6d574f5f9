#include "platform/graphics/ParticleRenderer.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/WorkerPool.h"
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

// One particle's square in target pixels: columns x0..x1 and rows y0..y1
// (the ends left out), v at a row from its bottom edge.
struct Square {
    int x0, x1, y0, y1;
    float u0;
    float bottom;
    float step; // uv per pixel; 0 for a particle under a pixel
    bool lone; // smaller than a pixel: its one pixel is sampled at the centre
    Color tint;
};

}

const ParticleSystem* ParticleRenderer::System() const { return gameObject().GetComponent<ParticleSystem>(); }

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

void ParticleRenderer::Render(RenderContext& context) const
{
    const ParticleSystem* system = System();
    if (!system) {
        if (!g_reportedNoSystem.exchange(true))
            Debug::Log("ParticleRenderer on '" + gameObject().name + "' has no ParticleSystem beside it; it draws nothing");
        return;
    }
    const int width = context.target.Width(), height = context.target.Height();
    if (system->ParticleCount() == 0 || width == 0 || height == 0)
        return;
    const SpanFunction pass = DrawingPass(g_reportedNoMaterial, g_reportedNoPass);
    if (!pass)
        return;

    // The camera is orthographic and unrotated, so world to pixels is one
    // scale and offset, worked out once instead of per particle.
    const Vector3 origin = context.ToPixel({0, 0, 0});
    const float pixelsPerUnit = context.ToPixel({1, 0, 0}).x - origin.x;
    if (!(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit))
        return;
    Color32* pixels = context.target.Pixels().data();
    auto rowAt = [&](int x, int y) { return pixels + static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width); };

    // Where each particle lands, worked out once: the drawing below may be
    // spread over bands of rows.
    thread_local std::vector<Square> squares;
    squares.clear();
    int64_t area = 0;
    int lowest = height, highest = -1;
    for (const Particle& p : system->particles()) {
        Vector3 world = system->WorldPosition(p);
        float cx = origin.x + world.x * pixelsPerUnit;
        float cy = origin.y + world.y * pixelsPerUnit;
        float size = system->CurrentSize(p) * pixelsPerUnit;
        Color tint = system->CurrentColor(p);
        if (!(size > 0) || !(tint.a > 0) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(size))
            continue;
        Square s {};
        if (size < 1) {
            float fx = std::floor(cx), fy = std::floor(cy);
            if (fx < 0 || fy < 0 || fx >= static_cast<float>(width) || fy >= static_cast<float>(height))
                continue;
            tint.a *= size * size;
            s.x0 = static_cast<int>(fx);
            s.y0 = static_cast<int>(fy);
            s.x1 = s.x0 + 1;
            s.y1 = s.y0 + 1;
            s.u0 = 0.5f;
            s.bottom = 0;
            s.step = 0;
            s.lone = true;
        } else {
            float left = cx - size * 0.5f, bottom = cy - size * 0.5f;
            s.x0 = Mathf::CeilClamped(left - 0.5f, 0, width);
            s.x1 = Mathf::CeilClamped(left + size - 0.5f, 0, width);
            s.y0 = Mathf::CeilClamped(bottom - 0.5f, 0, height);
            s.y1 = Mathf::CeilClamped(bottom + size - 0.5f, 0, height);
            if (s.x1 <= s.x0 || s.y1 <= s.y0)
                continue;
            s.step = 1 / size;
            s.u0 = (static_cast<float>(s.x0) + 0.5f - left) * s.step;
            s.bottom = bottom;
        }
        s.tint = tint;
        squares.push_back(s);
        area += static_cast<int64_t>(s.x1 - s.x0) * (s.y1 - s.y0);
        lowest = std::min(lowest, s.y0);
        highest = std::max(highest, s.y1 - 1);
    }
    if (squares.empty())
        return;

    // Rows `first` to `end` (not included) of every particle, oldest first:
    // each pixel meets the particles in the same order however the rows are
    // shared out, so the picture does not depend on the banding.
    const Material& drawn = *material;
    const std::vector<Square>& all = squares; // this thread's, also in the bands' threads
    const float time = context.time;
    auto drawRows = [&](int first, int end) {
        for (const Square& s : all) {
            const int y0 = std::max(s.y0, first), y1 = std::min(s.y1, end);
            for (int y = y0; y < y1; ++y) {
                float v = s.lone ? 0.5f : (static_cast<float>(y) + 0.5f - s.bottom) * s.step;
                SpanInput input {drawn, s.x0, y, s.x1 - s.x0, {s.u0, v}, {s.step, 0}, s.tint, time, width, height};
                pass(input, rowAt(s.x0, y));
            }
        }
    };
    WorkerPool& pool = WorkerPool::Shared();
    const int rows = highest - lowest + 1;
    const int bands = static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(area / kPixelsPerBand, rows / kRowsPerBand), 1,
        std::min(kMostBands, pool.ThreadCount())));
    if (bands == 1) {
        drawRows(lowest, highest + 1);
        return;
    }
    pool.Run(bands, [&](int b) { drawRows(lowest + rows * b / bands, lowest + rows * (b + 1) / bands); }, bands);
}
