#pragma once

#include "platform/graphics/Raster.h"

#include <functional>
#include <vector>

class Canvas;
class GameObject;
class Graphic;

// The state inherited down the interface tree during a walk.
struct UiWalkState {
    float alpha = 1;            // product of the canvas groups above
    bool blocksRaycasts = true; // every canvas group above blocks hits
    IntRect clip;               // screen pixels; masks narrow it
};

// Visits every enabled graphic of the active objects under `canvas`, in
// drawing order (parents before children, siblings in order).
void WalkCanvas(const Canvas& canvas, const IntRect& screen, const std::function<void(const Graphic&, const UiWalkState&)>& visit);

// Every active screen canvas (a root object without a target texture), back
// to front (by sorting order, then hierarchy order).
std::vector<Canvas*> ActiveCanvases();
// Every active canvas that draws into a target texture, wherever it sits.
std::vector<Canvas*> TargetCanvases();
