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

// The top bar's buttons: kTopButton square, kTopEdge below the top and in
// from the sides, kTopGap apart. Back is at the left, undo and clear at the
// right. The camera and replay buttons sit side by side, kTopGap apart, in
// the middle of the room between back and undo, so the space either side
// of the pair is the same (67 units on a 9:16 screen, 675 units wide).
constexpr float kTopButton = 96;
constexpr float kTopEdge = 14;
constexpr float kTopGap = 16;
// The pair's middle, from the screen's middle: halfway between back's right
// edge and undo's left edge.
constexpr float kKeepPairMiddle = ((kTopEdge + kTopButton) - (kTopEdge + 2 * kTopButton + kTopGap)) / 2;
// The gallery icon the save sign shows over the picture, square.
constexpr float kAlbumIcon = 170;

// The space the drawing area leaves at the bottom for the banner; the side
// bars keep their controls above it as well, so the banner hides none.
inline float BannerReserve(float canvasHeight) { return Painter::BannerReserve(canvasHeight); }
}
