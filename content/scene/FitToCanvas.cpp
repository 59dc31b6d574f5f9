/*
 * Recomputes an even scale from the root rectangle's size and the object's own, leaving an object
 * without area as it is.
 */
#include "content/scene/FitToCanvas.h"

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>

void FitToCanvas::Fit()
{
    auto* rt = gameObject().transformAs<RectTransform>();
    if (!rt)
        return;
    const Transform* root = rt;
    while (root->parent() && root->parent()->IsRectTransform())
        root = root->parent();
    Rect canvas = static_cast<const RectTransform*>(root)->rect();
    Rect own = rt->rect();
    if (own.width <= 0 || own.height <= 0)
        return;
    float scale = std::min({1.0f, (canvas.width - 2 * margin) / own.width, (canvas.height - 2 * margin) / own.height});
    // On a canvas narrower than both margins the quotient turns negative, which would mirror the
    // object.
    scale = std::max(scale, 0.1f);
    rt->localScale = {scale, scale, 1};
}
