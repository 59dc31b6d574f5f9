#include "canvas/Painter.h"

#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/ui/EventSystem.h"

#include <cmath>

namespace {
// How the view answers the pointers.
struct ViewStyle {
    // Zoom factor of one wheel notch; five notches come to about 3x.
    float WheelFactor = 1.25f;
    // A second finger this soon after the first, seconds, with the first
    // moved less than PinchGraceInches, makes the pair a pinch from the
    // start: the first finger's press is taken back. A later second finger
    // ends the stroke and keeps what it painted.
    double PinchGraceSeconds = 0.15;
    float PinchGraceInches = 0.15f;
    // Fingers closer than this, screen pixels, give no spread to zoom by.
    float MinSpread = 4;
};
constexpr ViewStyle kStyle;
}

void Painter::ResetView()
{
    m_view.Reset();
    m_pinching = false;
    m_panning = false;
    ApplyView();
}

void Painter::ApplyView()
{
    if (auto* renderer = gameObject().GetComponent<MeshRenderer>(); renderer && renderer->material)
        renderer->material->SetVector(CanvasView::kMaterialProperty, m_view.MaterialValue());
}

Rect Painter::QuadScreenRect() const
{
    const auto* renderer = gameObject().GetComponent<MeshRenderer>();
    if (!renderer || !Maincam)
        return {};
    Bounds bounds = renderer->bounds();
    Vector3 lo = Maincam->WorldToScreenPoint(bounds.min());
    Vector3 hi = Maincam->WorldToScreenPoint(bounds.max());
    return {std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::fabs(hi.x - lo.x), std::fabs(hi.y - lo.y)};
}

std::optional<Vector2> Painter::QuadCoordinate(Vector2 screen) const
{
    Rect quad = QuadScreenRect();
    if (!(quad.width > 0) || !(quad.height > 0))
        return std::nullopt;
    return Vector2 {(screen.x - quad.x) / quad.width, (screen.y - quad.y) / quad.height};
}

bool Painter::IsOverUi(Vector2 screen) const
{
    EventSystem* events = EventSystem::Current();
    return events && events->IsPointerOverAnything(screen);
}

// The gestures, before the strokes of the same frame:
//   pinch   both fingers down, the first not pressed on the interface: from
//           then on, until either lifts, the spread zooms about the middle
//           and the middle pans. A stroke in progress ends there (taken
//           back when the second finger followed the first at once) and the
//           fingers paint nothing more until they lift.
//   wheel   over the picture, away from the interface: zooms about the
//           mouse; a stroke held meanwhile goes on from the mouse's new
//           place on the picture, without a jump.
//   pan     the pan button pressed over the picture drags it; a stroke held
//           then ends, and the main button paints nothing while it drags.
void Painter::UpdateView()
{
    const PointerState& first = Input::GetPointer(PointerId::Primary);
    const PointerState& second = Input::GetPointer(PointerId::Second);
    bool changed = false;

    if (!first.held || !second.held) {
        m_pinching = false;
    } else if (!m_pinching) {
        if (first.wentDown || second.wentDown) {
            const bool onUi = first.wentDown ? IsOverUi(first.position) : PointerOverUIObject;
            if (!onUi)
                BeginPinch(first.position, second.position);
        }
    } else {
        const Vector2 middle = (first.position + second.position) * 0.5f;
        const float spread = Vector2::Distance(first.position, second.position);
        auto before = QuadCoordinate(m_pinchMiddle);
        auto after = QuadCoordinate(middle);
        if (before && after) {
            if (spread >= kStyle.MinSpread && m_pinchSpread >= kStyle.MinSpread)
                m_view.ZoomAbout(*before, spread / m_pinchSpread);
            m_view.Pan(*after - *before);
            changed = true;
        }
        m_pinchMiddle = middle;
        m_pinchSpread = spread;
    }

    if (const float notches = Input::mouseWheelNotches(); notches != 0) {
        const Vector2 at = Input::mouseWheelPosition();
        auto anchor = QuadCoordinate(at);
        if (anchor && QuadScreenRect().Contains(at) && !IsOverUi(at)) {
            m_view.ZoomAbout(*anchor, std::pow(kStyle.WheelFactor, notches));
            changed = true;
            if (first.held && !first.wentDown && !m_pressEnded && !PointerOverUIObject) {
                if (auto sample = PointerToCanvas(first.position))
                    pixelUV = *sample;
            }
        }
    }

    const PointerState& pan = Input::GetPointer(PointerId::Pan);
    if (pan.wentDown) {
        m_panning = QuadScreenRect().Contains(pan.position) && !IsOverUi(pan.position);
        if (m_panning && first.held && !PointerOverUIObject) {
            EndHeldPress();
            m_pressEnded = true;
        }
    } else if (!pan.held) {
        m_panning = false;
    } else if (m_panning && (pan.delta.x != 0 || pan.delta.y != 0)) {
        Rect quad = QuadScreenRect();
        if (quad.width > 0 && quad.height > 0) {
            m_view.Pan({pan.delta.x / quad.width, pan.delta.y / quad.height});
            changed = true;
        }
    }

    if (changed)
        ApplyView();
}

void Painter::BeginPinch(Vector2 first, Vector2 second)
{
    m_pinching = true;
    m_pinchMiddle = (first + second) * 0.5f;
    m_pinchSpread = Vector2::Distance(first, second);
    const PointerState& primary = Input::GetPointer(PointerId::Primary);
    if (primary.wentDown)
        return; // MouseDraw sees the pinch and makes no press of it
    const bool together = Time::time() - m_pressTime <= kStyle.PinchGraceSeconds
        && Vector2::Distance(primary.position, m_pressScreen) <= kStyle.PinchGraceInches * Screen::dpi();
    if (together)
        CancelHeldPress();
    else
        EndHeldPress();
    m_pressEnded = true;
}

void Painter::CancelHeldPress()
{
    if (m_pressOpen && m_pressColour && m_pressStar && FinalRendererTexture) {
        if (PressChangedCanvas()) {
            Graphics::Blit(*m_pressColour, *FinalRendererTexture);
            StarTexutrePixels = m_pressStar->GetPixels32();
        }
        m_pressOpen = false;
    }
    m_recordStep.reset();
    m_pressPending = false;
    m_pressEnded = true;
}
