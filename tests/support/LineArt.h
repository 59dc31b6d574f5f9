#pragma once

#include "platform/graphics/Texture.h"

#include <cstdint>

// Generated colouring pages for fill tests and benchmarks: black outlines on
// white, every outline closed so that a 4-connected fill can never leak
// through it, and one background region around all the shapes.
struct LineArtOptions {
    int width = 1080, height = 1920;
    // Enclosed regions to make; the background is not counted.
    int regions = 70;
    int lineWidth = 3;
    uint64_t seed = 1;
    // Share of the canvas left to the outside background region.
    float backgroundFraction = 0.64f;
    // Grey edge pixels on the outlines; the part darker than the fill
    // tolerance still closes every shape.
    bool antiAliased = false;
};

// A picture and what it is made of. Regions is exact for the pictures drawn
// here: a fill that finds more or fewer components found a leak or a pocket.
struct LineArt {
    Texture Picture;
    // Closed outlines drawn: circles, ellipses and rounded rectangles, alone,
    // nested, overlapping or touching. Straight dividers are not counted.
    int Shapes = 0;
    // Enclosed regions; usually options.regions, fewer only when the canvas
    // is too small to hold that many (which is logged).
    int Regions = 0;
};

// Deterministic from options.seed. Out-of-range options are logged and
// clamped; a background fraction the layout cannot reach is logged and
// replaced by the nearest one it can.
[[nodiscard]] LineArt DrawLineArt(const LineArtOptions& options);
[[nodiscard]] Texture MakeLineArt(const LineArtOptions& options);

// A grid of closed square cells: the pixel (x, y) is line when x % cell or
// y % cell is below `line`, or it lies in the last `line` columns or rows.
// A width of n * cell + line therefore holds n columns of cells. Handy with
// line colours either side of the fill tolerance, such as (199, 199, 199)
// and (200, 200, 200).
[[nodiscard]] Texture MakeGridArt(int width, int height, int cell, int line, Color32 lineColour);

// One black circle outline, centred on the pixel (width / 2, height / 2),
// whose radius is a third of the shorter side: two regions. Along the row and
// the column through the centre the outline is exactly lineWidth pixels.
[[nodiscard]] Texture MakeRingArt(int width, int height, int lineWidth);
