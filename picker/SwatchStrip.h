#pragma once

#include "canvas/PaintModes.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <vector>

class RectTransform;

// The layout of one palette strip: the content panel of the carousel's
// scroll view, holding one swatch per colour or image. Setup lines the
// swatches up once; afterwards the carousel moves single swatches from one
// end to the other and keeps `_pagePositions` current.
//
// After Setup, for a vertical strip: rtChildren[i] is named i and carries
// ColorInfo ID i; _pagePositions[ID] is that swatch's anchored position,
// also once it has been moved to the other end; the strip's sibling order
// runs from the lowest swatch on screen to the highest. rtChildren never
// changes order. Swatches are anchored at the strip's centre, so their
// anchored position is their offset from the strip's pivot.
class SwatchStrip : public ComponentOf<SwatchStrip> {
public:
    const char* TypeName() const override { return "SwatchStrip"; }

    ::DrawMode drawMode = ::DrawMode::Default;
    // Indexed by swatch ID, layout units: the snap targets.
    std::vector<Vector2> _pagePositions;
    // The swatches in layout order; index = ID.
    std::vector<RectTransform*> rtChildren;
    float itemSpacing = 0;
    float horizontalMargin = 0;
    float verticalMargin = 0;
    bool vertical = true;
    // Given to every swatch.
    Vector2 Size {100, 100};

    // Lines up the strip's children, which must already be its swatches.
    void Setup();

    int CurrentPage() const { return m_currentPage; }
    void SetCurrentPage(int page) { m_currentPage = page; }
    float ItemSpacing() const { return itemSpacing; }
    float HorizontalMargin() const { return horizontalMargin; }
    float VerticalMargin() const { return verticalMargin; }
    bool Horizontal() const { return m_horizontal; }
    bool Vertical() const { return vertical; }
    float Width() const { return m_width; }
    float Height() const { return m_height; }
    float ChildWidth() const { return m_childWidth; }
    float ChildHeight() const { return m_childHeight; }

    void RemapReferences(const CloneMap& map) override;
    void Describe(DumpFields& out) const override;

private:
    int m_currentPage = 0;
    RectTransform* m_rect = nullptr;
    float m_width = 0;
    float m_height = 0;
    float m_childWidth = 0;
    float m_childHeight = 0;
    bool m_horizontal = false;
};
