#pragma once

#include "platform/core/Component.h"
#include "platform/graphics/Mesh.h"
#include "platform/graphics/Shader.h"

#include <atomic>
#include <memory>

class Camera;
class Material;
class Texture;

// One camera drawing into one target this frame.
struct RenderContext {
    Texture& target;
    const Camera& camera;
    float time = 0; // Time::time(), for animated shaders

    // World position to target pixels (origin bottom-left, one unit per
    // pixel); z becomes the distance in front of the camera.
    Vector3 ToPixel(Vector3 world) const;
};

// Anything a camera draws. The world renderer draws renderers by
// sortingOrder, then far to near by the z of their bounds' centre.
class Renderer : public Component {
public:
    // Shared between copies, like the textures it points at.
    std::shared_ptr<Material> material;
    int sortingOrder = 0;

    // World-space box around what is drawn; a point at the object's position
    // for a renderer with nothing to draw.
    virtual Bounds bounds() const;
    virtual void Render(RenderContext& context) const = 0;
    void Describe(DumpFields& out) const override;

protected:
    Renderer() = default;
    Renderer(const Renderer&) = default;
    // The pass this renderer draws with (the material's pass 0), or null
    // when it has no material or no such pass; each kind of renderer
    // reports each of those once, through its own two flags.
    SpanFunction DrawingPass(std::atomic<bool>& reportedNoMaterial, std::atomic<bool>& reportedNoPass) const;
};
