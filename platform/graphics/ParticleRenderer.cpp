#include "platform/graphics/ParticleRenderer.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/graphics/Texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

std::atomic<bool> g_reportedNoSystem { false };
std::atomic<bool> g_reportedNoMaterial { false };
std::atomic<bool> g_reportedNoPass { false };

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

    for (const Particle& p : system->particles()) {
        Vector3 world = system->WorldPosition(p);
        float cx = origin.x + world.x * pixelsPerUnit;
        float cy = origin.y + world.y * pixelsPerUnit;
        float size = system->CurrentSize(p) * pixelsPerUnit;
        Color tint = system->CurrentColor(p);
        if (!(size > 0) || !(tint.a > 0) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(size))
            continue;
        if (size < 1) {
            float fx = std::floor(cx), fy = std::floor(cy);
            if (fx < 0 || fy < 0 || fx >= static_cast<float>(width) || fy >= static_cast<float>(height))
                continue;
            tint.a *= size * size;
            int x = static_cast<int>(fx), y = static_cast<int>(fy);
            SpanInput input {*material, x, y, 1, {0.5f, 0.5f}, {}, tint, context.time, width, height};
            pass(input, rowAt(x, y));
            continue;
        }
        float left = cx - size * 0.5f, bottom = cy - size * 0.5f;
        int x0 = Mathf::CeilClamped(left - 0.5f, 0, width), x1 = Mathf::CeilClamped(left + size - 0.5f, 0, width);
        int y0 = Mathf::CeilClamped(bottom - 0.5f, 0, height), y1 = Mathf::CeilClamped(bottom + size - 0.5f, 0, height);
        if (x1 <= x0 || y1 <= y0)
            continue;
        const float step = 1 / size;
        const float u0 = (static_cast<float>(x0) + 0.5f - left) * step;
        for (int y = y0; y < y1; ++y) {
            float v = (static_cast<float>(y) + 0.5f - bottom) * step;
            SpanInput input {*material, x0, y, x1 - x0, {u0, v}, {step, 0}, tint, context.time, width, height};
            pass(input, rowAt(x0, y));
        }
    }
}
