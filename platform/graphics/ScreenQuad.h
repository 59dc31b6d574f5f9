#pragma once

class Camera;
class Mesh;

// Makes `mesh` the quad that covers the whole screen as `camera` sees it,
// just in front of the camera's own plane whatever its distance, so that
// pointer rays hit it everywhere: corners bottom-left, top-left, top-right,
// bottom-right, uv 0..1 over the screen.
void MakeScreenQuad(Mesh& mesh, const Camera& camera);
