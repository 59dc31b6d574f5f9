#pragma once

#include "platform/core/Math.h"

// The colouring screen's frame, in canvas units: the tool strip on the left
// and the palette on the right are kBarWidth wide, the buttons' bar at the
// top kTopBar high; the drawing area is what is left.
namespace ColouringLayout {
constexpr float kBarWidth = 100;
constexpr float kTopBar = 124;
inline const Color kStripColour {1.0f, 0.97f, 0.90f, 1};
}
