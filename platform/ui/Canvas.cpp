#include "platform/ui/Canvas.h"

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

RectTransform& Canvas::rectTransform() const
{
    auto* rt = gameObject().transformAs<RectTransform>();
    assert(rt && "a canvas needs a RectTransform");
    return *rt;
}

void Canvas::FitToScreen(int screenWidth, int screenHeight)
{
    RectTransform& rt = rectTransform();
    m_scale = screenHeight > 0 ? static_cast<float>(screenHeight) / referenceHeight : 1.0f;
    rt.pivot = {0.5f, 0.5f};
    rt.sizeDelta = {static_cast<float>(screenWidth) / m_scale, referenceHeight};
    rt.localScale = {1, 1, 1};
    rt.rootScreenScale = m_scale;
    rt.rootScreenPivot = {static_cast<float>(screenWidth) * 0.5f, static_cast<float>(screenHeight) * 0.5f};
}
