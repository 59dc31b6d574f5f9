#include "widgets/DynamicScrollView.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <vector>

GameObject* DynamicScrollView::ItemParent() const { return gridLayout ? &gridLayout->gameObject() : nullptr; }

bool DynamicScrollView::HasList(const char* operation) const
{
    if (gridLayout)
        return true;
    if (!m_warned) {
        m_warned = true;
        Debug::Log("DynamicScrollView '" + gameObject().Path() + "': " + operation
            + " without a grid layout; set gridLayout to the layout on the list's content");
    }
    return false;
}

int DynamicScrollView::ItemCount() const
{
    int n = 0;
    // Items destroyed this frame are still children until the frame ends.
    ItemParent()->ForEachChild([&n](GameObject& child) {
        if (!child.IsDestroyed())
            ++n;
    });
    return n;
}

void DynamicScrollView::InitializeList()
{
    ClearOldElement();
    for (int k = 1; k <= noOfItems; ++k)
        InitializeNewItem(std::to_string(k));
    SetContentHeight();
}

void DynamicScrollView::ClearOldElement()
{
    if (!HasList("ClearOldElement"))
        return;
    GameObject& parent = *ItemParent();
    std::vector<GameObject*> children;
    parent.ForEachChild([&children](GameObject& child) { children.push_back(&child); });
    for (GameObject* child : children)
        gameObject().engine().Destroy(*child);
}

void DynamicScrollView::SetContentHeight()
{
    if (!HasList("SetContentHeight"))
        return;
    if (!content) {
        Debug::Log("DynamicScrollView '" + gameObject().Path() + "' has no content rectangle to size");
        return;
    }
    int n = ItemCount();
    float height = gridLayout->cellSize.y * static_cast<float>(n) + gridLayout->spacing.y * static_cast<float>(n - 1);
    // The size of the rectangle itself, whatever its anchors span.
    Rect r = content->rect();
    content->sizeDelta.x = kContentWidth - (r.width - content->sizeDelta.x);
    content->sizeDelta.y = height - (r.height - content->sizeDelta.y);
}

void DynamicScrollView::InitializeNewItem(const std::string& name)
{
    if (!HasList("InitializeNewItem"))
        return;
    if (!item) {
        Debug::Log("DynamicScrollView '" + gameObject().Path() + "' has no item template; the list stays empty");
        return;
    }
    GameObject& copy = gameObject().engine().Instantiate(*item, ItemParent());
    copy.name = name;
    // An item that stands in the interface keeps its place on screen; a
    // template outside it has none, and the grid places every item anyway.
    if (const Transform* itemParent = item->transform().parent(); itemParent && itemParent->IsRectTransform())
        copy.transform().SetPosition(item->transform().position());
    copy.transform().localScale = Vector3::One();
    copy.SetActive(true);
}

void DynamicScrollView::AddNewElement()
{
    if (!HasList("AddNewElement"))
        return;
    // Counted like the content height, so an item appended in the frame the
    // list was rebuilt follows the new items, not the ones on their way out.
    InitializeNewItem(std::to_string(ItemCount() + 1));
    SetContentHeight();
    if (!scrollRect) {
        Debug::Log("DynamicScrollView '" + gameObject().Path() + "' has no scroll view to glide to the new item");
        return;
    }
    StartRoutine(MoveTowardsTarget(kGlideSeconds, scrollRect->verticalNormalizedPosition(), 0));
}

Routine DynamicScrollView::MoveTowardsTarget(float time, float from, float target)
{
    // The scroll view may be removed while the glide runs.
    ScrollRect* view = scrollRect;
    Liveness viewLife = view ? view->Life() : Liveness {};
    if (!viewLife.IsAlive())
        co_return;
    if (!(time > 0) || !std::isfinite(time)) {
        view->SetVerticalNormalizedPosition(target);
        co_return;
    }
    float i = 0;
    float rate = 1 / time;
    while (i < 1 && viewLife.IsAlive()) {
        i += rate * Time::deltaTime();
        view->SetVerticalNormalizedPosition(from + (target - from) * std::min(i, 1.0f));
        co_await NextFrame();
    }
}

void DynamicScrollView::RemapReferences(const CloneMap& map)
{
    map.Remap(item);
    map.Remap(gridLayout);
    map.Remap(content);
    map.Remap(scrollRect);
}

void DynamicScrollView::Describe(DumpFields& out) const { out.Set("noOfItems", std::to_string(noOfItems)); }
