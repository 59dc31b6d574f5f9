/*
 * Tests a world-space ray against a mesh, triangle by triangle, and keeps the closest hit. Raycast
 * gets the mesh from UsedMesh, places the corners of each valid triangle in the world and passes
 * them to Intersect, whose weights then blend the texture coordinates. The mesh's bounds are not
 * consulted, so stale bounds cannot hide a hit.
 */
#include "platform/graphics/MeshCollider.h"

#include "platform/core/GameObject.h"
#include "platform/graphics/MeshFilter.h"

#include <cmath>

namespace {
Vector3 Cross(Vector3 a, Vector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Barycentric slack, so that a ray through a shared edge or a corner (as
// computed from the same screen point the vertex came from) still hits.
constexpr float kEdgeTolerance = 1e-5f;

// u and v are the weights of corners b and c; corner a has the remaining 1 - u - v.
struct TriangleHit {
    float distance;
    float u;
    float v;
};

// Möller–Trumbore: solves origin + t * direction = a + u * (b - a) + v * (c - a).
bool Intersect(const Ray& ray, Vector3 a, Vector3 b, Vector3 c, TriangleHit& out)
{
    Vector3 e1 = b - a, e2 = c - a;
    Vector3 p = Cross(ray.direction, e2);
    float det = Vector3::Dot(e1, p);
    float scale = e1.Magnitude() * e2.Magnitude();
    // The limit grows with the edge lengths, so a tiny triangle is not rejected for its size
    // alone. A zero-length edge makes both sides 0 and fails the test, as does NaN, so the
    // division below never sees a zero det.
    if (!(std::fabs(det) > 1e-7f * scale))
        return false; // parallel to the triangle, or a degenerate triangle
    float inv = 1 / det;
    Vector3 s = ray.origin - a;
    float u = Vector3::Dot(s, p) * inv;
    if (u < -kEdgeTolerance || u > 1 + kEdgeTolerance)
        return false;
    Vector3 q = Cross(s, e1);
    float v = Vector3::Dot(ray.direction, q) * inv;
    if (v < -kEdgeTolerance || u + v > 1 + kEdgeTolerance)
        return false;
    float t = Vector3::Dot(e2, q) * inv;
    if (!(t >= 0))
        return false;
    // Takes the edge slack back out, so that the weights never reach outside the triangle's own
    // texture coordinates.
    u = Mathf::Clamp01(u);
    v = Mathf::Clamp01(v);
    if (u + v > 1) {
        float sum = u + v;
        u /= sum;
        v /= sum;
    }
    out = {t, u, v};
    return true;
}
}

const Mesh* MeshCollider::UsedMesh() const
{
    if (sharedMesh)
        return sharedMesh.get();
    const MeshFilter* filter = gameObject().GetComponent<MeshFilter>();
    return filter ? filter->mesh.get() : nullptr;
}

bool MeshCollider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance)
{
    // The owner is checked first because UsedMesh may go through gameObject().
    const Mesh* mesh = HasOwner() ? UsedMesh() : nullptr;
    if (!mesh)
        return false;
    Vector3 position = transform().position();
    Vector3 scale = transform().lossyScale();
    auto world = [&](int index) { return position + Vector3::Scale(scale, mesh->vertices[static_cast<size_t>(index)]); };
    bool hasUv = mesh->uv.size() == mesh->vertices.size();
    bool found = false;
    float nearest = maxDistance;
    for (size_t t = 0; t < mesh->TriangleCount(); ++t) {
        if (!mesh->IsValidTriangle(t))
            continue;
        int ia = mesh->triangles[t * 3], ib = mesh->triangles[t * 3 + 1], ic = mesh->triangles[t * 3 + 2];
        TriangleHit th {};
        // nearest starts at maxDistance and shrinks with each hit, so one comparison serves as
        // both range limit and depth test. A hit at exactly maxDistance counts, and of two equal
        // distances the later triangle wins. Without a hit, `hit` is left untouched.
        if (!Intersect(ray, world(ia), world(ib), world(ic), th) || th.distance > nearest)
            continue;
        nearest = th.distance;
        found = true;
        hit.point = ray.origin + ray.direction * th.distance;
        hit.distance = th.distance;
        hit.textureCoord = {};
        if (hasUv) {
            float w = 1 - th.u - th.v;
            Vector2 ua = mesh->uv[static_cast<size_t>(ia)], ub = mesh->uv[static_cast<size_t>(ib)],
                    uc = mesh->uv[static_cast<size_t>(ic)];
            hit.textureCoord = ua * w + ub * th.u + uc * th.v;
        }
        hit.collider = this;
        hit.gameObject = &gameObject();
    }
    return found;
}
