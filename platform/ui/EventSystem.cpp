/*
 * Finds the graphics under the pointer and turns its state into press, drag, release and click
 * calls. A press looks up the objects that will get the later events and stores them; held and
 * release frames work from those stored objects instead of searching under the pointer again,
 * except that a click needs a second hit test. Each stored object carries its liveness, so one
 * destroyed during the press reads as null.
 */
#include "platform/ui/EventSystem.h"

#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiWalk.h"

#include <algorithm>

namespace {
EventSystem* g_current = nullptr;
}

EventSystem* EventSystem::Current() { return g_current; }

void EventSystem::Awake() { g_current = this; }

void EventSystem::OnDestroy()
{
    // A later Awake may have replaced this one, and destroying the older must not clear the newer.
    if (g_current == this)
        g_current = nullptr;
}

void EventSystem::Tracked::Set(GameObject* o)
{
    object = o;
    life = o ? o->Life() : Liveness {};
}

GameObject* EventSystem::currentSelectedGameObject() const { return m_selected.Get(); }

void EventSystem::SetSelectedGameObject(GameObject* object) { m_selected.Set(object); }

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 p) const
{
    std::vector<RaycastResult> hits;
    IntRect screen {0, 0, Screen::width(), Screen::height()};
    for (Canvas* canvas : ActiveCanvases()) {
        // The fit has to come before the walk, because the hit tests read rectangles that depend
        // on it.
        canvas->FitToScreen(Screen::width(), Screen::height());
        WalkCanvas(*canvas, screen, [&](const Graphic& g, const UiWalkState& state) {
            if (!g.raycastTarget || !state.blocksRaycasts)
                return;
            // The clip includes its low edges and excludes its high ones: with x0 = 0 and x1 =
            // 100, x = 100 is outside.
            if (p.x < static_cast<float>(state.clip.x0) || p.y < static_cast<float>(state.clip.y0)
                || p.x >= static_cast<float>(state.clip.x1) || p.y >= static_cast<float>(state.clip.y1))
                return;
            if (g.rectTransform().ContainsScreenPoint(p))
                hits.push_back({&g.gameObject(), &g});
        });
    }
    std::reverse(hits.begin(), hits.end());
    return hits;
}

// Climbs from `start` through its parents and returns the first active handler in component order.
// A disabled handler does not stop the climb, so an ancestor may answer instead. `owner` gets the
// object that holds the handler, or null when there is none.
template <class Handler>
Handler* EventSystem::FindHandler(GameObject* start, GameObject** owner)
{
    for (GameObject* o = start; o; o = o->parent()) {
        for (auto& c : o->Components()) {
            auto* h = dynamic_cast<Handler*>(c.get());
            if (h && c->isActiveAndEnabled()) {
                if (owner)
                    *owner = o;
                return h;
            }
        }
    }
    if (owner)
        *owner = nullptr;
    return nullptr;
}

void EventSystem::Process()
{
    InputState& in = Engine::Current().input();
    Vector2 pos = in.PointerPosition();
    m_data.delta = pos - m_data.position;
    m_data.position = pos;

    if (in.PointerWentDown()) {
        auto hits = RaycastAll(pos);
        GameObject* top = hits.empty() ? nullptr : hits.front().gameObject;
        // Fresh data keeps the delta computed above and the last press's drag state out of this
        // press.
        m_data = PointerEventData {};
        m_data.position = pos;
        m_data.pressPosition = pos;

        GameObject* selectable = nullptr;
        FindHandler<Selectable>(top, &selectable);
        // Pressing something without a Selectable above it gives null here, which clears the
        // selection.
        if (selectable != currentSelectedGameObject())
            SetSelectedGameObject(selectable);

        GameObject* downOwner = nullptr;
        auto* down = FindHandler<IPointerDownHandler>(top, &downOwner);
        GameObject* clickOwner = nullptr;
        FindHandler<IPointerClickHandler>(top, &clickOwner);
        GameObject* dragOwner = nullptr;
        FindHandler<IDragHandler>(top, &dragOwner);
        m_pressDown.Set(downOwner);
        m_pressClick.Set(clickOwner);
        m_drag.Set(dragOwner);
        m_eligibleForClick = clickOwner != nullptr;
        m_data.pointerPress = clickOwner ? clickOwner : downOwner;
        if (down)
            down->OnPointerDown(m_data);
        return;
    }

    if (in.PointerHeld()) {
        GameObject* dragObject = m_drag.Get();
        if (!dragObject)
            return;
        // With a threshold of 10, a press at (100, 100) becomes a drag at (106, 108), exactly 10
        // pixels away. From then on the release no longer counts as a click.
        if (!m_data.dragging && Vector2::Distance(pos, m_data.pressPosition) >= dragThreshold) {
            m_data.dragging = true;
            m_eligibleForClick = false;
            if (auto* begin = FindHandler<IBeginDragHandler>(dragObject))
                begin->OnBeginDrag(m_data);
        }
        // This can run in the same frame as OnBeginDrag. The delta is this frame's movement, not
        // the distance since the press.
        if (m_data.dragging && (m_data.delta.x != 0 || m_data.delta.y != 0)) {
            if (auto* drag = FindHandler<IDragHandler>(dragObject))
                drag->OnDrag(m_data);
        }
        return;
    }

    if (in.PointerWentUp()) {
        if (GameObject* downObject = m_pressDown.Get()) {
            if (auto* up = FindHandler<IPointerUpHandler>(downObject))
                up->OnPointerUp(m_data);
        }
        // Read after OnPointerUp, so an object destroyed by that handler gets no click.
        GameObject* clickObject = m_pressClick.Get();
        if (m_eligibleForClick && clickObject) {
            auto hits = RaycastAll(pos);
            GameObject* top = hits.empty() ? nullptr : hits.front().gameObject;
            GameObject* releaseOwner = nullptr;
            auto* click = FindHandler<IPointerClickHandler>(top, &releaseOwner);
            // The release may hit a different child graphic, as long as the climb ends at the same
            // click owner.
            if (click && releaseOwner == clickObject)
                click->OnPointerClick(m_data);
        }
        if (m_data.dragging) {
            if (GameObject* dragObject = m_drag.Get()) {
                if (auto* end = FindHandler<IEndDragHandler>(dragObject))
                    end->OnEndDrag(m_data);
            }
        }
        m_pressDown.Set(nullptr);
        m_pressClick.Set(nullptr);
        m_drag.Set(nullptr);
        m_eligibleForClick = false;
        m_data.dragging = false;
    }
}
