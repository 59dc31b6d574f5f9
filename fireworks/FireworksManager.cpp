/*
 * Turns pointer drags into coloured strokes and hands each one over for launch on release. Once a
 * frame MousePaint samples the pointer; a press makes BeginStroke clone a line, and while the
 * button is held DrawLine walks the pixels between two samples and passes them, through
 * PixelToWorld, to that line. CurrentLine ties the steps together: it is set on the press, fed
 * during the drag and let go on release, when the Line takes over its own flight and reaches this
 * screen through the static instance. Lines are children of this object and bursts become their
 * siblings, so clearing the children ends everything in the air.
 */
#include "fireworks/FireworksManager.h"

#include "ads/AdManager.h"
#include "fireworks/Line.h"
#include "platform/core/ColorSpace.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/BandLayer.h"
#include "platform/graphics/LineLayer.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/graphics/Mesh.h"
#include "platform/graphics/MeshCollider.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/graphics/Renderer.h"
#include "platform/graphics/ScreenQuad.h"
#include "platform/ui/EventSystem.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

FireworksManager* FireworksManager::instance = nullptr;

namespace {
// Pointer pixels beyond this are not a position on any screen; truncating
// them to int would overflow.
constexpr float kLargestPixel = 1e6f;
}

void FireworksManager::Awake()
{
    instance = this;
    myRenderer = gameObject().GetComponent<Renderer>();
    if (!myRenderer)
        Debug::Log("FireworksManager on '" + gameObject().name
            + "' has no renderer for its screen quad; strokes land on a drawing area of size zero");
    if (!Maincam)
        Debug::Log("FireworksManager has no Maincam; the screen quad is not built and no stroke can start");
}

void FireworksManager::OnDestroy()
{
    // Another manager may have put itself in instance since this one woke; its entry must survive
    // this one's end.
    if (instance == this)
        instance = nullptr;
}

void FireworksManager::Update() { MousePaint(); }

void FireworksManager::Setup()
{
    if (AdManager::instance)
        AdManager::instance->HideBanner();
    CreateQuad();
    if (Glowcam)
        Glowcam->postProcessEnabled = false;
}

void FireworksManager::CreateQuad()
{
    auto* filter = gameObject().GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) {
        Debug::Log("FireworksManager on '" + gameObject().name + "' has no mesh to make the screen quad from");
    } else if (Maincam) {
        MakeScreenQuad(*filter->mesh, *Maincam);
    }
    // The screen can open more than once, so a collider from an earlier call is kept rather than
    // doubled.
    if (!gameObject().GetComponent<MeshCollider>())
        gameObject().AddComponent<MeshCollider>();
}

bool FireworksManager::IsPointerOverUIObject() const
{
    EventSystem* events = EventSystem::Current();
    return events && events->IsPointerOverAnything(Input::mousePosition().XY());
}

bool FireworksManager::CastPointer()
{
    if (!Maincam)
        return false;
    // Only the yes or no steers the drawing; the stroke's points come from PixelToWorld, not from
    // hit.
    return Physics::Raycast(Maincam->ScreenPointToRay(Input::mousePosition()), hit, Physics::Infinity, paintLayerMask);
}

void FireworksManager::MousePaint()
{
    // Clearing the screen is not the only way a line can go (a pause clears
    // it too); never talk to one that has.
    if (CurrentLine && !m_currentLineLife.IsAlive())
        CurrentLine = nullptr;
    const Vector2 pointer = Input::mousePosition().XY();

    if (Input::GetMouseButtonDown(0)) {
        if (IsPointerOverUIObject()) {
            Debug::Log("IsPointerOverUIObject");
            // No line is begun here, so dragging on from the UI onto the quad draws nothing until
            // the next press.
            return;
        }
        if (!CastPointer()) {
            ClickOutside = true;
            return;
        }
        NewPos = pointer;
        OldPos = pointer;
        ClickOutside = false;
        BeginStroke();
    }

    // This also runs in the frame of the press, where both positions are equal and the walk is
    // that single pixel.
    if (Input::GetMouseButton(0)) {
        if (!CastPointer()) {
            ClickOutside = true;
            return;
        }
        OldPos = NewPos;
        NewPos = pointer;
        if (ClickOutside) {
            // Back on the quad: the path restarts here, nothing across the gap.
            OldPos = pointer;
            ClickOutside = false;
        }
        if (CurrentLine)
            DrawLine(static_cast<int>(OldPos.x), static_cast<int>(OldPos.y), static_cast<int>(NewPos.x),
                static_cast<int>(NewPos.y));
        OldPos = NewPos;
    }

    // No ray is cast for the release, so a stroke let go off the quad is still launched. The
    // flight consumes the line's points, so smoothing has to come before it.
    if (Input::GetMouseButtonUp(0) && CurrentLine) {
        CurrentLine->Check();
        CurrentLine->BezierInterpolate();
        CurrentLine->FireWorksSetting(Speed, Color(DrawColor));
        // Without this the next held frame could add points to a line already in flight.
        CurrentLine = nullptr;
    }
}

void FireworksManager::BeginStroke()
{
    if (!LineTemplate) {
        Debug::Log("FireworksManager has no LineTemplate; the stroke is not drawn");
        return;
    }
    GameObject& copy = gameObject().engine().Instantiate(*LineTemplate, &gameObject());
    copy.name = "Fire line ";
    CurrentLine = copy.GetComponent<Line>();
    if (!CurrentLine) {
        Debug::Log("The LineTemplate of the fireworks screen has no Line; the stroke is not drawn");
        // Otherwise a copy that can never be drawn on would stay among the children until the
        // screen is cleared.
        gameObject().engine().Destroy(copy);
        return;
    }
    m_currentLineLife = CurrentLine->Life();
    // A random hue at full saturation and brightness. The colour is kept in DrawColor because the
    // release passes it on to tint the bursts.
    DrawColor = Color32(HsbToRgb(Random::Global().Range(0.0f, 360.0f), 1, 1, 1));
    // The Line finds its renderer only when it starts, next frame.
    if (auto* renderer = copy.GetComponent<LineRenderer>()) {
        renderer->SetStartColor(Color(DrawColor));
        renderer->SetEndColor(Color(DrawColor));
        renderer->startWidth = Size;
        renderer->endWidth = Size;
    }
}

// An integer line walk in which err decides whether x or y moves next. From (0, 0) to (3, 1), err
// starts at 2 and the walk visits (0, 0), (1, 0), (2, 0), (3, 0), (3, 1); with Offset 1 it offers
// the second and fourth, (1, 0) and (3, 0). A segment of Offset pixels or fewer offers none.
void FireworksManager::DrawLine(int startX, int startY, int endX, int endY)
{
    if (!CurrentLine)
        return;
    // 64-bit, so that twice the error cannot overflow for far-apart ends.
    const int64_t dx = std::llabs(static_cast<int64_t>(endX) - startX);
    const int64_t dy = std::llabs(static_cast<int64_t>(endY) - startY);
    const int sx = endX > startX ? 1 : -1;
    const int sy = endY > startY ? 1 : -1;
    int64_t err = dx - dy;
    int counter = 0;
    int x = startX, y = startY;
    // Every step moves one pixel closer, so the walk has dx + dy steps.
    for (int64_t step = 0; step <= dx + dy; ++step) {
        if (++counter > Offset) {
            CurrentLine->UpdateLine(PixelToWorld(x, y), true, Scale);
            counter = 0;
        }
        if (x == endX && y == endY)
            return;
        const int64_t e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        } else if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

void FireworksManager::DrawLine(Vector2 start, Vector2 end)
{
    for (float v : {start.x, start.y, end.x, end.y}) {
        // Written as a negated comparison so that NaN, which fails every comparison, is refused as
        // well as infinities and huge values.
        if (!(std::fabs(v) < kLargestPixel)) {
            Debug::Log("FireworksManager::DrawLine: " + std::to_string(v) + " is not a pixel position; the segment is dropped");
            return;
        }
    }
    DrawLine(static_cast<int>(start.x), static_cast<int>(start.y), static_cast<int>(end.x), static_cast<int>(end.y));
}

Vector3 FireworksManager::PixelToWorld(int x, int y) const
{
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    if (!myRenderer || w <= 0 || h <= 0)
        return {};
    const Vector3 size = myRenderer->bounds().size;
    // The screen's middle maps to 0 and its edges to half the quad's size: on a screen 1000 wide
    // with a quad 20 wide, pixel 750 gives 20 * (0.75 - 0.5) = 5.
    return {size.x * (static_cast<float>(x) / w - 0.5f), size.y * (static_cast<float>(y) / h - 0.5f), 0};
}

void FireworksManager::OnApplicationPause(bool paused)
{
    if (paused)
        ClearScreen();
}

void FireworksManager::OnDisable()
{
    ClearScreen();
    // Quitting on this screen hides it too; that is no moment for an ad.
    if (!m_quitting && AdManager::instance)
        AdManager::instance->ShowInterstitial();
}

void FireworksManager::OnApplicationQuit() { m_quitting = true; }

void FireworksManager::ClearScreen()
{
    // Dropped before the lines are destroyed, so a release that follows cannot launch a removed
    // stroke.
    CurrentLine = nullptr;
    Engine& engine = gameObject().engine();
    // Destroy only marks, so the child list stays as it is while walked.
    gameObject().ForEachChild([&engine](GameObject& child) { engine.Destroy(child); });
}

// Each raw pointer field held per instance passes through the map, the templates in Fire included;
// a new field of that kind belongs here too.
void FireworksManager::RemapReferences(const CloneMap& map)
{
    map.Remap(Maincam);
    map.Remap(Glowcam);
    map.Remap(LineTemplate);
    map.Remap(Mecha);
    map.Remap(Fire);
    map.Remap(CurrentLine);
    map.Remap(myRenderer);
    map.Remap(FuseLayer);
    map.Remap(FlightLayer);
}
