/*
 * Gathers a strip's children as swatches, gives them one size and spaces them evenly along one
 * axis. Setup first collects and measures, then places each swatch by its index. For a vertical
 * strip it also numbers the swatches and records their resting positions as snap targets. Size,
 * spacing and margins have to be set beforehand, because they are read only during that call.
 */
#include "picker/SwatchStrip.h"

#include "picker/ColorInfo.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/RectTransform.h"

#include <string>

void SwatchStrip::Setup()
{
    m_rect = gameObject().transformAs<RectTransform>();
    if (!m_rect) {
        Debug::Log("The swatch strip '" + gameObject().Path() + "' is not an interface object; it cannot lay out its swatches");
        return;
    }
    rtChildren.clear();
    for (auto& child : gameObject().Children()) {
        auto* rt = child->transformAs<RectTransform>();
        if (!rt) {
            Debug::Log("The swatch strip '" + gameObject().Path() + "' skips '" + child->name + "', which is not an interface object");
            continue;
        }
        // With both anchors at one point, sizeDelta is the swatch's whole size, so the first
        // swatch measured below stands for all of them.
        rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
        rt->sizeDelta = Size;
        rtChildren.push_back(rt);
    }
    Rect own = m_rect->rect();
    m_width = own.width - 2 * horizontalMargin;
    m_height = own.height - 2 * verticalMargin;
    m_horizontal = !vertical;
    _pagePositions.clear();
    if (rtChildren.empty()) {
        m_childWidth = m_childHeight = 0;
        Debug::Log("The swatch strip '" + gameObject().Path() + "' has no swatches to lay out");
        return;
    }
    Rect first = rtChildren[0]->rect();
    m_childWidth = first.width;
    m_childHeight = first.height;

    if (vertical) {
        _pagePositions.resize(rtChildren.size());
        for (size_t i = 0; i < rtChildren.size(); ++i) {
            RectTransform& rt = *rtChildren[i];
            // The first swatch rests on the bottom margin: for an inner height of 1000, swatches
            // of 100 and spacing 10, the centres lie at -450, -340, -230.
            rt.anchoredPosition.y = -m_height / 2 + m_childHeight / 2 + (m_childHeight + itemSpacing) * static_cast<float>(i);
            // Skipped children take no number, so name, ID and index in rtChildren agree.
            rt.gameObject().name = std::to_string(i);
            if (auto* info = rt.gameObject().GetComponent<ColorInfo>()) {
                info->ID = static_cast<int32_t>(i);
                info->drawMode = drawMode;
            }
            _pagePositions[i] = rt.anchoredPosition;
        }
        return;
    }
    // Every strip of the game runs vertically; a horizontal one is only
    // lined up, with no snap targets.
    for (size_t i = 0; i < rtChildren.size(); ++i)
        rtChildren[i]->anchoredPosition.x = -m_width / 2 + m_childWidth / 2 + (m_childWidth + itemSpacing) * static_cast<float>(i);
}

// The measured sizes and positions are plain values; only these pointers need translating for a
// copy.
void SwatchStrip::RemapReferences(const CloneMap& map)
{
    map.Remap(rtChildren);
    map.Remap(m_rect);
}

void SwatchStrip::Describe(DumpFields& out) const
{
    out.Set("drawMode", std::to_string(static_cast<int>(drawMode)));
    out.Set("currentPage", std::to_string(m_currentPage));
    out.Set("swatches", std::to_string(rtChildren.size()));
}
