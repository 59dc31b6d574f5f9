/*
 * Turns the banner's pixel height into canvas units and sets the strip's height from it again
 * every frame, so a resized window is followed without any event.
 */
#include "content/scene/AboveBanner.h"

#include "ads/AdManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Screen.h"
#include "platform/services/AdsSdk.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>

namespace {
// The canvas above `object`, or null.
const Canvas* CanvasAbove(const GameObject& object)
{
    for (const GameObject* o = &object; o; o = o->parent()) {
        if (auto* canvas = o->GetComponent<Canvas>())
            return canvas;
    }
    return nullptr;
}
}

float AboveBanner::BannerUnits(float screenHeight, float referenceHeight)
{
    if (screenHeight <= 0)
        return 0;
    float standard = Screen::dpi() / 160.0f * static_cast<float>(AdsSize::Banner().Height);
    // The standard height is a floor. At 320 dpi a 50-unit banner is 100 pixels, which is 125
    // units on a 960-pixel screen with a 1200-unit canvas.
    float pixels = AdManager::instance ? std::max(AdManager::instance->HeightBanner, standard) : standard;
    return pixels * referenceHeight / screenHeight;
}

void AboveBanner::Place()
{
    auto* rt = gameObject().transformAs<RectTransform>();
    const Canvas* canvas = CanvasAbove(gameObject());
    if (!rt || !canvas)
        return;
    rt->anchoredPosition.y = gap + BannerUnits(static_cast<float>(Screen::height()), canvas->referenceHeight);
}
