#include "imaging/LineMask.h"

#include "imaging/RowBands.h"
#include "platform/core/Verify.h"
#include "platform/graphics/Texture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr int kMaxThickenRadius = 64;
// A loose end's direction is taken over this many steps back along its line,
// and a bridge may leave it at up to acos(kAheadCosine) from that direction.
constexpr int kDirectionSteps = 6;
constexpr float kAheadCosine = 0.35f;

// Columns are handled in strips this wide, each strip walking its rows in
// memory order, so the column passes read memory as the row passes do.
constexpr int kStripWidth = 64;

// out[x] = 1 when any (dilate) or every (erode) value within `radius` of x
// along the row is 1. For erosion the values past either end count as 1.
void SlideRow(const uint8_t* in, uint8_t* out, int count, int radius, bool erode)
{
    const int window = 2 * radius + 1;
    const int pad = erode ? 1 : 0;
    auto at = [&](int i) -> int { return i < 0 || i >= count ? pad : in[i]; };
    int sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += at(i);
    for (int i = 0; i < count; ++i) {
        out[i] = static_cast<uint8_t>(erode ? sum == window : sum > 0);
        sum += at(i + radius + 1) - at(i - radius);
    }
}

// The same along the columns [first, last), with one running sum a column.
void SlideColumns(const uint8_t* in, uint8_t* out, int width, int height, int first, int last, int radius, bool erode)
{
    const int window = 2 * radius + 1;
    const int pad = erode ? 1 : 0;
    const int span = last - first;
    std::vector<int> sums(static_cast<size_t>(span), 0);
    auto addRow = [&](int y, int sign) {
        if (y < 0 || y >= height) {
            if (pad)
                for (int& sum : sums)
                    sum += sign;
            return;
        }
        const uint8_t* row = in + static_cast<size_t>(y) * static_cast<size_t>(width) + first;
        for (int x = 0; x < span; ++x)
            sums[static_cast<size_t>(x)] += sign * row[x];
    };
    for (int y = -radius; y <= radius; ++y)
        addRow(y, 1);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = out + static_cast<size_t>(y) * static_cast<size_t>(width) + first;
        for (int x = 0; x < span; ++x)
            row[x] = static_cast<uint8_t>(erode ? sums[static_cast<size_t>(x)] == window : sums[static_cast<size_t>(x)] > 0);
        addRow(y + radius + 1, 1);
        addRow(y - radius, -1);
    }
}

int Strips(int width)
{
    return (width + kStripWidth - 1) / kStripWidth;
}

// One pass of a separable square filter, rows then columns.
void SquareFilter(std::vector<uint8_t>& bits, int width, int height, int radius, bool erode, WorkerPool* pool)
{
    std::vector<uint8_t> across(bits.size());
    ForBands(pool, height, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
            SlideRow(bits.data() + row, across.data() + row, width, radius, erode);
        }
    });
    ForBands(pool, Strips(width), [&](int first, int last) {
        SlideColumns(across.data(), bits.data(), width, height, first * kStripWidth,
            std::min(width, last * kStripWidth), radius, erode);
    });
}

// The 8 neighbours of a pixel as bits, clockwise from the one above in
// picture terms (P2 .. P9 of the thinning's usual drawing): bit 0 is (x, y+1)
// ... which way is "above" does not matter, the rules are symmetric under it.
constexpr int kDx[8] = { 0, 1, 1, 1, 0, -1, -1, -1 };
constexpr int kDy[8] = { 1, 1, 0, -1, -1, -1, 0, 1 };

// For each neighbourhood, whether the centre may go in step 0 and in step 1.
struct ThinningRules {
    std::array<uint8_t, 256> removable[2];
};

constexpr ThinningRules MakeThinningRules()
{
    ThinningRules rules {};
    for (int n = 0; n < 256; ++n) {
        auto p = [n](int i) { return (n >> ((i - 2) & 7)) & 1; }; // p(2) .. p(9)
        int neighbours = 0;
        for (int i = 0; i < 8; ++i)
            neighbours += (n >> i) & 1;
        int transitions = 0;
        for (int i = 0; i < 8; ++i)
            transitions += (((n >> i) & 1) == 0 && ((n >> ((i + 1) & 7)) & 1) == 1) ? 1 : 0;
        // Three neighbours at least, not Zhang and Suen's two: a pixel with
        // two is a line's end (or a hook at it), and ragged ends would
        // otherwise wear away step by step.
        bool shape = neighbours >= 3 && neighbours <= 6 && transitions == 1;
        rules.removable[0][static_cast<size_t>(n)] = shape && p(2) * p(4) * p(6) == 0 && p(4) * p(6) * p(8) == 0;
        rules.removable[1][static_cast<size_t>(n)] = shape && p(2) * p(4) * p(8) == 0 && p(2) * p(6) * p(8) == 0;
    }
    return rules;
}

constexpr ThinningRules kThinning = MakeThinningRules();

}

LineMask::LineMask(int width, int height)
    : m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_bits(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0)
{
}

void LineMask::Close(int radius, WorkerPool* pool)
{
    if (radius <= 0 || m_bits.empty())
        return;
    SquareFilter(m_bits, m_width, m_height, radius, false, pool);
    SquareFilter(m_bits, m_width, m_height, radius, true, pool);
}

void LineMask::RemoveSpecks(int64_t minPixels)
{
    if (minPixels <= 1 || m_bits.empty())
        return;
    // 2 marks a line pixel already reached, so each is visited once.
    std::vector<size_t> stack;
    std::vector<size_t> piece;
    for (size_t start = 0; start < m_bits.size(); ++start) {
        if (m_bits[start] != 1)
            continue;
        piece.clear();
        stack.push_back(start);
        m_bits[start] = 2;
        while (!stack.empty()) {
            size_t i = stack.back();
            stack.pop_back();
            piece.push_back(i);
            int x = static_cast<int>(i % static_cast<size_t>(m_width));
            int y = static_cast<int>(i / static_cast<size_t>(m_width));
            for (int k = 0; k < 8; ++k) {
                int nx = x + kDx[k], ny = y + kDy[k];
                if (nx < 0 || ny < 0 || nx >= m_width || ny >= m_height)
                    continue;
                size_t j = Index(nx, ny);
                if (m_bits[j] == 1) {
                    m_bits[j] = 2;
                    stack.push_back(j);
                }
            }
        }
        uint8_t keep = static_cast<int64_t>(piece.size()) < minPixels ? 0 : 3;
        for (size_t i : piece)
            m_bits[i] = keep;
    }
    for (uint8_t& bit : m_bits)
        bit = bit == 3 ? 1 : 0;
}

void LineMask::FillPockets(int64_t minPixels)
{
    if (minPixels <= 1 || m_bits.empty())
        return;
    // 2 marks a region pixel already reached; 3 a kept region; 4 a filled one.
    std::vector<size_t> stack;
    std::vector<size_t> region;
    for (size_t start = 0; start < m_bits.size(); ++start) {
        if (m_bits[start] != 0)
            continue;
        region.clear();
        stack.push_back(start);
        m_bits[start] = 2;
        while (!stack.empty()) {
            size_t i = stack.back();
            stack.pop_back();
            region.push_back(i);
            int x = static_cast<int>(i % static_cast<size_t>(m_width));
            int y = static_cast<int>(i / static_cast<size_t>(m_width));
            const int nx[4] = { x - 1, x + 1, x, x };
            const int ny[4] = { y, y, y - 1, y + 1 };
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= m_width || ny[k] >= m_height)
                    continue;
                size_t j = Index(nx[k], ny[k]);
                if (m_bits[j] == 0) {
                    m_bits[j] = 2;
                    stack.push_back(j);
                }
            }
        }
        uint8_t mark = static_cast<int64_t>(region.size()) < minPixels ? 4 : 3;
        for (size_t i : region)
            m_bits[i] = mark;
    }
    for (uint8_t& bit : m_bits)
        bit = bit == 3 ? 0 : 1;
}

void LineMask::Thin()
{
    if (m_bits.empty())
        return;
    auto neighbourhood = [this](int x, int y) {
        int n = 0;
        for (int k = 0; k < 8; ++k) {
            int nx = x + kDx[k], ny = y + kDy[k];
            if (nx >= 0 && ny >= 0 && nx < m_width && ny < m_height && m_bits[Index(nx, ny)])
                n |= 1 << k;
        }
        return n;
    };
    // Only pixels on a line's border can go; after a step, only the
    // neighbours of what went can become border.
    std::vector<size_t> candidates;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            if (m_bits[Index(x, y)] && neighbourhood(x, y) != 0xff)
                candidates.push_back(Index(x, y));
    std::vector<uint8_t> queued(m_bits.size(), 0);
    std::vector<size_t> removed;
    std::vector<size_t> next;
    int quietSteps = 0;
    for (int step = 0; quietSteps < 2; step ^= 1) {
        removed.clear();
        for (size_t i : candidates) {
            int x = static_cast<int>(i % static_cast<size_t>(m_width));
            int y = static_cast<int>(i / static_cast<size_t>(m_width));
            if (m_bits[i] && kThinning.removable[step][static_cast<size_t>(neighbourhood(x, y))])
                removed.push_back(i);
        }
        for (size_t i : removed)
            m_bits[i] = 0;
        quietSteps = removed.empty() ? quietSteps + 1 : 0;
        // Pixels kept this step may go in the other step, so they stay.
        next.clear();
        for (size_t i : candidates) {
            if (m_bits[i] && !queued[i]) {
                queued[i] = 1;
                next.push_back(i);
            }
        }
        for (size_t i : removed) {
            int x = static_cast<int>(i % static_cast<size_t>(m_width));
            int y = static_cast<int>(i / static_cast<size_t>(m_width));
            for (int k = 0; k < 8; ++k) {
                int nx = x + kDx[k], ny = y + kDy[k];
                if (nx < 0 || ny < 0 || nx >= m_width || ny >= m_height)
                    continue;
                size_t j = Index(nx, ny);
                if (m_bits[j] && !queued[j]) {
                    queued[j] = 1;
                    next.push_back(j);
                }
            }
        }
        for (size_t i : next)
            queued[i] = 0;
        candidates.swap(next);
    }
}

void LineMask::BridgeEnds(float reach)
{
    if (m_bits.empty() || !(reach >= 1.0f))
        return;
    const int window = static_cast<int>(std::ceil(reach));
    const int ownSteps = 2 * window + 2;
    auto isLine = [this](int x, int y) { return x >= 0 && y >= 0 && x < m_width && y < m_height && m_bits[Index(x, y)]; };
    // Step counts along the line from the end being looked at; -1 unreached.
    std::vector<int> steps(m_bits.size(), -1);
    std::vector<size_t> reached;
    struct Bridge {
        int x0, y0, x1, y1;
    };
    std::vector<Bridge> bridges;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            if (!m_bits[Index(x, y)])
                continue;
            // A loose end: up to three neighbours, all side by side (thinning
            // leaves a hook or a nub at some ends).
            int neighbours = 0, runs = 0;
            for (int k = 0; k < 8; ++k) {
                bool here = isLine(x + kDx[k], y + kDy[k]);
                bool next = isLine(x + kDx[(k + 1) & 7], y + kDy[(k + 1) & 7]);
                neighbours += here ? 1 : 0;
                runs += !here && next ? 1 : 0;
            }
            if (neighbours < 1 || neighbours > 3 || runs != 1)
                continue;
            // The end's own stretch, breadth first along the line.
            reached.clear();
            reached.push_back(Index(x, y));
            steps[Index(x, y)] = 0;
            for (size_t head = 0; head < reached.size(); ++head) {
                size_t i = reached[head];
                if (steps[i] >= ownSteps)
                    continue;
                int px = static_cast<int>(i % static_cast<size_t>(m_width));
                int py = static_cast<int>(i / static_cast<size_t>(m_width));
                for (int k = 0; k < 8; ++k) {
                    int nx = px + kDx[k], ny = py + kDy[k];
                    if (!isLine(nx, ny) || steps[Index(nx, ny)] >= 0)
                        continue;
                    steps[Index(nx, ny)] = steps[i] + 1;
                    reached.push_back(Index(nx, ny));
                }
            }
            // The way the line runs out: from a pixel a few steps back to the end.
            int backX = x, backY = y;
            for (size_t i : reached) {
                if (steps[i] > kDirectionSteps)
                    break;
                backX = static_cast<int>(i % static_cast<size_t>(m_width));
                backY = static_cast<int>(i / static_cast<size_t>(m_width));
            }
            const float dirX = static_cast<float>(x - backX), dirY = static_cast<float>(y - backY);
            const float dirLength = std::hypot(dirX, dirY);
            int bestDistance = std::numeric_limits<int>::max();
            Bridge best {};
            for (int dy = -window; dy <= window; ++dy) {
                for (int dx = -window; dx <= window; ++dx) {
                    int distance = dx * dx + dy * dy;
                    if (distance >= bestDistance || static_cast<float>(distance) > reach * reach)
                        continue;
                    int nx = x + dx, ny = y + dy;
                    if (!isLine(nx, ny) || steps[Index(nx, ny)] >= 0)
                        continue;
                    // Only ahead of the end, within a wide cone: a line
                    // beside or behind it is not what the gap was heading for.
                    float ahead = static_cast<float>(dx) * dirX + static_cast<float>(dy) * dirY;
                    if (dirLength > 0 && ahead < kAheadCosine * std::sqrt(static_cast<float>(distance)) * dirLength)
                        continue;
                    bestDistance = distance;
                    best = { x, y, nx, ny };
                }
            }
            if (bestDistance != std::numeric_limits<int>::max())
                bridges.push_back(best);
            for (size_t i : reached)
                steps[i] = -1;
        }
    }
    for (const Bridge& bridge : bridges) {
        // Bresenham: 8-connected, which is closed to the bucket's flood.
        int x = bridge.x0, y = bridge.y0;
        const int dx = std::abs(bridge.x1 - x), dy = -std::abs(bridge.y1 - y);
        const int sx = x < bridge.x1 ? 1 : -1, sy = y < bridge.y1 ? 1 : -1;
        int error = dx + dy;
        while (true) {
            m_bits[Index(x, y)] = 1;
            if (x == bridge.x1 && y == bridge.y1)
                break;
            int twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                x += sx;
            }
            if (twice <= dx) {
                error += dx;
                y += sy;
            }
        }
    }
}

LineMask LineMask::Thickened(float radius, WorkerPool* pool) const
{
    LineMask result(m_width, m_height);
    if (m_bits.empty())
        return result;
    if (!(radius >= 0.0f))
        radius = 0.0f;
    radius = std::min(radius, static_cast<float>(kMaxThickenRadius));
    const int reach = static_cast<int>(std::floor(radius));
    const int limit = static_cast<int>(std::floor(radius * radius));
    const int far = reach + 1;

    // Vertical distance from each pixel to the nearest line pixel in its
    // column, capped at reach + 1 (anything further cannot count).
    std::vector<uint8_t> vertical(m_bits.size());
    ForBands(pool, Strips(m_width), [&](int firstStrip, int lastStrip) {
        const int first = firstStrip * kStripWidth, last = std::min(m_width, lastStrip * kStripWidth);
        std::vector<int> distance(static_cast<size_t>(last - first), far);
        for (int y = 0; y < m_height; ++y) {
            const uint8_t* bits = m_bits.data() + Index(first, y);
            uint8_t* out = vertical.data() + Index(first, y);
            for (int x = 0; x < last - first; ++x) {
                int& d = distance[static_cast<size_t>(x)];
                d = bits[x] ? 0 : std::min(d + 1, far);
                out[x] = static_cast<uint8_t>(d);
            }
        }
        std::fill(distance.begin(), distance.end(), far);
        for (int y = m_height - 1; y >= 0; --y) {
            const uint8_t* bits = m_bits.data() + Index(first, y);
            uint8_t* out = vertical.data() + Index(first, y);
            for (int x = 0; x < last - first; ++x) {
                int& d = distance[static_cast<size_t>(x)];
                d = bits[x] ? 0 : std::min(d + 1, far);
                out[x] = static_cast<uint8_t>(std::min<int>(out[x], d));
            }
        }
    });
    // Then along each row: the pixel is inside when some column within reach
    // has dx^2 + dy^2 <= radius^2.
    ForBands(pool, m_height, [&](int first, int last) {
        std::vector<int> best(static_cast<size_t>(m_width));
        for (int y = first; y < last; ++y) {
            const uint8_t* v = vertical.data() + Index(0, y);
            std::fill(best.begin(), best.end(), limit + 1);
            for (int dx = -reach; dx <= reach; ++dx) {
                const int dx2 = dx * dx;
                const int from = std::max(0, -dx), to = std::min(m_width, m_width - dx);
                for (int x = from; x < to; ++x) {
                    int dy = v[x + dx];
                    best[static_cast<size_t>(x)] = std::min(best[static_cast<size_t>(x)], dx2 + dy * dy);
                }
            }
            uint8_t* out = result.m_bits.data() + Index(0, y);
            for (int x = 0; x < m_width; ++x)
                out[x] = best[static_cast<size_t>(x)] <= limit ? 1 : 0;
        }
    });
    return result;
}

void LineMask::Add(const LineMask& other)
{
    if (!VERIFY(other.m_width == m_width && other.m_height == m_height, "LineMask::Add needs masks of one size"))
        return;
    for (size_t i = 0; i < m_bits.size(); ++i)
        m_bits[i] |= other.m_bits[i];
}

void LineMask::DrawFrame(int weight)
{
    weight = std::clamp(weight, 0, std::min(m_width, m_height));
    for (int y = 0; y < m_height; ++y) {
        bool edgeRow = y < weight || y >= m_height - weight;
        for (int x = 0; x < m_width; ++x)
            if (edgeRow || x < weight || x >= m_width - weight)
                m_bits[Index(x, y)] = 1;
    }
}

void LineMask::WriteTo(Texture& texture) const
{
    if (!VERIFY(texture.Width() == m_width && texture.Height() == m_height, "LineMask::WriteTo needs a texture of its size"))
        return;
    std::span<Color32> pixels = texture.Pixels();
    const Color32 line(0, 0, 0, 255), paper(255, 255, 255, 255);
    for (size_t i = 0; i < m_bits.size(); ++i)
        pixels[i] = m_bits[i] ? line : paper;
    texture.Apply();
}
