/*
 * Defaults the kinds of renderer share: mapping to target pixels, a zero-size box at the object's
 * position, and the choice of span function.
 */
#include "platform/graphics/Renderer.h"

#include "platform/core/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/Texture.h"

Vector3 RenderContext::ToPixel(Vector3 world) const { return camera.WorldToPixel(world, target.Width(), target.Height()); }

Bounds Renderer::bounds() const { return {transform().position(), {}}; }

void Renderer::Describe(DumpFields& out) const { out.Set("sortingOrder", std::to_string(sortingOrder)); }

SpanFunction Renderer::DrawingPass(std::atomic<bool>& reportedNoMaterial, std::atomic<bool>& reportedNoPass) const
{
    if (!material) {
        // exchange returns the old value, so even with several threads just the first one to find
        // the flag clear logs.
        if (!reportedNoMaterial.exchange(true))
            Debug::Log(std::string(TypeName()) + " on '" + gameObject().name + "' has no material; it draws nothing");
        return nullptr;
    }
    const auto& passes = material->shader().passes;
    // A null entry counts as a missing pass; the empty test must come first, since passes[0] needs
    // an element.
    if (passes.empty() || !passes[0]) {
        if (!reportedNoPass.exchange(true))
            Debug::Log(std::string(TypeName()) + " on '" + gameObject().name + "': shader '" + material->shader().name
                + "' has no pass 0; it draws nothing");
        return nullptr;
    }
    return passes[0];
}
