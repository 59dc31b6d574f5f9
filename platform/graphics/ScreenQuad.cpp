/*
 * Rebuilds a mesh from scratch as two triangles whose corners are the screen's corners projected
 * into the world at one depth.
 */
#include "platform/graphics/ScreenQuad.h"

#include "platform/core/Screen.h"
#include "platform/core/Transform.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Mesh.h"

void MakeScreenQuad(Mesh& mesh, const Camera& camera)
{
    mesh.Clear();
    // A camera at z = -10 gets 10.01, so its z plus the depth stays 0.01.
    const float depth = 0.01f - camera.transform().position().z;
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    const Vector2 corners[4] = {{0, 0}, {0, h}, {w, h}, {w, 0}};
    for (const Vector2& c : corners)
        mesh.vertices.push_back(camera.ScreenToWorldPoint({c.x, c.y, depth}));
    mesh.uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    mesh.triangles = {0, 1, 2, 0, 2, 3};
    // Needs the vertices and triangles filled in above.
    mesh.RecalculateNormals();
    mesh.RecalculateBounds();
    mesh.tangents.assign(4, Vector4 {1, 0, 0, -1});
}
