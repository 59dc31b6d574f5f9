#pragma once

#include "canvas/Painter.h"
#include "platform/graphics/Texture.h"

#include <cstdint>
#include <vector>

// The fill that faster fills are checked against: as plain as a flood fill
// can be, so that it is correct by inspection.

// The game's own threshold; the rule that applies it below is this file's.
constexpr int kReferenceTolerance = static_cast<int>(Painter::kDefaultTolerance);

// A pixel stops the fill when its red, green and blue are all below the
// tolerance; alpha does not count.
constexpr bool IsReferenceWall(Color32 c, int tolerance = kReferenceTolerance)
{
    return c.r < tolerance && c.g < tolerance && c.b < tolerance;
}

// 4-connected breadth-first fill from (seedX, seedY). Returns one byte per
// pixel, index x + y * width like the texture: 1 where filled, 0 elsewhere.
// A seed on a wall fills nothing; a seed outside the texture is logged and
// fills nothing.
[[nodiscard]] std::vector<uint8_t> ReferenceFill(const Texture& texture, int seedX, int seedY,
    int tolerance = kReferenceTolerance);

// Number of 4-connected components of pixels that are not walls.
[[nodiscard]] int CountRegions(const Texture& texture, int tolerance = kReferenceTolerance);
