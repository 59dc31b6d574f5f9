/*
 * Sways a rectangle about its starting position on a figure of eight, y swinging twice for each
 * swing of x; the clock gives the position, so no error builds up.
 */
#include "content/scene/Drift.h"

#include "platform/core/Engine.h"
#include "platform/ui/RectTransform.h"

#include <cmath>

void Drift::Start()
{
    if (auto* rt = gameObject().transformAs<RectTransform>())
        m_origin = rt->anchoredPosition;
}

void Drift::Update()
{
    auto* rt = gameObject().transformAs<RectTransform>();
    if (!rt || period <= 0)
        return;
    float t = static_cast<float>(Time::time()) * 2 * Mathf::PI / period + phase;
    rt->anchoredPosition = m_origin + Vector2 {amplitude.x * std::sin(t), amplitude.y * std::sin(2 * t)};
}
