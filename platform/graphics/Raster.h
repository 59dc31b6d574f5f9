#pragma once

#include "platform/core/Math.h"
#include "platform/graphics/Texture.h"

// The software rasteriser the interface is composed with. Coordinates are
// destination pixels with the origin at the bottom-left and y up, like the
// texture rows; pixel (x, y) covers [x, x+1) x [y, y+1) and its centre is at
// (x + 0.5, y + 0.5).
//
// Edges are anti-aliased by coverage: a pixel that a rect covers partly is
// drawn with its opacity scaled by the covered area, so a button moving or
// scaling by fractions of a pixel changes smoothly instead of popping. A rect
// on whole pixels covers them fully and touches nothing else. The clip is in
// whole pixels and cuts hard.
//
// Blending is source-over of straight-alpha colours onto a straight-alpha
// destination whose alpha is updated too (a = sa + da * (1 - sa)). Sources are
// premultiplied before they are filtered, so bilinear filtering next to
// transparent texels never pulls in their (invisible) colour as a dark fringe.
// Arithmetic is 8-bit fixed point with rounding. Fill colours are converted
// the way Color32 converts them (truncating), so an opaque fill shows exactly
// Color32(color); 50% white over black is 127 from a fill and 128 from a
// texture tinted to half opacity.

// A half-open rectangle of whole pixels: x0 <= x < x1, y0 <= y < y1.
struct IntRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    // The clip that lets a draw reach every pixel of `texture`.
    static IntRect Of(const Texture& texture) { return {0, 0, texture.Width(), texture.Height()}; }
    constexpr bool IsEmpty() const { return x1 <= x0 || y1 <= y0; }
    constexpr bool operator==(const IntRect&) const = default;
};

// Sets every pixel of `dst` to `color`, with no blending.
void ClearTexture(Texture& dst, Color32 color);

// Blends `color` (straight alpha, channels clamped to 0..1) over `rect`.
// Rects with no area, or with a negative size, draw nothing.
void FillRect(Texture& dst, const Rect& rect, Color color, const IntRect& clip);

// Draws the sub-rectangle `sourceUV` (0..1, v up) of `source` stretched over
// `rect`, multiplied by `tint` (channels clamped to 0..1; tint.a scales the
// opacity). Samples are bilinear when source.filterMode is Bilinear and the
// nearest texel otherwise; coordinates outside the texture follow its
// wrapMode. A negative sourceUV size mirrors the image. Bilinear filtering is
// not an area filter, so shrinking below half size starts to skip texels.
void DrawTexture(Texture& dst, const Rect& rect, const Texture& source, const Rect& sourceUV, Color tint,
    const IntRect& clip);

// Replaces every pixel of `dst` with `source` stretched over the whole of it,
// filtered per source.filterMode. Edges are always clamped, since a copy must
// not pull the opposite edge in. An empty source leaves `dst` as it was.
void StretchCopy(Texture& dst, const Texture& source);
