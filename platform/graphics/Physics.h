#pragma once

#include "platform/core/Math.h"

#include <limits>

class GameObject;
class MeshCollider;

struct Ray {
    Vector3 origin;
    Vector3 direction;
};

struct RaycastHit {
    Vector3 point;
    Vector2 textureCoord; // the mesh's uv interpolated at the hit
    float distance = 0;   // from the ray's origin, in world units
    MeshCollider* collider = nullptr;
    GameObject* gameObject = nullptr;
};

namespace Physics {
// Pass as maxDistance for a ray without a length limit.
constexpr float Infinity = std::numeric_limits<float>::infinity();
constexpr int AllLayers = ~0;

// True when bit 1 << layer is set in `mask`; layers outside 0..31 are in none.
constexpr bool IsLayerInMask(int layer, int mask)
{
    return layer >= 0 && layer < 32 && ((static_cast<unsigned>(mask) >> layer) & 1u) != 0;
}

// The nearest hit, within maxDistance of the origin, over the active enabled
// mesh colliders whose object's layer is in layerMask. The direction need not
// be normalised; a zero or broken ray is logged once and hits nothing. On a
// miss `hit` is left as it was.
bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Infinity, int layerMask = AllLayers);
}
