/*
 * Lists the canvases to draw and walks a canvas's objects depth first, passing each enabled
 * graphic to a callback with the opacity, raycast flag and clip it inherits. That state is copied
 * at every level, so a group or mask affects its own object and what lies below, never its
 * siblings. WalkCanvas does not test whether the canvas component is enabled; the two listing
 * functions do.
 */
#include "platform/ui/UiWalk.h"

#include "platform/core/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace {
IntRect Intersect(const IntRect& a, const IntRect& b)
{
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

void Walk(const GameObject& object, UiWalkState state, const std::function<void(const Graphic&, const UiWalkState&)>& visit,
    bool isRoot)
{
    if (!object.activeSelf())
        return;
    // A canvas inside another one draws on its own (into its target).
    if (!isRoot && object.GetComponent<Canvas>())
        return;
    if (auto* group = object.GetComponent<CanvasGroup>(); group && group->enabled()) {
        // Under a parent at 0.5, a group at 0.8 gives 0.4, or 0.8 if it ignores its parents. The
        // clip is left alone, so masks above still apply.
        if (group->ignoreParentGroups) {
            state.alpha = group->alpha;
            state.blocksRaycasts = group->blocksRaycasts;
        } else {
            state.alpha *= group->alpha;
            state.blocksRaycasts = state.blocksRaycasts && group->blocksRaycasts;
        }
    }
    if (auto* mask = object.GetComponent<RectMask2D>(); mask && mask->enabled()) {
        if (auto* rt = object.transformAs<RectTransform>()) {
            Rect r = rt->ScreenRect();
            // Rounded outwards to keep partly covered edge pixels: 10.4 to 20.2 becomes 10 to 21.
            IntRect m {static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)),
                static_cast<int>(std::ceil(r.xMax())), static_cast<int>(std::ceil(r.yMax()))};
            // Done before the visits below, so a mask also clips the graphics on its own object.
            state.clip = Intersect(state.clip, m);
        }
    }
    for (auto& c : object.Components()) {
        if (auto* g = dynamic_cast<const Graphic*>(c.get()); g && g->enabled())
            visit(*g, state);
    }
    for (auto& child : object.Children())
        Walk(*child, state, visit, false);
}
}

void WalkCanvas(const Canvas& canvas, const IntRect& screen, const std::function<void(const Graphic&, const UiWalkState&)>& visit)
{
    UiWalkState state;
    state.clip = screen;
    Walk(canvas.gameObject(), state, visit, true);
}

std::vector<Canvas*> ActiveCanvases()
{
    std::vector<Canvas*> canvases;
    for (GameObject* root : Engine::Current().RootObjects()) {
        if (!root->activeSelf())
            continue;
        if (auto* c = root->GetComponent<Canvas>(); c && c->enabled() && !c->targetTexture)
            canvases.push_back(c);
    }
    // Stable, so canvases of equal order keep the order of their root objects.
    std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return canvases;
}

std::vector<Canvas*> TargetCanvases()
{
    std::vector<Canvas*> canvases;
    // Taken from the end, so the last root is searched first and the result is not sorted.
    std::vector<GameObject*> stack = Engine::Current().RootObjects();
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // Skipping here also leaves out everything below an inactive object.
        if (!o->activeSelf())
            continue;
        if (auto* c = o->GetComponent<Canvas>(); c && c->enabled() && c->targetTexture)
            canvases.push_back(c);
        for (auto& child : o->Children())
            stack.push_back(child.get());
    }
    return canvases;
}
