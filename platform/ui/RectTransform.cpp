/*
 * Works out UI rectangles from anchors, pivot and size, first in local units and then in screen
 * pixels. Results are not cached: each query climbs through ParentRect until it meets a canvas
 * root or a parent that is not a RectTransform, so a changed field shows on the next read. At the
 * top, rootScreenPivot and rootScreenScale supply the mapping to the screen.
 */
#include "platform/ui/RectTransform.h"

#include "platform/core/GameObject.h"

const RectTransform* RectTransform::ParentRect() const
{
    if (isCanvasRoot)
        return nullptr;
    Transform* p = parent();
    return p && p->IsRectTransform() ? static_cast<const RectTransform*>(p) : nullptr;
}

// With a parent 800 wide, anchors at 0.25 and 0.75 and sizeDelta.x 20, the width is 400 + 20 =
// 420; a pivot of 0.5 puts x at -210.
Rect RectTransform::rect() const
{
    Vector2 size = sizeDelta;
    if (const RectTransform* p = ParentRect()) {
        Rect pr = p->rect();
        size.x += pr.width * (anchorMax.x - anchorMin.x);
        size.y += pr.height * (anchorMax.y - anchorMin.y);
    }
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

// Moves the lower-left corner and keeps the upper-right one. Raising the offset by 10 with pivot
// 0.5 shrinks the size by 10 and shifts the pivot by 5, so offsetMax() is unchanged.
void RectTransform::SetOffsetMin(Vector2 value)
{
    Vector2 offset = value - offsetMin();
    sizeDelta = sizeDelta - offset;
    anchoredPosition = anchoredPosition + Vector2 {offset.x * (1 - pivot.x), offset.y * (1 - pivot.y)};
}

void RectTransform::SetOffsetMax(Vector2 value)
{
    Vector2 offset = value - offsetMax();
    sizeDelta = sizeDelta + offset;
    anchoredPosition = anchoredPosition + Vector2 {offset.x * pivot.x, offset.y * pivot.y};
}

void RectTransform::Stretch()
{
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {};
    sizeDelta = {};
}

Vector2 RectTransform::LocalPivotInParent(const RectTransform& p) const
{
    Rect pr = p.rect();
    // The anchor reference point: where the pivot would sit with a zero
    // anchored position, interpolated between the two anchors by the pivot.
    float ax = pr.x + pr.width * (anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x);
    float ay = pr.y + pr.height * (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y);
    return {ax + anchoredPosition.x, ay + anchoredPosition.y};
}

Vector2 RectTransform::ScreenScale() const
{
    if (const RectTransform* p = ParentRect()) {
        Vector2 ps = p->ScreenScale();
        return {ps.x * localScale.x, ps.y * localScale.y};
    }
    return {rootScreenScale * localScale.x, rootScreenScale * localScale.y};
}

Vector2 RectTransform::ScreenPivot() const
{
    const RectTransform* p = ParentRect();
    if (!p)
        return rootScreenPivot;
    Vector2 local = LocalPivotInParent(*p);
    Vector2 origin = p->ScreenPivot();
    Vector2 scale = p->ScreenScale();
    return {origin.x + local.x * scale.x, origin.y + local.y * scale.y};
}

Rect RectTransform::ScreenRect() const
{
    Rect r = rect();
    Vector2 origin = ScreenPivot();
    Vector2 s = ScreenScale();
    Rect out {origin.x + r.x * s.x, origin.y + r.y * s.y, r.width * s.x, r.height * s.y};
    // A negative scale mirrors; keep the rectangle's size positive.
    if (out.width < 0) {
        out.x += out.width;
        out.width = -out.width;
    }
    if (out.height < 0) {
        out.y += out.height;
        out.height = -out.height;
    }
    return out;
}

Vector3 RectTransform::position() const
{
    Vector2 p = ScreenPivot();
    return {p.x, p.y, 0};
}

void RectTransform::SetPosition(Vector3 screen)
{
    const RectTransform* p = ParentRect();
    if (!p) {
        rootScreenPivot = screen.XY();
        return;
    }
    // The distance is divided by the parent's scale, since anchoredPosition is in the parent's
    // units: 30 pixels at scale 2 are 15 units. An axis with zero scale keeps its value, as no
    // move there could show.
    Vector2 current = ScreenPivot();
    Vector2 s = p->ScreenScale();
    if (s.x != 0)
        anchoredPosition.x += (screen.x - current.x) / s.x;
    if (s.y != 0)
        anchoredPosition.y += (screen.y - current.y) / s.y;
}
