/*
 * Lays out child rectangles in a grid and remembers what the layout was made from. Each LateUpdate
 * collects the children and compares them and the settings with that snapshot; only a difference
 * or the dirty flag leads to placing the cells and taking a new snapshot. An immediate layout
 * skips the comparison. The shape calculation is shared with the preferred size, so both agree on
 * columns and rows.
 */
#include "platform/ui/GridLayoutGroup.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Rounds up for positive b and non-negative a: 7 cells in lines of 3 give (7 + 2) / 3 = 3 lines.
int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// Cells of `cell` units with `gap` between them that fit into `available`.
// The small allowance keeps an exact fit from losing a cell to rounding.
int CellsThatFit(float available, float cell, float gap, int count)
{
    float step = cell + gap;
    // Without a positive step or a finite length there is nothing to divide by, so all cells go on
    // one line.
    if (step <= 0 || !std::isfinite(available))
        return count;
    // n cells have only n - 1 gaps, so one gap is added to the length: 320 units with cells of 100
    // and gaps of 10 give 330 / 110 = 3.
    float fit = std::floor((available + gap + 0.001f) / step);
    // Written as a negation so that NaN also ends up as 1; the result is a divisor later and must
    // not be 0.
    if (!(fit >= 1))
        return 1;
    // Compared as floats first, since a huge fit would overflow the conversion to int.
    return fit >= static_cast<float>(count) ? count : static_cast<int>(fit);
}

bool IsFinite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}

void GridLayoutGroup::CollectChildren(std::vector<Child>& out) const
{
    out.clear();
    gameObject().ForEachChild([&out](GameObject& child) {
        if (!child.activeSelf() || child.IsDestroyed() || LayoutElement::IsIgnored(child))
            return;
        if (auto* rt = child.transformAs<RectTransform>())
            out.push_back({rt, child.Life()});
    });
}

bool GridLayoutGroup::MatchesSnapshot(const std::vector<Child>& children) const
{
    const Snapshot& s = m_snapshot;
    Rect r = gameObject().transformAs<RectTransform>()->rect();
    if (s.size != Vector2 {r.width, r.height} || s.cellSize != cellSize || s.spacing != spacing || s.padding != padding
        || s.startCorner != startCorner || s.startAxis != startAxis || s.childAlignment != childAlignment
        || s.constraint != constraint || s.constraintCount != constraintCount)
        return false;
    if (s.children.size() != children.size())
        return false;
    // Entries are compared by position, so reordering the children also causes a new layout.
    for (size_t i = 0; i < children.size(); ++i) {
        // A dead entry means its object is gone, even if a new one now
        // lives at the same address.
        if (s.children[i].rect != children[i].rect || !s.children[i].life.IsAlive())
            return false;
    }
    return true;
}

// Takes the list by value: callers pass m_scratch, which is copied and keeps its storage for the
// next frame.
void GridLayoutGroup::TakeSnapshot(std::vector<Child> children)
{
    Rect r = gameObject().transformAs<RectTransform>()->rect();
    m_snapshot = {std::move(children), {r.width, r.height}, cellSize, spacing, padding, startCorner, startAxis,
        childAlignment, constraint, constraintCount};
    m_dirty = false;
}

// Only non-finite numbers make this false. A constraintCount below 1 is just logged, because
// ShapeFor raises it to 1. The warning flag is shared with HasRect, so a group logs one message at
// most.
bool GridLayoutGroup::SettingsAreUsable() const
{
    bool finite = IsFinite(cellSize) && IsFinite(spacing) && std::isfinite(padding.left) && std::isfinite(padding.right)
        && std::isfinite(padding.top) && std::isfinite(padding.bottom);
    if (!finite && !m_warnedSettings) {
        m_warnedSettings = true;
        Debug::Log("GridLayoutGroup '" + gameObject().Path()
            + "': cell size, spacing and padding must be finite numbers; the cells keep their last layout");
    }
    if (finite && constraint != Constraint::Flexible && constraintCount < 1 && !m_warnedSettings) {
        m_warnedSettings = true;
        Debug::Log("GridLayoutGroup '" + gameObject().Path() + "': constraintCount " + std::to_string(constraintCount)
            + " is below 1; laying out with 1");
    }
    return finite;
}

// Works out cells per line first, then the block's size. Five children with two fixed rows,
// filling horizontally, get CeilDiv(5, 2) = 3 per line, hence 3 columns and 2 rows.
GridLayoutGroup::Shape GridLayoutGroup::ShapeFor(int count, Vector2 size) const
{
    Shape shape;
    if (count <= 0)
        return shape;
    int fixed = std::max(1, constraintCount);
    bool rowsFirst = startAxis == Axis::Horizontal;
    if (rowsFirst) {
        if (constraint == Constraint::FixedColumnCount)
            shape.perLine = fixed;
        else if (constraint == Constraint::FixedRowCount)
            shape.perLine = CeilDiv(count, fixed);
        else
            shape.perLine = CellsThatFit(size.x - padding.left - padding.right, cellSize.x, spacing.x, count);
    } else {
        if (constraint == Constraint::FixedRowCount)
            shape.perLine = fixed;
        else if (constraint == Constraint::FixedColumnCount)
            shape.perLine = CeilDiv(count, fixed);
        else
            shape.perLine = CellsThatFit(size.y - padding.top - padding.bottom, cellSize.y, spacing.y, count);
    }
    // A line that is not full narrows the block: 2 children with 4 fixed columns count as 2
    // columns, so alignment works on the cells that exist.
    int along = std::min(shape.perLine, count);
    int across = CeilDiv(count, shape.perLine);
    shape.columns = rowsFirst ? along : across;
    shape.rows = rowsFirst ? across : along;
    return shape;
}

void GridLayoutGroup::Place(const std::vector<Child>& children)
{
    // Returning before any write leaves the cells where they were.
    if (children.empty() || !SettingsAreUsable())
        return;
    Rect r = gameObject().transformAs<RectTransform>()->rect();
    int count = static_cast<int>(children.size());
    Shape shape = ShapeFor(count, {r.width, r.height});
    float needX = static_cast<float>(shape.columns) * cellSize.x + static_cast<float>(shape.columns - 1) * spacing.x;
    float needY = static_cast<float>(shape.rows) * cellSize.y + static_cast<float>(shape.rows - 1) * spacing.y;
    // Relies on the order of Alignment, three per row from the top. MiddleRight is 5: 5 % 3 = 2
    // gives 1.0 across and 5 / 3 = 1 gives 0.5 down.
    int alignment = static_cast<int>(childAlignment);
    float alignX = static_cast<float>(alignment % 3) * 0.5f;
    float alignY = static_cast<float>(alignment / 3) * 0.5f;
    // Measured from the group's top-left corner, y growing downwards.
    float startX = padding.left + (r.width - padding.left - padding.right - needX) * alignX;
    // The alignment factor shares out the free space: 400 units without padding and a block of 320
    // leave 80, so a centred block starts at 40.
    float startY = padding.top + (r.height - padding.top - padding.bottom - needY) * alignY;
    bool fromRight = startCorner == Corner::UpperRight || startCorner == Corner::LowerRight;
    bool fromBottom = startCorner == Corner::LowerLeft || startCorner == Corner::LowerRight;

    for (int i = 0; i < count; ++i) {
        int along = i % shape.perLine;
        int line = i / shape.perLine;
        int column = startAxis == Axis::Horizontal ? along : line;
        int row = startAxis == Axis::Horizontal ? line : along;
        if (fromRight)
            column = shape.columns - 1 - column;
        if (fromBottom)
            row = shape.rows - 1 - row;
        RectTransform& cell = *children[static_cast<size_t>(i)].rect;
        cell.anchorMin = cell.anchorMax = cell.pivot = {0, 1};
        cell.sizeDelta = cellSize;
        // Rows are counted downwards while anchored positions grow upwards, hence the minus sign.
        cell.anchoredPosition = {startX + static_cast<float>(column) * (cellSize.x + spacing.x),
            -(startY + static_cast<float>(row) * (cellSize.y + spacing.y))};
    }
}

// Has to pass before the snapshot and placing methods run, as they use the RectTransform without
// checking it.
bool GridLayoutGroup::HasRect() const
{
    if (gameObject().transformAs<RectTransform>())
        return true;
    if (!m_warnedSettings) {
        m_warnedSettings = true;
        Debug::Log("GridLayoutGroup '" + gameObject().Path() + "' is not on a UI object (one with a RectTransform); it lays out nothing");
    }
    return false;
}

// Lays out even when nothing changed. The snapshot it takes clears the dirty flag, so LateUpdate
// does not repeat the work unless something changes afterwards.
void GridLayoutGroup::LayoutNow()
{
    if (!HasRect())
        return;
    CollectChildren(m_scratch);
    Place(m_scratch);
    TakeSnapshot(m_scratch);
}

void GridLayoutGroup::LateUpdate()
{
    if (!HasRect())
        return;
    CollectChildren(m_scratch);
    if (!m_dirty && MatchesSnapshot(m_scratch))
        return;
    Place(m_scratch);
    TakeSnapshot(m_scratch);
}

// Without children this is the padding alone. Under a Flexible constraint the cells per line come
// from the group's current rectangle, so the result changes with its size along the start axis.
Vector2 GridLayoutGroup::PreferredSize() const
{
    std::vector<Child> children;
    CollectChildren(children);
    Vector2 size {padding.left + padding.right, padding.top + padding.bottom};
    if (children.empty() || !HasRect())
        return size;
    Rect r = gameObject().transformAs<RectTransform>()->rect();
    Shape shape = ShapeFor(static_cast<int>(children.size()), {r.width, r.height});
    size.x += static_cast<float>(shape.columns) * cellSize.x + static_cast<float>(shape.columns - 1) * spacing.x;
    size.y += static_cast<float>(shape.rows) * cellSize.y + static_cast<float>(shape.rows - 1) * spacing.y;
    return size;
}

void GridLayoutGroup::Describe(DumpFields& out) const
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "[%.4g, %.4g]", static_cast<double>(cellSize.x), static_cast<double>(cellSize.y));
    out.Set("cellSize", buf);
    std::snprintf(buf, sizeof buf, "[%.4g, %.4g]", static_cast<double>(spacing.x), static_cast<double>(spacing.y));
    out.Set("spacing", buf);
}
