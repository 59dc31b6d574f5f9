#pragma once

#include "platform/core/Component.h"
#include "platform/graphics/Mesh.h"
#include "platform/graphics/Physics.h"

#include <memory>

// Lets rays hit the triangles of a mesh, placed like the object draws it
// (object position plus lossy scale times each vertex). Both faces of a
// triangle are hit.
class MeshCollider : public ComponentOf<MeshCollider> {
public:
    const char* TypeName() const override { return "MeshCollider"; }

    // Null: the mesh of the MeshFilter on the same object.
    std::shared_ptr<Mesh> sharedMesh;

    // The nearest hit of this collider alone; `ray.direction` must be of unit
    // length so that distances are in world units. textureCoord is zero when
    // the mesh has no uv for every vertex.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance);

private:
    const Mesh* UsedMesh() const;
};
