#include "platform/graphics/WorldRenderer.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/ParticleRenderer.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/graphics/PostProcess.h"
#include "platform/graphics/Raster.h"
#include "platform/graphics/RenderSignature.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Renderer.h"

#include <algorithm>
#include <atomic>
#include <typeinfo>
#include <vector>

namespace {
struct Drawable {
    Renderer* renderer;
    Bounds bounds;
};

// The cameras and renderers of a frame, in the order they draw.
struct World {
    std::vector<Camera*> cameras;
    std::vector<Drawable> drawables;
};

World Collect(GameObject& scene)
{
    World world;
    for (Camera* camera : scene.GetComponentsInChildren<Camera>()) {
        if (camera->enabled())
            world.cameras.push_back(camera);
    }
    std::stable_sort(world.cameras.begin(), world.cameras.end(),
        [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    if (world.cameras.empty())
        return world;
    for (Renderer* renderer : scene.GetComponentsInChildren<Renderer>()) {
        if (renderer->enabled())
            world.drawables.push_back({renderer, renderer->bounds()});
    }
    std::stable_sort(world.drawables.begin(), world.drawables.end(), [](const Drawable& a, const Drawable& b) {
        if (a.renderer->sortingOrder != b.renderer->sortingOrder)
            return a.renderer->sortingOrder < b.renderer->sortingOrder;
        return a.bounds.center.z > b.bounds.center.z;
    });
    return world;
}

bool IsBetweenClipPlanes(const Camera& camera, const Bounds& bounds)
{
    float eye = camera.transform().position().z;
    return bounds.max().z - eye >= camera.nearClipPlane && bounds.min().z - eye <= camera.farClipPlane;
}

bool Sees(const Camera& camera, const Drawable& d)
{
    return Physics::IsLayerInMask(d.renderer->gameObject().layer, camera.cullingMask) && IsBetweenClipPlanes(camera, d.bounds);
}

// A camera that clears the framebuffer first covers it whole; only without
// one is the background painted (a full clear costs as much as drawing the
// screen's pictures).
bool PaintsBackground(const World& world, std::optional<Color32> background)
{
    if (!background)
        return false;
    auto first = std::find_if(world.cameras.begin(), world.cameras.end(), [](const Camera* c) { return !c->targetTexture; });
    return first == world.cameras.end() || !(*first)->clearColor;
}

// For a picture that changes each time it is drawn.
void AddNeverTheSame(RenderSignature& s)
{
    static std::atomic<uint64_t> counter {0};
    s.Add(++counter);
}

void AddCameraInputs(RenderSignature& s, const Camera& camera)
{
    s.AddIdentity(&camera);
    s.Add(camera.transform().position());
    s.Add(camera.orthographic);
    s.Add(camera.orthographicSize);
    s.Add(camera.nearClipPlane);
    s.Add(camera.farClipPlane);
    s.Add(camera.cullingMask);
    s.Add(camera.backgroundColor);
    s.Add(camera.clearColor);
    s.Add(camera.depth);
    // A target by version too: one that someone else drew into since is
    // drawn again. The framebuffer is the composer's own.
    s.AddTexture(camera.targetTexture);
    const PostProcess* post = camera.postProcessEnabled ? camera.postProcess.get() : nullptr;
    s.AddIdentity(post);
    if (post) {
        s.Add(post->threshold);
        s.Add(post->softKnee);
        s.Add(post->intensity);
        s.Add(post->radius);
        s.Add(post->downsample);
    }
}

// What each kind of renderer draws from, beyond what all of them share.
void AddOwnInputs(RenderSignature& s, const Renderer& renderer)
{
    if (typeid(renderer) == typeid(MeshRenderer)) {
        const MeshFilter* filter = renderer.gameObject().GetComponent<MeshFilter>();
        const Mesh* mesh = filter ? filter->mesh.get() : nullptr;
        s.AddIdentity(mesh);
        if (mesh) {
            s.AddArray(std::span<const Vector3>(mesh->vertices));
            s.AddArray(std::span<const Vector2>(mesh->uv));
            s.AddArray(std::span<const int>(mesh->triangles));
        }
        return;
    }
    if (typeid(renderer) == typeid(LineRenderer)) {
        const auto& line = static_cast<const LineRenderer&>(renderer);
        // By revision, not point by point: a glow picture holds hundreds of
        // finished strokes, hashed every frame.
        s.Add(line.PositionsRevision());
        s.Add(line.ColorRevision());
        s.Add(line.startWidth);
        s.Add(line.endWidth);
        s.Add(line.useWorldSpace);
        return;
    }
    if (typeid(renderer) == typeid(ParticleRenderer)) {
        // Live particles age every frame, so they change the picture while
        // there are any; what each one shows is added all the same.
        const ParticleSystem* system = renderer.gameObject().GetComponent<ParticleSystem>();
        s.AddIdentity(system);
        if (!system)
            return;
        s.Add(system->ParticleCount());
        for (const Particle& p : system->particles()) {
            s.Add(system->WorldPosition(p));
            s.Add(system->CurrentSize(p));
            s.Add(system->CurrentColor(p));
        }
        return;
    }
    // A renderer of some other kind reads inputs nobody listed here.
    static std::atomic<bool> reported {false};
    if (!reported.exchange(true))
        Debug::Log(std::string(renderer.TypeName()) + " on '" + renderer.gameObject().name
            + "': the frame composer does not know what it draws from, so the world is drawn again every frame");
    AddNeverTheSame(s);
}

void AddRendererInputs(RenderSignature& s, const Drawable& d)
{
    const Renderer& r = *d.renderer;
    s.AddIdentity(&r);
    s.Add(r.gameObject().layer);
    s.Add(r.sortingOrder);
    s.Add(d.bounds.center);
    s.Add(d.bounds.size);
    s.Add(r.transform().position());
    s.Add(r.transform().lossyScale());
    s.AddMaterial(r.material.get());
    AddOwnInputs(s, r);
}
}

void RenderCameras(Texture& framebuffer, std::optional<Color32> background)
{
    Engine* engine = Engine::CurrentOrNull();
    if (!engine)
        return;
    World world = Collect(engine->SceneRoot());
    if (PaintsBackground(world, background))
        ClearTexture(framebuffer, *background);

    float time = static_cast<float>(engine->time().time);
    for (const Camera* camera : world.cameras) {
        Texture& target = camera->targetTexture ? static_cast<Texture&>(*camera->targetTexture) : framebuffer;
        if (target.Width() == 0 || target.Height() == 0)
            continue;
        if (camera->clearColor)
            ClearTexture(target, Color32(camera->backgroundColor));
        RenderContext context {target, *camera, time};
        for (const Drawable& d : world.drawables) {
            if (Sees(*camera, d))
                d.renderer->Render(context);
        }
        if (camera->postProcess && camera->postProcessEnabled)
            camera->postProcess->Apply(target);
        target.Apply();
    }
}

void AddWorldInputs(RenderSignature& signature, const Texture& framebuffer, std::optional<Color32> background)
{
    Engine* engine = Engine::CurrentOrNull();
    if (!engine)
        return;
    World world = Collect(engine->SceneRoot());
    signature.Add(framebuffer.Width());
    signature.Add(framebuffer.Height());
    signature.Add(PaintsBackground(world, background));
    if (background)
        signature.Add(*background);
    // A camera that does not clear its own target draws over what it drew
    // the frame before (the framebuffer is always cleared first).
    std::vector<const Texture*> cleared;
    for (const Camera* camera : world.cameras) {
        AddCameraInputs(signature, *camera);
        const Texture* target = camera->targetTexture;
        bool drawsOverItself = target && !camera->clearColor && std::find(cleared.begin(), cleared.end(), target) == cleared.end();
        if (target && camera->clearColor)
            cleared.push_back(target);
        for (const Drawable& d : world.drawables) {
            if (!Sees(*camera, d))
                continue;
            AddRendererInputs(signature, d);
            if (drawsOverItself)
                AddNeverTheSame(signature);
        }
    }
}
