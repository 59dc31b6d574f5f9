/*
 * Carries a drag from release to a resting cell. OnDrag notes fast movement, OnEndDrag turns the
 * distance from the current cell into an index, and SnapToIndex stores it and starts the animation
 * that LateUpdate advances until FinishLerping. The cell index, the content's anchored x and the
 * two ends of a running animation describe one state, so code that adds or moves cells at the
 * front corrects the index and calls ShiftRow together. Awake must have found the scroll view, the
 * content and a cell width before any of this works.
 */
#include "widgets/ScrollSnap2.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {
// Content this close to its target has arrived, in canvas units.
constexpr float kArrived = 0.001f;
// The scroll view is held still by a tween that outlasts any animation; it
// is killed when the animation ends.
constexpr float kHoldSeconds = 1e6f;

// Gives the rectangle this width, whatever its horizontal anchors span.
void SetRectWidth(RectTransform& rect, float width)
{
    // A rectangle's width is its anchored span plus sizeDelta. With a width of 300 and a sizeDelta
    // of -20 the span is 320, so asking for 500 stores 180.
    float anchoredSpan = rect.rect().width - rect.sizeDelta.x;
    rect.sizeDelta.x = width - anchoredSpan;
}

// Walks up the parents from `of`, itself included. PushElement and UnshiftElement use it to refuse
// an element that holds the content, which would otherwise become its own descendant.
bool IsAncestorOrSelf(const GameObject& candidate, const GameObject* of)
{
    for (const GameObject* o = of; o; o = o->parent()) {
        if (o == &candidate)
            return true;
    }
    return false;
}
}

// The width is a divisor in DistanceFromCell, so zero is refused, and infinity needs its own test
// because it would pass the comparison with zero.
bool ScrollSnap2::IsUsable() const { return m_links.scrollRect && content && std::isfinite(cellSize.x) && cellSize.x > 0; }

void ScrollSnap2::Awake()
{
    actualIndex = cellIndex = startingIndex;
    m_links.scrollRect = gameObject().GetComponent<ScrollRect>();
    m_links.group = gameObject().GetComponent<CanvasGroup>();
    content = m_links.scrollRect ? m_links.scrollRect->content : nullptr;
    const GridLayoutGroup* grid = content ? content->gameObject().GetComponent<GridLayoutGroup>() : nullptr;
    if (grid)
        cellSize = grid->cellSize;

    const std::string where = "ScrollSnap2 '" + gameObject().Path() + "'";
    if (!m_links.scrollRect)
        Debug::Log(where + " needs a ScrollRect on its object; it does not snap");
    else if (!content)
        Debug::Log(where + ": its ScrollRect has no content; it does not snap");
    else if (!grid)
        Debug::Log(where + ": the content '" + content->gameObject().Path()
            + "' needs a GridLayoutGroup for its cell size; it does not snap");
    else if (!IsUsable())
        Debug::Log(where + ": the content's cell width must be a positive number; it does not snap");
    if (!m_links.group)
        Debug::Log(where + " has no CanvasGroup; the row keeps taking pointer hits while it animates");
    if (m_links.scrollRect) {
        const auto& components = gameObject().Components();
        // Both components sit on this object, so both searches succeed and the iterators compare
        // as positions in the list.
        auto self = std::find_if(components.begin(), components.end(), [this](auto& c) { return c.get() == this; });
        auto scroll = std::find_if(components.begin(), components.end(),
            [this](auto& c) { return c.get() == m_links.scrollRect; });
        if (scroll < self)
            Debug::Log(where + " comes after its ScrollRect, so the drags go to the scroll view alone and releases "
                "do not snap; add ScrollSnap2 to the object first");
    }
    if (!IsUsable())
        return;

    content->anchoredPosition.x = -cellSize.x * static_cast<float>(cellIndex);
    int n = ElementCount();
    SetContentSize(n);
    // MoveToIndex raises onRelease, so listeners joined before creation hear the starting index.
    if (startingIndex < n)
        MoveToIndex(startingIndex);
}

// Inactive children and children without a LayoutElement are skipped, so an index into this list
// can differ from a sibling index.
std::vector<GameObject*> ScrollSnap2::Cells() const
{
    std::vector<GameObject*> cells;
    if (!content)
        return cells;
    content->gameObject().ForEachChild([&cells](GameObject& child) {
        if (child.activeInHierarchy() && child.GetComponent<LayoutElement>())
            cells.push_back(&child);
    });
    return cells;
}

int ScrollSnap2::ElementCount() const { return static_cast<int>(Cells().size()); }

void ScrollSnap2::SetContentSize(int elementCount)
{
    if (content)
        SetRectWidth(*content, cellSize.x * static_cast<float>(elementCount));
}

// The highest index at which the view is still filled. Five cells of 100 in a view of 350 give 5 -
// 3 = 2. The result is negative when the view has room for more cells than there are, so callers
// must allow for that.
int ScrollSnap2::CalculateMaxIndex() const
{
    auto* view = gameObject().transformAs<RectTransform>();
    float viewWidth = view ? view->rect().width : 0.0f;
    int cellsInView = cellSize.x > 0 ? static_cast<int>(std::floor(viewWidth / cellSize.x)) : 0;
    return ElementCount() - cellsInView;
}

Vector2 ScrollSnap2::CalculateTargetPoisition(int index) const
{
    return {-cellSize.x * static_cast<float>(index), content->anchoredPosition.y};
}

// An index outside the row leaves both indices alone, yet the content is still put back on the
// current cell and onRelease is raised with it.
void ScrollSnap2::MoveToIndex(int newCellIndex)
{
    if (!IsUsable())
        return;
    int maxIndex = CalculateMaxIndex();
    if (newCellIndex >= 0 && newCellIndex <= maxIndex) {
        // The logical index moves by the same step as the cell index rather than being set to it,
        // because wrapping may have made the two differ.
        actualIndex += newCellIndex - cellIndex;
        cellIndex = newCellIndex;
    }
    // A jump replaces a running animation rather than being pulled back by it.
    if (isLerping)
        StopLerping();
    onRelease.Invoke(cellIndex);
    content->anchoredPosition = CalculateTargetPoisition(cellIndex);
    m_links.scrollRect->StopMovement();
}

void ScrollSnap2::SnapToNext() { SnapToIndex(cellIndex + 1); }

void ScrollSnap2::SnapToPrev() { SnapToIndex(cellIndex - 1); }

void ScrollSnap2::SnapToIndex(int newCellIndex)
{
    if (!IsUsable())
        return;
    int maxIndex = CalculateMaxIndex();
    if (maxIndex > 0 && wrapAround) {
        // May leave the row for a moment (-1 or maxIndex + 1); the wrap at
        // the end of the animation brings it back.
        actualIndex += newCellIndex - cellIndex;
        cellIndex = newCellIndex;
        m_links.wrapWhenDone = true;
    } else {
        // A row shorter than the view rests on its first cell.
        int target = std::clamp(newCellIndex, 0, std::max(maxIndex, 0));
        // The inner max keeps the upper bound of the clamp from falling below the lower one, which
        // std::clamp does not allow. Two cells in a view for three give a maximum of -1 and a
        // target of 0.
        actualIndex += target - cellIndex;
        cellIndex = target;
    }
    onRelease.Invoke(cellIndex);
    StartLerping();
}

void ScrollSnap2::StartLerping()
{
    // Starting from the present position is what lets a snap during an animation take over without
    // a jump. The old hold is killed below before its handle is overwritten.
    releasedPosition = content->anchoredPosition;
    targetPosition = CalculateTargetPoisition(cellIndex);
    lerpStartedAt = Time::WallClockSeconds();
    if (m_links.group)
        m_links.group->blocksRaycasts = false;
    isLerping = true;
    m_links.hold.Kill();
    m_links.hold = gameObject().engine().tweens().To(
        Life(), this, [] { return 0.0f; }, [](const float&) {}, 1.0f, kHoldSeconds);
    m_links.scrollRect->FollowTween(m_links.hold);
}

void ScrollSnap2::LerpToElement()
{
    double elapsedMs = (Time::WallClockSeconds() - lerpStartedAt) * 1000.0;
    double duration = static_cast<double>(lerpTimeMilliSeconds);
    // A duration of zero or less arrives at once, and an undefined fraction counts as arrived too,
    // so the animation cannot hang on it. From -130 to -200, 50 of 200 ms gives t = 0.25 and x =
    // -147.5.
    double t = duration > 0 ? elapsedMs / duration : 1.0;
    t = std::isnan(t) ? 1.0 : std::clamp(t, 0.0, 1.0);
    double from = static_cast<double>(releasedPosition.x);
    content->anchoredPosition.x = static_cast<float>(from + (static_cast<double>(targetPosition.x) - from) * t);
}

bool ScrollSnap2::ShouldStopLerping() const { return std::fabs(content->anchoredPosition.x - targetPosition.x) < kArrived; }

void ScrollSnap2::StopLerping()
{
    isLerping = false;
    if (m_links.group)
        m_links.group->blocksRaycasts = true;
    m_links.hold.Kill();
    m_links.hold = {};
}

void ScrollSnap2::LateUpdate()
{
    if (!isLerping || !IsUsable())
        return;
    LerpToElement();
    if (ShouldStopLerping())
        FinishLerping();
}

void ScrollSnap2::FinishLerping()
{
    StopLerping();
    // The row is wrapped before the listeners hear of the end, so they see it
    // settled (and a listener that snaps on starts from a whole cell).
    if (m_links.wrapWhenDone) {
        m_links.wrapWhenDone = false;
        WrapElementAround();
    }
    onLerpComplete.Invoke();
}

void ScrollSnap2::OnDisable()
{
    // The animation cannot advance while disabled; it finishes at once so the
    // group does not stay blocked.
    if (!isLerping || !IsUsable())
        return;
    // The content is put on its target first, so the wrap and the listeners of onLerpComplete find
    // it at rest.
    content->anchoredPosition.x = targetPosition.x;
    FinishLerping();
}

void ScrollSnap2::WrapElementAround()
{
    if (!WrapOneElement())
        return;
    // A snap of several cells past an end leaves the view beyond the last
    // element, on empty space; carrying on round brings an element under it.
    int maxIndex = CalculateMaxIndex();
    if (maxIndex <= 0)
        return;
    // Example with a maximum of 4: a snap to 7 is brought to 6 by the call above, then to 5 and 4
    // here. The count of elements bounds the loop.
    for (int left = ElementCount(); left > 0 && (cellIndex < 0 || cellIndex > maxIndex); --left)
        WrapOneElement();
}

bool ScrollSnap2::WrapOneElement()
{
    std::vector<GameObject*> cells = Cells();
    if (cells.empty())
        return false;
    // Resting on an end already triggers the move, which leaves a neighbour on that side for the
    // next snap. With five cells of 100 and one in view, arriving at 4 sends the first cell to the
    // back, makes the index 3 and shifts x from -400 to -300; the same element stays in view.
    if (cellIndex <= 0) {
        cells.back()->SetSiblingIndex(0);
        cellIndex += 1;
        ShiftRow(-cellSize.x);
        return true;
    }
    if (cellIndex >= CalculateMaxIndex()) {
        cells.front()->SetSiblingIndex(static_cast<int>(content->gameObject().ChildCount()) - 1);
        cellIndex -= 1;
        ShiftRow(cellSize.x);
        return true;
    }
    return false;
}

void ScrollSnap2::ShiftRow(float dx)
{
    m_links.scrollRect->ShiftContent({dx, 0});
    // Both ends of a running animation move along; otherwise the next LerpToElement would compute
    // x from the old ends and undo the shift.
    if (isLerping) {
        releasedPosition.x += dx;
        targetPosition.x += dx;
    }
}

// Signed distance from the current cell's resting place, in cells; negative once the content has
// moved left. With a width of 100, cell 2 and x at -230, it is (-230 + 200) / 100 = -0.3.
double ScrollSnap2::DistanceFromCell() const
{
    return (static_cast<double>(content->anchoredPosition.x) + static_cast<double>(cellSize.x) * cellIndex)
        / static_cast<double>(cellSize.x);
}

void ScrollSnap2::OnBeginDrag(const PointerEventData& data)
{
    if (m_links.scrollRect)
        m_links.scrollRect->OnBeginDrag(data);
}

void ScrollSnap2::OnDrag(const PointerEventData& data)
{
    if (m_links.scrollRect)
        m_links.scrollRect->OnDrag(data);
    // A zero frame time gives an infinite or undefined speed, which counts
    // for nothing.
    double speed = std::fabs(static_cast<double>(data.delta.x) / (static_cast<double>(Time::deltaTime()) * 1000.0));
    float trigger = std::isfinite(triggerAcceleration)
        ? std::clamp(triggerAcceleration, kMinTriggerAcceleration, kMaxTriggerAcceleration)
        : 1.0f;
    // 30 pixels in a 16 ms frame is 1.875 pixels per millisecond, above the default trigger of 1.
    // The flag then stays set for the rest of the drag, even if the finger slows down.
    if (std::isfinite(speed) && speed > static_cast<double>(trigger))
        indexChangeTriggered = true;
}

void ScrollSnap2::OnEndDrag(const PointerEventData& data)
{
    if (m_links.scrollRect)
        m_links.scrollRect->OnEndDrag(data);
    if (!IsUsable())
        return;
    if (!IndexShouldChangeFromDrag(data)) {
        // Too small a drag glides back to the current cell, and onRelease is not raised for it.
        StartLerping();
        return;
    }
    // The finger moved left: on to the next cell.
    int direction = data.pressPosition.x - data.position.x > 0 ? 1 : -1;
    SnapToIndex(cellIndex + direction * CalculateScrollingAmount(data));
}

bool ScrollSnap2::IndexShouldChangeFromDrag(const PointerEventData&)
{
    if (indexChangeTriggered) {
        // Cleared as it is read, so one fast drag does not make the next release change the cell.
        indexChangeTriggered = false;
        return true;
    }
    return std::fabs(DistanceFromCell()) * 100 > static_cast<double>(triggerPercent);
}

int ScrollSnap2::CalculateScrollingAmount(const PointerEventData&) const
{
    double cells = std::fabs(DistanceFromCell());
    double whole = std::floor(cells);
    // A fast flick can end within the first cell and must still move by one. Beyond that the
    // remainder decides: at 5 percent, 1.03 cells give 1 and 1.3 give 2.
    if (whole == 0)
        return 1;
    int amount = static_cast<int>(whole);
    if ((cells - whole) * 100 > static_cast<double>(triggerPercent))
        amount += 1;
    return amount;
}

void ScrollSnap2::PushElement(GameObject& element)
{
    if (!IsUsable())
        return;
    if (IsAncestorOrSelf(element, &content->gameObject())) {
        Debug::Log("ScrollSnap2 '" + gameObject().Path() + "': cannot push '" + element.Path()
            + "', which holds the content itself");
        return;
    }
    GameObject& row = content->gameObject();
    element.SetParent(&row);
    // Sibling indices count all children, cells or not, so the last place comes from ChildCount
    // and not from ElementCount.
    element.SetSiblingIndex(static_cast<int>(row.ChildCount()) - 1);
    SetContentSize(ElementCount());
}

void ScrollSnap2::PopElement()
{
    if (!IsUsable())
        return;
    std::vector<GameObject*> cells = Cells();
    // Searched from the back past cells already destroyed this frame, so two pops in one frame
    // remove two different elements.
    auto last = std::find_if(cells.rbegin(), cells.rend(), [](const GameObject* c) { return !c->IsDestroyed(); });
    if (last == cells.rend()) {
        Debug::Log("ScrollSnap2 '" + gameObject().Path() + "': no element left to pop");
        return;
    }
    gameObject().engine().Destroy(**last);
    // Destroyed cells stay counted until the end of the frame.
    int pending = static_cast<int>(std::count_if(cells.begin(), cells.end(), [](const GameObject* c) { return c->IsDestroyed(); }));
    SetContentSize(ElementCount() - pending);
    if (cellIndex == CalculateMaxIndex())
        cellIndex -= 1;
}

void ScrollSnap2::UnshiftElement(GameObject& element)
{
    if (!IsUsable())
        return;
    if (IsAncestorOrSelf(element, &content->gameObject())) {
        Debug::Log("ScrollSnap2 '" + gameObject().Path() + "': cannot unshift '" + element.Path()
            + "', which holds the content itself");
        return;
    }
    // Everything after the new element moves up one place, so the index and x follow: cell 2 at
    // -200 becomes cell 3 at -300 and the view shows the same element. actualIndex stays, as the
    // user has not moved.
    cellIndex += 1;
    element.SetParent(&content->gameObject());
    element.SetSiblingIndex(0);
    SetContentSize(ElementCount());
    ShiftRow(-cellSize.x);
}

void ScrollSnap2::ShiftElement()
{
    if (!IsUsable())
        return;
    // The first cell of the content, not merely the first layout element
    // under this object: the scroll view or its viewport may carry one of
    // their own (sized by a surrounding layout), and those are not cells.
    std::vector<GameObject*> cells = Cells();
    auto first = std::find_if(cells.begin(), cells.end(), [](const GameObject* c) { return !c->IsDestroyed(); });
    if (first == cells.end()) {
        Debug::Log("ScrollSnap2 '" + gameObject().Path() + "': no element left to shift");
        return;
    }
    gameObject().engine().Destroy(**first);
    int pending = static_cast<int>(std::count_if(cells.begin(), cells.end(), [](const GameObject* c) { return c->IsDestroyed(); }));
    SetContentSize(ElementCount() - pending);
    // The reverse of UnshiftElement: the remaining cells move down one place, and the content
    // shifts right by a cell to match.
    cellIndex -= 1;
    ShiftRow(cellSize.x);
}

int ScrollSnap2::CurrentIndex() const
{
    int n = ElementCount();
    if (n == 0)
        return actualIndex;
    // The remainder takes the sign of actualIndex, hence the correction: with five elements, 7
    // gives 2 and -1 gives 4.
    int index = actualIndex % n;
    return index < 0 ? index + n : index;
}

// The fetched links need no remapping, since copying Links leaves them empty and Awake looks them
// up again.
void ScrollSnap2::RemapReferences(const CloneMap& map) { map.Remap(content); }

void ScrollSnap2::Describe(DumpFields& out) const
{
    out.Set("cellIndex", std::to_string(cellIndex));
    out.Set("actualIndex", std::to_string(actualIndex));
    out.Set("currentIndex", std::to_string(CurrentIndex()));
    out.Set("isLerping", isLerping ? "true" : "false");
    // Operations of both events go into one list, those of onRelease first.
    out.bound = onRelease.Operations();
    for (auto& operation : onLerpComplete.Operations())
        out.bound.push_back(operation);
}
