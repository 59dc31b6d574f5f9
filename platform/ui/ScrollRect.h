#pragma once

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/tween/Tween.h"
#include "platform/ui/PointerEvents.h"

#include <vector>

class RectTransform;

// A window (the viewport) onto a larger rectangle (the content) that the
// player drags. The content follows the finger from where it was pressed,
// keeps the finger's speed when released and coasts to a stop; the movement
// type decides what happens at the content's edges:
//   Unrestricted - nothing; the content may leave the viewport for good.
//   Elastic      - it can be pulled past an edge against a growing
//                  resistance and springs back once released.
//   Clamped      - it stops dead at the edges.
//
// Positions and velocity are in the units of the content's parent (the
// viewport), which are canvas units unless something in between is scaled.
// Drags reach it from anything under the scroll view that takes pointer
// hits, buttons included (they lose their tap once the finger travels), so
// give the viewport an image for drags that start on empty space.
// Subclasses (a carousel) may override the drag handlers and call the base.
class ScrollRect : public ComponentOf<ScrollRect>, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    const char* TypeName() const override { return "ScrollRect"; }

    RectTransform* content = nullptr;
    // Null means the scroll view's own rectangle.
    RectTransform* viewport = nullptr;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    // Roughly the seconds the spring takes to pull the content back.
    float elasticity = 0.1f;
    bool inertia = true;
    // The fraction of its speed coasting content keeps after one second.
    float decelerationRate = 0.135f;
    // Content units per wheel tick.
    float scrollSensitivity = 1;
    // Content units per second. While dragging it is the finger's recent
    // speed; afterwards it is what inertia coasts on. Writable, to throw the
    // content from code.
    Vector2 velocity {};
    // Called from LateUpdate, at most once a frame, whenever the content has
    // moved (or it or the viewport changed size), with normalizedPosition().
    Event<Vector2> onValueChanged;

    // 0 shows the content's left (bottom) end, 1 its right (top) end, on
    // each axis where the content is larger than the viewport; values beyond
    // 0..1 mean it is past an edge. An axis where the content fits reads 0
    // and ignores being set.
    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 value);
    float horizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float value);
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float value);

    void StopMovement();
    bool IsDragging() const { return m_motion.dragging; }
    // Mouse wheel ticks (y up). A view that scrolls on one axis only takes
    // whichever wheel axis turned more.
    void Scroll(Vector2 wheelTicks);
    // Another component animates the content until `tween` is done (a page
    // snap): meanwhile the view neither coasts nor springs back and its
    // velocity stays zero. A drag that begins meanwhile kills the tween, so
    // the finger takes over.
    void FollowTween(TweenHandle tween);
    // Moves the content without it counting as movement: a drag in progress
    // keeps following the finger, and neither velocity nor onValueChanged
    // sees the jump. What a wrap-around carousel needs when it carries its
    // items back around.
    void ShiftContent(Vector2 offset);

    void OnBeginDrag(const PointerEventData& data) override;
    void OnDrag(const PointerEventData& data) override;
    void OnEndDrag(const PointerEventData& data) override;
    void RemapReferences(const CloneMap& map) override;
    void Describe(DumpFields& out) const override;

protected:
    // A press on a coasting view stops it, as a finger stops a phone list.
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    struct Sample {
        float seconds;
        Vector2 moved;
    };
    // Drag and coasting state. A copy made by Instantiate starts at rest.
    struct Motion {
        Motion() = default;
        Motion(const Motion&) {}
        Motion& operator=(const Motion&) { return *this; }

        bool dragging = false;
        Vector2 pointerStart {};   // screen pixels
        Vector2 contentStart {};
        std::vector<Sample> samples; // newest last
        TweenHandle following;
        bool hasPrevious = false;
        const RectTransform* previousContent = nullptr;
        Vector2 previousPosition {};
        Vector2 previousContentSize {};
        Vector2 previousViewSize {};
    };
    // Per axis, in content units: where the viewport and the content span.
    struct Extents {
        Vector2 viewMin, viewMax, contentMin, contentMax;
    };

    RectTransform& ViewRect() const;
    Vector2 PixelsPerUnit() const;
    Extents CurrentExtents() const;
    // How far the content, moved by `delta`, must move back to lie within
    // the bounds; zero on free axes and for Unrestricted movement.
    Vector2 CalculateOffset(Vector2 delta) const;
    void DragTo(Vector2 pointer);
    void Coast(float dt);
    void AddSample(float seconds, Vector2 moved);
    Vector2 SampledVelocity() const;
    void ReportIfMoved();
    bool HasContent(const char* operation) const;

    Motion m_motion;
    mutable bool m_warnedNoContent = false;
};
