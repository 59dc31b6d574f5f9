#pragma once

#include "platform/core/Math.h"

// The zoom and pan of the colouring screen: which part of the canvas the
// display quad shows. A texture coordinate of the quad (0..1 over the
// drawing area) shows the canvas at
//     canvas = Offset() + quad / Zoom()
// both in 0..1 of the canvas. The zoom stays within 1..kMaxZoom and the
// offset within 0..1 - 1 / zoom, so the view never leaves the picture. Only
// the display pass and the pointer mapping see the view: painting, the
// stored layers and brush sizes stay in canvas pixels whatever the zoom.
class CanvasView {
public:
    static constexpr float kMaxZoom = 4;
    // The display material's property that carries the view to the display
    // shader: (offset x, offset y, 1 / zoom, 1 / zoom).
    static constexpr const char* kMaterialProperty = "_ViewRect";

    float Zoom() const { return m_zoom; }
    Vector2 Offset() const { return m_offset; }

    Vector2 ToCanvas(Vector2 quad) const { return m_offset + quad / m_zoom; }
    Vector2 ToQuad(Vector2 canvas) const { return (canvas - m_offset) * m_zoom; }

    // Multiplies the zoom by `factor` about `anchor`, a quad coordinate: the
    // part of the picture under the anchor stays under it, as far as the
    // picture's edges allow.
    void ZoomAbout(Vector2 anchor, float factor);
    // Moves the picture by `delta` in quad coordinates, as a finger or the
    // mouse drags it, as far as its edges allow.
    void Pan(Vector2 delta);
    void Reset() { *this = {}; }
    Vector4 MaterialValue() const { return {m_offset.x, m_offset.y, 1 / m_zoom, 1 / m_zoom}; }

private:
    void ClampOffset();

    float m_zoom = 1;
    Vector2 m_offset {};
};
