#pragma once

#include "platform/core/Math.h"

// Where the drawn edges of the stretched card art lie, so that layouts keep
// their controls clear of them. Both arts are stretched over their boxes, so
// each edge is a fixed fraction of the box.
namespace PanelArt {

// art/panel.svg, 900 x 1100 art pixels, behind every menu panel's box: a
// stitched (dashed) border whose inner edge runs 67 art pixels in from the
// sides, 63 from the top and 81 from the bottom.
constexpr Vector2 kPanelArtSize {900, 1100};
constexpr float kStitchInnerSide = 67;
constexpr float kStitchInnerTop = 63;
constexpr float kStitchInnerBottom = 81;

// art/tile.svg, 240 x 240, behind gallery pictures and more-games entries:
// a coloured rim around a white face that starts 21 art pixels in from the
// sides, 19 from the top and 23 from the bottom (the rim and its shadow).
constexpr Vector2 kTileArtSize {240, 240};
constexpr float kTileFaceSide = 21;
constexpr float kTileFaceTop = 19;
constexpr float kTileFaceBottom = 23;

// A box's inside, in its own units with the origin at its centre (y up).
constexpr Rect Inset(Vector2 boxSize, Vector2 artSize, float side, float top, float bottom)
{
    float sx = boxSize.x / artSize.x;
    float sy = boxSize.y / artSize.y;
    return {-boxSize.x * 0.5f + side * sx, -boxSize.y * 0.5f + bottom * sy, boxSize.x - 2 * side * sx,
        boxSize.y - (top + bottom) * sy};
}

// The part of a panel box of `boxSize` units inside its stitches.
constexpr Rect InsideStitches(Vector2 boxSize)
{
    return Inset(boxSize, kPanelArtSize, kStitchInnerSide, kStitchInnerTop, kStitchInnerBottom);
}

// The white face of a tile card of `cardSize` units.
constexpr Rect TileFace(Vector2 cardSize)
{
    return Inset(cardSize, kTileArtSize, kTileFaceSide, kTileFaceTop, kTileFaceBottom);
}

}
