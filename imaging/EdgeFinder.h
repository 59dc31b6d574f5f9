#pragma once

#include "imaging/LineMask.h"

#include <cstdint>
#include <vector>

class WorkerPool;

// The outlines of the shapes in a photo: smoothing, a gradient, thin ridges
// along its strongest direction, and hysteresis, which keeps a faint stretch
// of edge only where it continues a strong one (Canny's method). The result
// is one or two pixels wide and is not yet closed.
class EdgeFinder {
public:
    struct Options {
        // Gaussian smoothing before the gradient, in pixels of the grey
        // picture; more smoothing keeps only the larger shapes' outlines.
        float smoothing = 2.0f;
        // A strong edge is at least this many times the picture's typical
        // gradient (its median, which flat areas and noise set)...
        float strongOverTypical = 6.0f;
        // ... and at least this steep, in grey levels per pixel, so a flat
        // picture with noise gives no edges at all.
        float strongAtLeast = 3.0f;
        // ... and among the steepest `strongShare` of ridge pixels, so a busy
        // picture gives its main outlines, not every texture.
        float strongShare = 0.25f;
        // A faint edge, kept where it joins a strong one, is at least this
        // part of the strong threshold.
        float faintOverStrong = 0.4f;
    };

    // Each channel holds width * height values, row-major (red, green and
    // blue, say). At each pixel the channel that changes most gives the
    // gradient, so a yellow shape against a sky of the same brightness still
    // has its outline.
    [[nodiscard]] static LineMask Find(const std::vector<const std::vector<uint8_t>*>& channels, int width, int height,
        const Options& options, WorkerPool* pool);
};
