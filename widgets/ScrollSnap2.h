#pragma once

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/tween/Tween.h"
#include "platform/ui/PointerEvents.h"

#include <vector>

class CanvasGroup;
class GameObject;
class RectTransform;
class ScrollRect;

// Turns the horizontal ScrollRect on its object into a row of equal cells
// that always comes to rest on a whole cell. The scroll view lets the finger
// drag the content freely; this component measures the drag, picks a cell on
// release and animates the content's anchored x to it.
//
// Scene set-up, on one object: this component, added BEFORE the ScrollRect
// (the event system hands an object's drags to its first drag handler, and
// this one passes each on to the scroll view), the ScrollRect, and a
// CanvasGroup. The content is anchored at the view's left edge (pivot x 0)
// and carries a GridLayoutGroup with a fixed cell size and no spacing; every
// cell is a direct child of the content carrying a LayoutElement. Cell i
// rests at anchored x = -cell width * i.
//
// States:
//   1. idle      - drags move the content with the finger
//   2. animating - isLerping; the content moves linearly, in wall-clock time
//                  (Time::WallClockSeconds, which tests and headless runs
//                  can tie to the frame clock), over lerpTimeMilliSeconds;
//                  the group takes no pointer hits and the scroll view
//                  neither coasts nor springs back
//   3. back to idle, raising onLerpComplete; in wrap mode an end element is
//      then carried round to the other end, and the content shifted by one
//      cell, so the same element stays under the view.
// MoveToIndex jumps without animating; SnapToIndex during an animation
// restarts it from where the content is.
class ScrollSnap2 : public ComponentOf<ScrollSnap2>, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    class OnLerpCompleteEvent : public Event<> {};
    class OnReleaseEvent : public Event<int> {};

    const char* TypeName() const override { return "ScrollSnap2"; }

    int startingIndex = 0;
    bool wrapAround = false;
    float lerpTimeMilliSeconds = 200;
    // Percent of a cell width: a release farther than this from the current
    // cell changes the cell, and a remainder beyond whole cells counts as one
    // more cell.
    float triggerPercent = 5;
    // Pixels per millisecond; a drag event faster than this makes the release
    // change the cell however short the drag. Kept within
    // [kMinTriggerAcceleration, kMaxTriggerAcceleration].
    float triggerAcceleration = 1;
    static constexpr float kMinTriggerAcceleration = 0;
    static constexpr float kMaxTriggerAcceleration = 10;
    // Raised when an animation ends. They exist from construction, so
    // listeners joined while the scene is built survive creation.
    OnLerpCompleteEvent onLerpComplete;
    // Raised with the chosen cell index.
    OnReleaseEvent onRelease;

    // Logical index: moved by the same steps as cellIndex, but never by
    // wrapping or by adding and removing elements.
    int actualIndex = 0;
    // The targeted cell of the content as it is now ordered.
    int cellIndex = 0;
    RectTransform* content = nullptr;
    Vector2 cellSize {};
    bool indexChangeTriggered = false;
    bool isLerping = false;
    // Wall-clock seconds since the Unix epoch.
    double lerpStartedAt = 0;
    Vector2 releasedPosition {};
    Vector2 targetPosition {};

    void SnapToNext();
    void SnapToPrev();
    void SnapToIndex(int newCellIndex);
    void MoveToIndex(int newCellIndex);
    // Re-parents the element (keeping its local placement) as the last cell.
    void PushElement(GameObject& element);
    void PopElement();
    // Re-parents the element (keeping its local placement) as the first cell.
    void UnshiftElement(GameObject& element);
    void ShiftElement();
    // actualIndex wrapped into [0, element count); actualIndex itself when
    // there are no elements.
    int CurrentIndex() const;

    // The scroll view's drags pass through here first.
    void OnBeginDrag(const PointerEventData& data) override;
    void OnDrag(const PointerEventData& data) override;
    void OnEndDrag(const PointerEventData& data) override;
    void RemapReferences(const CloneMap& map) override;
    void Describe(DumpFields& out) const override;

protected:
    void Awake() override;
    // The animation step, after the ordinary per-frame work.
    void LateUpdate() override;
    void OnDisable() override;

private:
    int ElementCount() const;
    void SetContentSize(int elementCount);
    int CalculateMaxIndex() const;
    Vector2 CalculateTargetPoisition(int index) const;
    void StartLerping();
    void LerpToElement();
    bool ShouldStopLerping() const;
    bool IndexShouldChangeFromDrag(const PointerEventData& data);
    int CalculateScrollingAmount(const PointerEventData& data) const;
    void WrapElementAround();
    // One element carried round from the far end; false when the row is
    // inside its ends and nothing moved.
    bool WrapOneElement();
    // The animation's end: unblocks the group, wraps once in wrap mode and
    // raises onLerpComplete.
    void FinishLerping();

    bool IsUsable() const;
    // The layout elements that count as cells, in child order.
    std::vector<GameObject*> Cells() const;
    // Moves the content (and a running animation with it) by dx without the
    // scroll view counting it as movement.
    void ShiftRow(float dx);
    void StopLerping();
    double DistanceFromCell() const;

    // Links fetched at creation and the running animation's bookkeeping. A
    // copy made by Instantiate starts without them; its own creation fetches
    // its own.
    struct Links {
        Links() = default;
        Links(const Links&) {}
        Links& operator=(const Links&) { return *this; }

        ScrollRect* scrollRect = nullptr;
        CanvasGroup* group = nullptr;
        // Keeps the scroll view's own coasting and spring out of the animation.
        TweenHandle hold;
        // WrapElementAround runs once when the running animation ends.
        bool wrapWhenDone = false;
        bool warnedUnusable = false;
    };
    Links m_links;
};
