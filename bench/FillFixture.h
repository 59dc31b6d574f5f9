#pragma once

#include "support/LineArt.h"
#include "support/ReferenceFill.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// What every fill benchmark works on, built once per run: the default
// generated line art (1080 x 1920, 70 regions, 3 px lines, seed 1), a seed
// in its background and the same picture as one byte per pixel.

struct FillPoint {
    int X = 0;
    int Y = 0;
};

inline const Texture& FillPicture()
{
    static const Texture picture = MakeLineArt(LineArtOptions {});
    return picture;
}

// The background pixel nearest the middle of the picture: a tap on the
// background, the largest region and so the slowest fill of the picture.
inline FillPoint FillSeed()
{
    static const FillPoint seed = [] {
        const Texture& picture = FillPicture();
        // The corner is always background: the shapes keep clear of the edges.
        std::vector<uint8_t> background = ReferenceFill(picture, 0, 0);
        FillPoint best;
        long bestDistance = -1;
        for (int y = 0; y < picture.Height(); ++y) {
            for (int x = 0; x < picture.Width(); ++x) {
                if (background[static_cast<size_t>(x + y * picture.Width())] == 0)
                    continue;
                long dx = x - picture.Width() / 2, dy = y - picture.Height() / 2;
                if (bestDistance < 0 || dx * dx + dy * dy < bestDistance) {
                    bestDistance = dx * dx + dy * dy;
                    best = {x, y};
                }
            }
        }
        return best;
    }();
    return seed;
}

// max(r, g, b) of every pixel, index x + y * width: a pixel is a wall to the
// reference fill exactly when this is below the tolerance.
inline const std::vector<uint8_t>& FillChannel()
{
    static const std::vector<uint8_t> channel = [] {
        std::vector<uint8_t> bytes;
        for (Color32 c : FillPicture().Pixels())
            bytes.push_back(std::max(c.r, std::max(c.g, c.b)));
        return bytes;
    }();
    return channel;
}

// ReferenceFill of FillPicture from FillSeed, the mask every fill must equal.
inline const std::vector<uint8_t>& FillReferenceMask()
{
    static const std::vector<uint8_t> mask = ReferenceFill(FillPicture(), FillSeed().X, FillSeed().Y);
    return mask;
}
