#include "imaging/LineMask.h"

#include "platform/core/Random.h"
#include "platform/core/WorkerPool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Draws a line of the given width from (x0, y0) to (x1, y1): every pixel
// whose centre lies within width / 2 of the segment.
void DrawSegment(LineMask& mask, float x0, float y0, float x1, float y1, float width)
{
    for (int y = 0; y < mask.Height(); ++y) {
        for (int x = 0; x < mask.Width(); ++x) {
            float px = static_cast<float>(x) + 0.5f - x0, py = static_cast<float>(y) + 0.5f - y0;
            float dx = x1 - x0, dy = y1 - y0;
            float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
            if (std::hypot(px - t * dx, py - t * dy) <= width / 2.0f)
                mask.Set(x, y, true);
        }
    }
}

// 4-connected regions of non-line pixels, as the bucket sees them.
int Regions(const LineMask& mask)
{
    LineMask seen = mask;
    int regions = 0;
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < mask.Height(); ++y) {
        for (int x = 0; x < mask.Width(); ++x) {
            if (seen.IsLine(x, y))
                continue;
            ++regions;
            stack.emplace_back(x, y);
            seen.Set(x, y, true);
            while (!stack.empty()) {
                auto [px, py] = stack.back();
                stack.pop_back();
                const int next[4][2] = { { px - 1, py }, { px + 1, py }, { px, py - 1 }, { px, py + 1 } };
                for (const auto& [nx, ny] : next) {
                    if (nx < 0 || ny < 0 || nx >= mask.Width() || ny >= mask.Height() || seen.IsLine(nx, ny))
                        continue;
                    seen.Set(nx, ny, true);
                    stack.emplace_back(nx, ny);
                }
            }
        }
    }
    return regions;
}

// A square outline split in two halves by a gap of `gap` pixels at each of
// two opposite corners' sides, at the given angle of the cut.
LineMask BrokenBox(float gap, float width, bool diagonal)
{
    LineMask mask(80, 80);
    if (diagonal) {
        // A diamond: four diagonal sides, the left and right corners cut.
        const float half = gap / 2.0f / std::sqrt(2.0f);
        DrawSegment(mask, 40, 10, 10 + half, 40 - half, width);
        DrawSegment(mask, 10 + half, 40 + half, 40, 70, width);
        DrawSegment(mask, 40, 70, 70 - half, 40 + half, width);
        DrawSegment(mask, 70 - half, 40 - half, 40, 10, width);
    } else {
        DrawSegment(mask, 10, 10, 70, 10, width);
        DrawSegment(mask, 10, 70, 70, 70, width);
        DrawSegment(mask, 10, 10, 10, 40 - gap / 2.0f, width);
        DrawSegment(mask, 10, 40 + gap / 2.0f, 10, 70, width);
        DrawSegment(mask, 70, 10, 70, 40 - gap / 2.0f, width);
        DrawSegment(mask, 70, 40 + gap / 2.0f, 70, 70, width);
    }
    return mask;
}

// Thinning takes about half a line's width off each end, so the reach a
// gap needs is the gap and a line's width.
TEST(LineMaskTest, BridgingClosesGapsWithinReachInAnyDirection)
{
    struct Case {
        float gap, width, reach;
        bool diagonal;
        int regions;
    };
    const Case cases[] = {
        { 4, 1, 7, false, 2 },
        { 4, 3, 9, false, 2 },
        { 6, 3, 11, true, 2 },
        { 6, 2, 10, true, 2 },
        { 12, 3, 8, false, 1 }, // beyond reach: still open
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("gap " + std::to_string(c.gap) + (c.diagonal ? " diagonal" : " straight"));
        LineMask mask = BrokenBox(c.gap, c.width, c.diagonal);
        ASSERT_EQ(Regions(mask), 1);
        mask.Thin();
        mask.BridgeEnds(c.reach);
        EXPECT_EQ(Regions(mask), c.regions);
    }
}

}
