#pragma once

#include "platform/graphics/Renderer.h"
#include "platform/graphics/Shader.h"

class Mesh;

// Draws the mesh of the MeshFilter on the same object with pass 0 of its
// material. Triangles (either winding) are filled by pixel centre with the
// top-left rule, so triangles sharing an edge cover each pixel once; each
// covered run of a row is one span call with the texture coordinate
// interpolated affinely (uv0 at the first pixel's centre, uvStep per pixel).
class MeshRenderer : public ComponentOf<MeshRenderer, Renderer> {
public:
    const char* TypeName() const override { return "MeshRenderer"; }

    // From the vertices as placed in the world, so it never depends on the
    // mesh's bounds having been recalculated.
    Bounds bounds() const override;
    void Render(RenderContext& context) const override;

private:
    const Mesh* DrawnMesh() const;
};

// Lets the rows of meshes drawn with `pass` be shaded on the shared worker
// pool, several at once, when there are enough pixels to pay for it. Only
// for a pass that may be called for different rows of one draw at the same
// time: each row is shaded by one thread, once.
void ShadeRowsInParallel(SpanFunction pass);
