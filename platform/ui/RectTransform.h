#pragma once

#include "platform/core/Transform.h"

// The layout rectangle of a UI object, placed relative to its parent's
// rectangle by anchors (fractions of the parent), a pivot (fraction of its
// own size), an anchored position (pivot offset from the anchor reference
// point) and a size delta (size beyond what the anchors span). Units are
// canvas units; the canvas maps them to screen pixels.
class RectTransform : public Transform {
public:
    const char* TypeName() const override { return "RectTransform"; }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<RectTransform>(*this); }
    bool IsRectTransform() const override { return true; }

    Vector2 anchorMin {0.5f, 0.5f};
    Vector2 anchorMax {0.5f, 0.5f};
    Vector2 pivot {0.5f, 0.5f};
    Vector2 anchoredPosition {};
    Vector2 sizeDelta {100, 100};

    // The rectangle in its own space, the pivot at the origin.
    Rect rect() const;
    Vector2 offsetMin() const { return anchoredPosition - Vector2 {sizeDelta.x * pivot.x, sizeDelta.y * pivot.y}; }
    Vector2 offsetMax() const
    {
        return anchoredPosition + Vector2 {sizeDelta.x * (1 - pivot.x), sizeDelta.y * (1 - pivot.y)};
    }
    void SetOffsetMin(Vector2 value);
    void SetOffsetMax(Vector2 value);
    // Anchors spanning the whole parent with no offsets.
    void Stretch();
    void SetAnchors(Vector2 min, Vector2 max)
    {
        anchorMin = min;
        anchorMax = max;
    }

    // Screen mapping: the pivot's position in screen pixels (origin
    // bottom-left) and the screen pixels per local unit on each axis.
    Vector2 ScreenPivot() const;
    Vector2 ScreenScale() const;
    // The rectangle in screen pixels, origin bottom-left.
    Rect ScreenRect() const;
    bool ContainsScreenPoint(Vector2 point) const { return ScreenRect().Contains(point); }

    Vector3 position() const override;
    void SetPosition(Vector3 screen) override;

    // For a top-level rectangle (the canvas) there is no parent rectangle:
    // its own pivot sits at `rootScreenPivot` with `rootScreenScale`.
    Vector2 rootScreenPivot {};
    float rootScreenScale = 1;
    // Set by a canvas on this object: its rectangle is a root of layout even
    // when the object sits inside another interface (an off-screen display).
    bool isCanvasRoot = false;

private:
    const RectTransform* ParentRect() const;
    Vector2 LocalPivotInParent(const RectTransform& parent) const;
};
