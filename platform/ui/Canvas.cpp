/*
 * Sizes a canvas's root rectangle and gives its RectTransform the scale and pivot that map units
 * to pixels. Waking makes the first fit, to the target texture if there is one and otherwise to
 * the screen.
 */
#include "platform/ui/Canvas.h"

#include "platform/core/GameObject.h"
#include "platform/core/Screen.h"
#include "platform/graphics/RenderTexture.h"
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
    rt.isCanvasRoot = true;
    // With referenceHeight 1200, a 1920 x 1080 screen gives 1080 / 1200 = 0.9 and a width of 1920
    // / 0.9 = 2133.3 units. A screen height of 0 gives 1, so the width is not divided by zero.
    m_scale = screenHeight > 0 ? static_cast<float>(screenHeight) / referenceHeight : 1.0f;
    rt.pivot = {0.5f, 0.5f};
    rt.sizeDelta = {static_cast<float>(screenWidth) / m_scale, referenceHeight};
    rt.localScale = {1, 1, 1};
    rt.rootScreenScale = m_scale;
    rt.rootScreenPivot = {static_cast<float>(screenWidth) * 0.5f, static_cast<float>(screenHeight) * 0.5f};
}

void Canvas::FitToTarget()
{
    if (!targetTexture)
        return;
    int w = targetTexture->Width(), h = targetTexture->Height();
    RectTransform& rt = rectTransform();
    rt.isCanvasRoot = true;
    m_scale = 1;
    rt.pivot = {0.5f, 0.5f};
    rt.sizeDelta = {static_cast<float>(w), static_cast<float>(h)};
    rt.localScale = {1, 1, 1};
    rt.rootScreenScale = 1;
    rt.rootScreenPivot = {static_cast<float>(w) * 0.5f, static_cast<float>(h) * 0.5f};
}

void Canvas::Awake()
{
    if (targetTexture)
        FitToTarget();
    else
        FitToScreen(Screen::width(), Screen::height());
}
