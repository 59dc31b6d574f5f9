#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Texture;
class WorkerPool;

// A picture's lines as one byte a pixel: 1 where a line (a wall for the
// bucket) is, 0 where the child may colour. Row-major, index x + y * width,
// the same row order as the texture it came from or goes to.
//
// Connectivity follows the bucket: it floods through the four neighbours of
// a pixel, so a region is a 4-connected set of 0 pixels, and a line, which
// only has to stop such a flood, is an 8-connected set of 1 pixels.
class LineMask {
public:
    LineMask() = default;
    LineMask(int width, int height);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool IsLine(int x, int y) const { return m_bits[Index(x, y)] != 0; }
    void Set(int x, int y, bool line) { m_bits[Index(x, y)] = line ? 1 : 0; }
    std::vector<uint8_t>& Bits() { return m_bits; }
    const std::vector<uint8_t>& Bits() const { return m_bits; }

    // Morphological closing with a square of 2 * radius + 1 pixels: every gap
    // of up to 2 * radius pixels between two line ends, or between a line end
    // and a line, is bridged, and lines keep their width. The picture's edge
    // counts as line for the closing's second half, so lines touching it stay.
    void Close(int radius, WorkerPool* pool);

    // Clears every 8-connected piece of line smaller than minPixels: specks
    // of dust, noise and edge crumbs.
    void RemoveSpecks(int64_t minPixels);

    // Fills every 4-connected region smaller than minPixels, pockets too
    // small for a finger to colour.
    void FillPockets(int64_t minPixels);

    // Thins every line to a skeleton about one pixel wide, keeping its
    // 8-connectivity and its ends (Zhang and Suen's two-step thinning, made
    // to keep pixels with only two neighbours, so ends do not wear away).
    void Thin();

    // On a skeleton (after Thin): joins each loose end of a line to the
    // nearest line ahead of it (within 70 degrees of the way the line runs
    // out) and within `reach` pixels, that is not the end's own stretch of
    // line (what lies within 2 * reach + 2 steps along it), with a straight
    // line. A gap in an outline, or between an outline and the line it almost
    // meets, is closed whatever its direction.
    void BridgeEnds(float reach);

    // Every pixel whose centre lies within `radius` of a line pixel's centre:
    // the lines drawn with a round pen 2 * radius wide. Exact for radius up
    // to 64; larger radii are clamped.
    [[nodiscard]] LineMask Thickened(float radius, WorkerPool* pool) const;

    // Adds this mask's lines to `other`'s; both must be the same size.
    void Add(const LineMask& other);

    // A line `weight` pixels wide along all four edges.
    void DrawFrame(int weight);

    // Black (0, 0, 0, 255) lines on white (255, 255, 255, 255).
    void WriteTo(Texture& texture) const;

private:
    size_t Index(int x, int y) const
    {
        return static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(m_width);
    }

    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_bits;
};
