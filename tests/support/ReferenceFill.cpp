/*
 * Computes flood fills and counts regions with one shared breadth-first search, FillFrom.
 * ReferenceFill runs it once from a checked seed, while CountRegions runs it from each open pixel
 * that no earlier search has reached. The byte mask is both the result and the record of visited
 * pixels.
 */
#include "support/ReferenceFill.h"

#include "platform/core/Log.h"

#include <string>

namespace {

// Marks the component of `seed` in `mask` with 1. The seed must be fillable
// and not yet marked. A pixel is marked when it is queued, so none is queued
// twice.
void FillFrom(const Texture& texture, int seed, int tolerance, std::vector<uint8_t>& mask)
{
    const int width = texture.Width();
    const int height = texture.Height();
    std::span<const Color32> pixels = texture.Pixels();
    std::vector<int> queue {seed};
    mask[static_cast<size_t>(seed)] = 1;
    // Indexed rather than iterated, because push_back can reallocate the vector while it is being
    // walked.
    for (size_t head = 0; head < queue.size(); ++head) {
        int x = queue[head] % width;
        int y = queue[head] / width;
        const int neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& [nx, ny] : neighbours) {
            // Must come before the index is formed: at width 5, the neighbour (5, 0) would become
            // index 5, which is pixel (0, 1) on the next row.
            if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                continue;
            int index = nx + ny * width;
            if (mask[static_cast<size_t>(index)] != 0 || IsReferenceWall(pixels[static_cast<size_t>(index)], tolerance))
                continue;
            mask[static_cast<size_t>(index)] = 1;
            queue.push_back(index);
        }
    }
}

}

std::vector<uint8_t> ReferenceFill(const Texture& texture, int seedX, int seedY, int tolerance)
{
    std::vector<uint8_t> mask(texture.Pixels().size(), 0);
    if (seedX < 0 || seedY < 0 || seedX >= texture.Width() || seedY >= texture.Height()) {
        Debug::Log("ReferenceFill: seed (" + std::to_string(seedX) + ", " + std::to_string(seedY) + ") is outside the "
            + std::to_string(texture.Width()) + "x" + std::to_string(texture.Height()) + " texture; nothing filled");
        return mask;
    }
    // FillFrom marks its seed without testing it, so a wall has to be turned away here.
    if (IsReferenceWall(texture.GetPixel(seedX, seedY), tolerance))
        return mask;
    FillFrom(texture, seedX + seedY * texture.Width(), tolerance, mask);
    return mask;
}

int CountRegions(const Texture& texture, int tolerance)
{
    std::vector<uint8_t> seen(texture.Pixels().size(), 0);
    std::span<const Color32> pixels = texture.Pixels();
    int regions = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (seen[i] != 0 || IsReferenceWall(pixels[i], tolerance))
            continue;
        // Marks the whole component in the shared mask, so its remaining pixels are skipped and it
        // counts once.
        FillFrom(texture, static_cast<int>(i), tolerance, seen);
        ++regions;
    }
    return regions;
}
