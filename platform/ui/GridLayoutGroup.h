#pragma once

#include "platform/core/Component.h"
#include "platform/core/Liveness.h"
#include "platform/core/Math.h"

#include <vector>

class RectTransform;

// Space kept free inside a layout group's rectangle, in canvas units.
struct Padding {
    float left = 0;
    float right = 0;
    float top = 0;
    float bottom = 0;
    constexpr bool operator==(const Padding&) const = default;
};

// Places the active children of its object in a grid of equal cells, in
// child order. Each cell gets anchors and pivot at its top-left corner
// (anchors (0, 1), pivot (0, 1)), an anchored position measured from the
// group's top-left corner and sizeDelta = cellSize. Children with an enabled
// LayoutElement marked ignoreLayout keep their own place.
//
// The grid is laid out again, in LateUpdate before drawing, whenever its
// set of laid-out children, its size or its settings change; moving a cell
// by hand in between (an animation) is left alone. LayoutNow() lays out at once, for code that reads the cells in the
// frame it adds them.
class GridLayoutGroup : public ComponentOf<GridLayoutGroup> {
public:
    enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
    // The direction the cells fill first.
    enum class Axis { Horizontal, Vertical };
    enum class Alignment {
        UpperLeft,
        UpperCenter,
        UpperRight,
        MiddleLeft,
        MiddleCenter,
        MiddleRight,
        LowerLeft,
        LowerCenter,
        LowerRight
    };
    // Flexible fits as many cells along the start axis as the rectangle
    // allows; the fixed ones take constraintCount columns or rows.
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    const char* TypeName() const override { return "GridLayoutGroup"; }

    Vector2 cellSize {100, 100};
    Vector2 spacing {};
    Padding padding;
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    // Where the block of cells sits when it is smaller than the padded rectangle.
    Alignment childAlignment = Alignment::UpperLeft;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    void LayoutNow();
    // The size the current children need, padding included: what a content
    // rectangle in a scroll view should be given.
    Vector2 PreferredSize() const;

    void Describe(DumpFields& out) const override;

protected:
    void OnEnable() override { m_dirty = true; }
    void LateUpdate() override;

private:
    struct Shape {
        int columns = 0;
        int rows = 0;
        int perLine = 1; // cells along the start axis
    };
    struct Child {
        RectTransform* rect;
        Liveness life;
    };
    // What the last layout was made from.
    struct Snapshot {
        std::vector<Child> children;
        Vector2 size {};
        Vector2 cellSize {}, spacing {};
        Padding padding;
        Corner startCorner {};
        Axis startAxis {};
        Alignment childAlignment {};
        Constraint constraint {};
        int constraintCount = 0;
    };

    bool HasRect() const;
    void CollectChildren(std::vector<Child>& out) const;
    bool MatchesSnapshot(const std::vector<Child>& children) const;
    void TakeSnapshot(std::vector<Child> children);
    bool SettingsAreUsable() const;
    Shape ShapeFor(int count, Vector2 size) const;
    void Place(const std::vector<Child>& children);

    bool m_dirty = true;
    Snapshot m_snapshot;
    std::vector<Child> m_scratch;
    mutable bool m_warnedSettings = false;
};
