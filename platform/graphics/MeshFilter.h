#pragma once

#include "platform/core/Component.h"
#include "platform/graphics/Mesh.h"

#include <memory>

// Holds the mesh that a MeshRenderer on the same object draws (and that a
// MeshCollider uses when it has none of its own). Copies share the mesh.
class MeshFilter : public ComponentOf<MeshFilter> {
public:
    const char* TypeName() const override { return "MeshFilter"; }

    std::shared_ptr<Mesh> mesh;
};
