#pragma once

#include "platform/core/Math.h"

#include <cstdint>
#include <span>
#include <vector>

// The areas a child colours in a picture, found once from its outline, and
// whether each has been coloured. An area is what the artist drew: the
// pixels that are nearly white in the outline, 4-connected; the specks
// between touching lines (fewer than kSpeck pixels) do not count. An area
// is coloured when most of its pixels (kColouredShare) differ from the
// outline in the colour layer, whether a fill or strokes put the paint there.
class PictureRegions {
public:
    // A channel at or above this is "nearly white" (0..255).
    static constexpr int kNearlyWhite = 250;
    static constexpr int kSpeck = 40;
    static constexpr float kColouredShare = 0.8f;

    PictureRegions() = default;
    // `outline` is w x h, row 0 at the bottom.
    PictureRegions(std::span<const Color32> outline, int w, int h);

    int Count() const { return static_cast<int>(m_sizes.size()); }
    // How many of the areas are coloured in `colourLayer` (w x h, the same
    // layout as the outline); a layer of another size colours nothing.
    int ColouredCount(std::span<const Color32> outline, std::span<const Color32> colourLayer) const;
    // Every area coloured (and there is at least one).
    bool IsFinished(std::span<const Color32> outline, std::span<const Color32> colourLayer) const;

private:
    // Area index of each pixel, or -1 for lines and specks.
    std::vector<int32_t> m_area;
    std::vector<int32_t> m_sizes;
};
