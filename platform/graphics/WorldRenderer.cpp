#include "platform/graphics/WorldRenderer.h"

#include "platform/core/Engine.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/PostProcess.h"
#include "platform/graphics/Raster.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Renderer.h"

#include <algorithm>
#include <vector>

namespace {
struct Drawable {
    Renderer* renderer;
    Bounds bounds;
};

bool IsBetweenClipPlanes(const Camera& camera, const Bounds& bounds)
{
    float eye = camera.transform().position().z;
    return bounds.max().z - eye >= camera.nearClipPlane && bounds.min().z - eye <= camera.farClipPlane;
}
}

void RenderCameras(Texture& framebuffer, std::optional<Color32> background)
{
    Engine* engine = Engine::CurrentOrNull();
    if (!engine)
        return;
    GameObject& scene = engine->SceneRoot();
    std::vector<Camera*> cameras;
    for (Camera* camera : scene.GetComponentsInChildren<Camera>()) {
        if (camera->enabled())
            cameras.push_back(camera);
    }
    std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    // A camera that clears the framebuffer first covers it whole; only
    // without one is the background painted (a full clear costs as much as
    // drawing the screen's pictures).
    if (background) {
        auto first = std::find_if(cameras.begin(), cameras.end(), [](const Camera* c) { return !c->targetTexture; });
        if (first == cameras.end() || !(*first)->clearColor)
            ClearTexture(framebuffer, *background);
    }
    if (cameras.empty())
        return;

    std::vector<Drawable> drawables;
    for (Renderer* renderer : scene.GetComponentsInChildren<Renderer>()) {
        if (renderer->enabled())
            drawables.push_back({renderer, renderer->bounds()});
    }
    std::stable_sort(drawables.begin(), drawables.end(), [](const Drawable& a, const Drawable& b) {
        if (a.renderer->sortingOrder != b.renderer->sortingOrder)
            return a.renderer->sortingOrder < b.renderer->sortingOrder;
        return a.bounds.center.z > b.bounds.center.z;
    });

    float time = static_cast<float>(engine->time().time);
    for (const Camera* camera : cameras) {
        Texture& target = camera->targetTexture ? static_cast<Texture&>(*camera->targetTexture) : framebuffer;
        if (target.Width() == 0 || target.Height() == 0)
            continue;
        if (camera->clearColor)
            ClearTexture(target, Color32(camera->backgroundColor));
        RenderContext context {target, *camera, time};
        for (const Drawable& d : drawables) {
            if (Physics::IsLayerInMask(d.renderer->gameObject().layer, camera->cullingMask)
                && IsBetweenClipPlanes(*camera, d.bounds))
                d.renderer->Render(context);
        }
        if (camera->postProcess && camera->postProcessEnabled)
            camera->postProcess->Apply(target);
        target.Apply();
    }
}
