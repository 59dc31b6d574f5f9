#pragma once

#include "platform/core/Math.h"

#include <algorithm>
#include <string>
#include <vector>

// An axis-aligned box given by its centre and full size.
struct Bounds {
    Vector3 center {};
    Vector3 size {};

    Vector3 min() const { return center - size * 0.5f; }
    Vector3 max() const { return center + size * 0.5f; }
    static Bounds FromMinMax(Vector3 min, Vector3 max) { return {(min + max) * 0.5f, max - min}; }
    // The smallest box around both.
    static Bounds Union(const Bounds& a, const Bounds& b)
    {
        const Vector3 lo = a.min(), hi = a.max(), blo = b.min(), bhi = b.max();
        return FromMinMax({std::min(lo.x, blo.x), std::min(lo.y, blo.y), std::min(lo.z, blo.z)},
            {std::max(hi.x, bhi.x), std::max(hi.y, bhi.y), std::max(hi.z, bhi.z)});
    }
};

// Triangles over vertices in the owning object's local space. `uv`, `normals`
// and `tangents` are per vertex when present; `triangles` holds three vertex
// indices per triangle. Indices that point past the vertices are skipped (and
// logged once) wherever the mesh is used.
class Mesh {
public:
    std::vector<Vector3> vertices;
    std::vector<Vector2> uv;
    std::vector<int> triangles;
    std::vector<Vector3> normals;
    std::vector<Vector4> tangents;
    Bounds bounds;
    std::string name;

    // Empties every array and the bounds; the name stays.
    void Clear();
    // Each vertex gets the normalised sum of the normals of the triangles that
    // use it, weighted by their area.
    void RecalculateNormals();
    // The box around all vertices; zero at the origin for an empty mesh.
    void RecalculateBounds();

    // True when triangle `t` (0-based) has three indices inside `vertices`.
    bool IsValidTriangle(size_t t) const;
    size_t TriangleCount() const { return triangles.size() / 3; }
};
