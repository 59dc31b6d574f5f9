/*
 * Derives a mesh's normals and bounds from its vertex and index arrays, and checks its indices.
 * The arrays are public and neither result updates itself, so code that changes vertices must call
 * both recalculations again. IsValidTriangle is the gate to pass before an index is used to read a
 * vertex.
 */
#include "platform/graphics/Mesh.h"

#include "platform/core/Log.h"

#include <atomic>
#include <string>

namespace {
Vector3 Cross(Vector3 a, Vector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// One flag for all meshes: exchange returns the old value, so only the first bad triangle met in
// the process is logged.
std::atomic<bool> g_reportedBadIndex { false };
}

void Mesh::Clear()
{
    vertices.clear();
    uv.clear();
    triangles.clear();
    normals.clear();
    tangents.clear();
    bounds = {};
}

bool Mesh::IsValidTriangle(size_t t) const
{
    auto count = static_cast<int64_t>(vertices.size());
    for (size_t k = 0; k < 3; ++k) {
        size_t at = t * 3 + k;
        if (at >= triangles.size() || triangles[at] < 0 || triangles[at] >= count) {
            if (!g_reportedBadIndex.exchange(true))
                Debug::Log("Mesh '" + name + "': triangle " + std::to_string(t)
                    + " points past its vertices; such triangles are skipped");
            return false;
        }
    }
    return true;
}

void Mesh::RecalculateNormals()
{
    // Old normals are dropped first, because the loop below only adds.
    normals.assign(vertices.size(), Vector3 {});
    for (size_t t = 0; t < TriangleCount(); ++t) {
        if (!IsValidTriangle(t))
            continue;
        auto a = static_cast<size_t>(triangles[t * 3]);
        auto b = static_cast<size_t>(triangles[t * 3 + 1]);
        auto c = static_cast<size_t>(triangles[t * 3 + 2]);
        // The cross product's length is twice the area, which is the weight wanted.
        Vector3 n = Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] = normals[a] + n;
        normals[b] = normals[b] + n;
        normals[c] = normals[c] + n;
    }
    for (Vector3& n : normals)
        n = n.Normalized();
}

void Mesh::RecalculateBounds()
{
    if (vertices.empty()) {
        bounds = {};
        return;
    }
    // Starting at a vertex instead of zero keeps the origin out of the box: x values 5 and 7 give
    // centre 6 and size 2.
    Vector3 lo = vertices[0], hi = vertices[0];
    for (const Vector3& v : vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    bounds = Bounds::FromMinMax(lo, hi);
}
