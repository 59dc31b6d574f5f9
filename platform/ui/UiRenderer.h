#pragma once

#include "platform/graphics/Raster.h"

#include <cstdint>
#include <vector>

class Canvas;
class Graphic;
class Texture;

// Draws every active canvas of the current scene over `target`, back to
// front. Rectangles are fitted to the target's size first.
void RenderCanvases(Texture& target);
// Draws every active canvas that has a target texture into its target,
// which is first cleared to transparent.
void RenderTargetCanvases();

// One graphic as its canvas draws it this frame.
struct UiDrawItem {
    const Graphic* graphic = nullptr;
    float alpha = 1; // of the canvas groups above
    // The pixels it may touch: its drawn area inside the masks above and the
    // target. It is drawn clipped to these, so nothing outside them depends
    // on it.
    IntRect area;
    // Its draw inputs and the state above: two items with the same
    // signature and area draw the same pixels.
    uint64_t signature = 0;
};

// Appends the graphics `canvas` draws over `target` (whose whole is
// `screen`), in drawing order, leaving out those the walk hides (a
// transparent group, a mask with nothing inside). The canvas must be fitted
// to its target first.
void CollectDrawItems(const Canvas& canvas, const IntRect& screen, std::vector<UiDrawItem>& out);
// Draws `item` into `target`, touching nothing outside `within`.
void DrawItem(Texture& target, const UiDrawItem& item, const IntRect& within);
