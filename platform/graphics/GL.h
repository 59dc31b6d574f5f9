#pragma once

#include "platform/core/Math.h"
#include "platform/graphics/Shader.h"

class Material;

// Immediate drawing into RenderTexture::active with the pass that
// Material::SetPass made active. Vertices are collected between Begin and
// End and drawn at End.
//
// Lines follow a half-open rule on their major axis, in target pixels:
//   - a horizontal line from (x1, y) to (x2, y) covers, in row floor(y), the
//     columns floor(min(x1, x2)) up to but not including floor(max(x1, x2)),
//     handed to the pass as one span; a zero-length line covers nothing;
//   - any other line steps along its major axis over the same half-open range,
//     taking the minor coordinate at each pixel's centre, one span per pixel.
// Pixels outside the target are clipped. Lines take the colour current at
// their first vertex and carry no texture coordinate (uv0 = uvStep = 0).
// Drawing with no active target or no active pass logs once and draws nothing.
namespace GL {
constexpr int LINES = 1;

void PushMatrix();
void PopMatrix();
// Drawing coordinates: x from left..right maps to the target's columns
// 0..width, y from bottom..top to rows 0..height. Before any matrix is loaded
// drawing coordinates are target pixels.
void LoadPixelMatrix(float left, float right, float bottom, float top);

void Begin(int mode);
void Color(::Color c);
void Vertex3(float x, float y, float z);
void End();

// Between BeginDeferred and FlushDeferred, lines are recorded at End and
// all drawn at the flush, large batches on several threads by row bands. The
// result is the same as drawing them at once provided the pass only touches
// its own span's row and the material is not changed before the flush.
void BeginDeferred();
void FlushDeferred();

// Used by Material::SetPass; the material must outlive the lines drawn with it
// (a destroyed one is noticed, logged and not drawn with).
void SetActivePass(const Material& material, SpanFunction pass);
void ClearActivePass();
}
