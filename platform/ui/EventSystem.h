#pragma once

#include "platform/core/Component.h"
#include "platform/core/Liveness.h"
#include "platform/ui/PointerEvents.h"

#include <vector>

class Graphic;

struct RaycastResult {
    GameObject* gameObject = nullptr;
    const Graphic* graphic = nullptr;
};

// Routes the primary pointer to the interface: presses, taps (press and
// release on the same control), drags, and which control is selected (the
// last one pressed; pressing anything else clears it).
class EventSystem : public ComponentOf<EventSystem> {
public:
    const char* TypeName() const override { return "EventSystem"; }
    static EventSystem* Current();

    // Movement before a press turns into a drag, in screen pixels.
    float dragThreshold = 10;

    GameObject* currentSelectedGameObject() const;
    void SetSelectedGameObject(GameObject* object);

    // Every graphic under the point that takes pointer hits, top-most first.
    std::vector<RaycastResult> RaycastAll(Vector2 screenPoint) const;
    bool IsPointerOverAnything(Vector2 screenPoint) const { return !RaycastAll(screenPoint).empty(); }

    // Reads this frame's pointer state and sends the events. The platform
    // calls it once per frame, before Update.
    void Process();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    struct Tracked {
        GameObject* object = nullptr;
        Liveness life;
        GameObject* Get() const { return life.IsAlive() ? object : nullptr; }
        void Set(GameObject* o);
    };
    template <class Handler>
    static Handler* FindHandler(GameObject* start, GameObject** owner = nullptr);

    Tracked m_selected;
    Tracked m_pressDown;   // object whose down handler got the press
    Tracked m_pressClick;  // object whose click handler may get the tap
    Tracked m_drag;        // object whose drag handlers may get a drag
    PointerEventData m_data;
    bool m_eligibleForClick = false;
};
