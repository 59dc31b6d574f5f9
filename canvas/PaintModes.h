#pragma once

#include <cstdint>

// The canvas tool: how the pointer paints.
enum class Mode : int32_t {
    Brush = 0,     // strokes along the pointer, soft edge
    Pen = 1,       // strokes along the pointer, radius 5
    FloodFill = 2, // the bucket: one fill of the locked region per press
    Futre = 3,     // strokes like the brush with a hard edge, no press sound
};

// The kind of paint.
enum class DrawMode : int32_t {
    Default = 0,          // the swatch colour
    Glitter = 1,          // a glitter texture
    AnimationGlitter = 2, // the swatch colour, and the star layer sparkles there
    Pattern = 3,          // a pattern texture
};
