/*
 * Finds the nearest mesh collider along a ray by trying those under the scene root in turn, each
 * within the distance of the best hit so far.
 */
#include "platform/graphics/Physics.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/graphics/MeshCollider.h"

#include <atomic>
#include <cmath>

namespace {
std::atomic<bool> g_reportedBadRay { false };

bool IsFinite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}

namespace Physics {

bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask)
{
    float length = ray.direction.Magnitude();
    if (!IsFinite(ray.origin) || !IsFinite(ray.direction) || !(length > 0) || std::isnan(maxDistance)) {
        if (!g_reportedBadRay.exchange(true))
            Debug::Log("Physics: a ray with a zero or broken direction, origin or length hits nothing");
        return false;
    }
    Engine* engine = Engine::CurrentOrNull();
    if (!engine || maxDistance < 0)
        return false;
    // Unit length keeps distances in world units: a direction of (0, 0, 2) becomes (0, 0, 1).
    Ray unit {ray.origin, ray.direction / length};
    bool found = false;
    RaycastHit nearest;
    float limit = maxDistance;
    for (MeshCollider* collider : engine->SceneRoot().GetComponentsInChildren<MeshCollider>()) {
        if (!collider->enabled() || !IsLayerInMask(collider->gameObject().layer, layerMask))
            continue;
        // Distances are not compared here; the shrinking limit does it. With colliders at 8, 3 and
        // 5, the limit drops to 8, then 3, which rules out 5.
        if (collider->Raycast(unit, nearest, limit)) {
            limit = nearest.distance;
            found = true;
        }
    }
    if (found)
        hit = nearest;
    return found;
}

}
