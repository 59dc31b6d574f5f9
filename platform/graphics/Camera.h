#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/graphics/Physics.h"

#include <memory>

class PostProcess;
class RenderTexture;

// An orthographic camera at its transform's position looking along +z (the
// engine has no rotation). It sees 2 * orthographicSize world units from
// bottom to top and that times the aspect ratio (PixelWidth / PixelHeight)
// from left to right, centred on its position, between nearClipPlane and
// farClipPlane in front of it. A perspective camera is logged once and
// treated as orthographic.
class Camera : public ComponentOf<Camera> {
public:
    const char* TypeName() const override { return "Camera"; }

    bool orthographic = true;
    float orthographicSize = 5;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    int cullingMask = ~0; // bit 1 << GameObject::layer of the objects it draws
    Color backgroundColor {0.19f, 0.3f, 0.47f, 1};
    bool clearColor = true;
    float depth = 0; // cameras render from low to high depth
    // Not owned; the render target must outlive the camera's use of it (null:
    // the framebuffer).
    RenderTexture* targetTexture = nullptr;
    bool isMainCamera = false;
    // Run over the target once this camera has drawn, while
    // postProcessEnabled; copies of the camera share it.
    std::shared_ptr<PostProcess> postProcess;
    bool postProcessEnabled = true;

    // The first active and enabled camera marked isMainCamera, in scene order;
    // null when there is none (or no engine).
    static Camera* Current();

    // The target's size, else the screen's.
    int PixelWidth() const;
    int PixelHeight() const;

    // Screen pixels have the origin at the bottom-left; z is the distance in
    // front of the camera.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // Starts on the near plane and points along +z.
    Ray ScreenPointToRay(Vector3 screen) const;

    // The same mappings for a target of the given size in pixels.
    Vector3 PixelToWorld(Vector3 pixel, int width, int height) const;
    Vector3 WorldToPixel(Vector3 world, int width, int height) const;

    void Describe(DumpFields& out) const override;

private:
    // World units per pixel for a target of that size (square pixels).
    float UnitsPerPixel(int height) const;
};
