#pragma once

#include "platform/core/Math.h"
#include "canvas/Painter.h"

// The colouring screen's frame, in canvas units: the tool strip on the left
// and the palette on the right are kBarWidth wide, the buttons' bar at the
// top kTopBar high; the drawing area is what is left. Every control is at
// least kMinControl square: 72 pixels on a 960-pixel-high screen, where a
// unit is 0.8 pixels, enough for a small child's finger.
namespace ColouringLayout {
constexpr float kMinControl = 90;
constexpr float kBarWidth = 120;
constexpr float kTopBar = 124;
inline const Color kStripColour {1.0f, 0.97f, 0.90f, 1};

// The space the drawing area leaves at the bottom for the banner; the side
// bars keep their controls above it as well, so the banner hides none.
inline float BannerReserve(float canvasHeight) { return Painter::BannerReserve(canvasHeight); }
}
