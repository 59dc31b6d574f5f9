#include "canvas/CanvasView.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kSnap = 1e-4f;
}

void CanvasView::ZoomAbout(Vector2 anchor, float factor)
{
    if (!(factor > 0) || !std::isfinite(factor) || !std::isfinite(anchor.x) || !std::isfinite(anchor.y))
        return;
    const Vector2 under = ToCanvas(anchor);
    m_zoom = std::clamp(m_zoom * factor, 1.0f, kMaxZoom);
    // Zooming back out by the factors that zoomed in rarely lands on 1
    // exactly in floats; a hair above it is the whole picture.
    if (m_zoom < 1 + kSnap)
        m_zoom = 1;
    m_offset = under - anchor / m_zoom;
    ClampOffset();
}

void CanvasView::Pan(Vector2 delta)
{
    if (!std::isfinite(delta.x) || !std::isfinite(delta.y))
        return;
    m_offset = m_offset - delta / m_zoom;
    ClampOffset();
}

void CanvasView::ClampOffset()
{
    const float reach = 1 - 1 / m_zoom;
    m_offset = {std::clamp(m_offset.x, 0.0f, reach), std::clamp(m_offset.y, 0.0f, reach)};
}
