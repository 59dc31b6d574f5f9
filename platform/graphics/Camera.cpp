/*
 * Finds the scene's main camera and converts between target pixels and world units for an
 * orthographic view. The mappings in both directions take their scale from UnitsPerPixel, so they
 * stay inverses of each other, and the screen versions only fill in the camera's own target size.
 */
#include "platform/graphics/Camera.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/graphics/RenderTexture.h"

#include <atomic>
#include <cmath>
#include <cstdio>

namespace {
// Shared by all cameras: the exchange returns the old value, so only the first misuse in the whole
// program is logged.
std::atomic<bool> g_reportedPerspective { false };
std::atomic<bool> g_reportedSize { false };
}

Camera* Camera::Current()
{
    Engine* engine = Engine::CurrentOrNull();
    if (!engine)
        return nullptr;
    for (Camera* camera : engine->SceneRoot().GetComponentsInChildren<Camera>()) {
        if (camera->enabled() && camera->isMainCamera)
            return camera;
    }
    return nullptr;
}

int Camera::PixelWidth() const { return targetTexture ? targetTexture->Width() : Screen::width(); }

int Camera::PixelHeight() const { return targetTexture ? targetTexture->Height() : Screen::height(); }

float Camera::UnitsPerPixel(int height) const
{
    if (!orthographic && !g_reportedPerspective.exchange(true))
        Debug::Log("Camera: perspective projection is not supported; drawing it as orthographic");
    // Callers divide by the result, so a size that is zero, negative or not finite, or a target
    // without rows, yields 1 instead.
    if (height <= 0 || !std::isfinite(orthographicSize) || orthographicSize <= 0) {
        if (!g_reportedSize.exchange(true))
            Debug::Log("Camera: an orthographic size above zero and a target with pixels are needed; using one unit "
                       "per pixel");
        return 1;
    }
    // Twice the size spans the height: size 5 on 1000 rows gives 0.01 units per pixel.
    return 2 * orthographicSize / static_cast<float>(height);
}

// The camera's position is the centre of the target; one pixel spans the
// same distance on both axes, so the width follows the aspect ratio.
Vector3 Camera::PixelToWorld(Vector3 pixel, int width, int height) const
{
    float unit = UnitsPerPixel(height);
    Vector3 eye = transform().position();
    // With 0.01 units per pixel and a width of 1920, pixel x 1060 is 100 pixels right of the
    // centre and lands one unit right of the camera. Depth is not scaled.
    return {eye.x + (pixel.x - static_cast<float>(width) * 0.5f) * unit,
        eye.y + (pixel.y - static_cast<float>(height) * 0.5f) * unit, eye.z + pixel.z};
}

Vector3 Camera::WorldToPixel(Vector3 world, int width, int height) const
{
    float unit = UnitsPerPixel(height);
    Vector3 eye = transform().position();
    // Undoes PixelToWorld step by step; a negative z means the point is behind the camera.
    return {(world.x - eye.x) / unit + static_cast<float>(width) * 0.5f,
        (world.y - eye.y) / unit + static_cast<float>(height) * 0.5f, world.z - eye.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return PixelToWorld(screen, PixelWidth(), PixelHeight()); }

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return WorldToPixel(world, PixelWidth(), PixelHeight()); }

Ray Camera::ScreenPointToRay(Vector3 screen) const
{
    // All rays are parallel, so the screen position moves only the origin and the direction stays
    // fixed.
    return {ScreenToWorldPoint({screen.x, screen.y, nearClipPlane}), {0, 0, 1}};
}

void Camera::Describe(DumpFields& out) const
{
    char buf[64];
    // Six significant digits fit the buffer for every float, however large or small.
    std::snprintf(buf, sizeof buf, "%.6g", static_cast<double>(orthographicSize));
    out.Set("orthographicSize", buf);
    std::snprintf(buf, sizeof buf, "%.6g", static_cast<double>(depth));
    out.Set("depth", buf);
    out.Set("isMainCamera", isMainCamera ? "true" : "false");
}
