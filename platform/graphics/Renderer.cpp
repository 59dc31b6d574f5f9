#include "platform/graphics/Renderer.h"

#include "platform/core/Transform.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/Texture.h"

Vector3 RenderContext::ToPixel(Vector3 world) const { return camera.WorldToPixel(world, target.Width(), target.Height()); }

Bounds Renderer::bounds() const { return {transform().position(), {}}; }

void Renderer::Describe(DumpFields& out) const { out.Set("sortingOrder", std::to_string(sortingOrder)); }
