/*
 * Flood-fills the near-white pixels of an outline into numbered areas once, in the constructor,
 * then compares a colour layer with the outline area by area. Each label in m_area indexes
 * m_sizes, so the two are built together. The outline itself is not kept, so the counting methods
 * need the same one passed in again.
 */
#include "canvas/PictureRegions.h"

#include <cstring>

namespace {
bool NearlyWhite(const Color32& c)
{
    return c.r >= PictureRegions::kNearlyWhite && c.g >= PictureRegions::kNearlyWhite && c.b >= PictureRegions::kNearlyWhite;
}
}

PictureRegions::PictureRegions(std::span<const Color32> outline, int w, int h)
{
    // A side of zero or less gives n = 0, which leaves the object empty: Count() is 0 and
    // IsFinished() is false.
    const size_t n = w > 0 && h > 0 ? static_cast<size_t>(w) * static_cast<size_t>(h) : 0;
    if (outline.size() != n || n == 0)
        return;
    m_area.assign(n, -1);
    std::vector<size_t> stack, members;
    int32_t next = 0;
    for (size_t seed = 0; seed < n; ++seed) {
        if (m_area[seed] != -1 || !NearlyWhite(outline[seed]))
            continue;
        // Label the area with a provisional index, then keep or drop it.
        members.clear();
        m_area[seed] = next;
        stack.push_back(seed);
        while (!stack.empty()) {
            size_t i = stack.back();
            stack.pop_back();
            members.push_back(i);
            const int x = static_cast<int>(i % static_cast<size_t>(w)), y = static_cast<int>(i / static_cast<size_t>(w));
            // At the picture's edges these indices wrap round or land in another row, so inside[k]
            // must be tested before one is used.
            const size_t neighbours[4] = {i - 1, i + 1, i - static_cast<size_t>(w), i + static_cast<size_t>(w)};
            const bool inside[4] = {x > 0, x + 1 < w, y > 0, y + 1 < h};
            for (int k = 0; k < 4; ++k) {
                if (inside[k] && m_area[neighbours[k]] == -1 && NearlyWhite(outline[neighbours[k]])) {
                    // Labelled when pushed, not when popped, so no pixel is stacked or counted
                    // twice.
                    m_area[neighbours[k]] = next;
                    stack.push_back(neighbours[k]);
                }
            }
        }
        if (static_cast<int>(members.size()) < kSpeck) {
            // A speck: marked so it is not visited again, then counted as line.
            for (size_t i : members)
                m_area[i] = -2;
            // next stays as it is, so the following area takes this number and labels keep
            // matching m_sizes.
            continue;
        }
        m_sizes.push_back(static_cast<int32_t>(members.size()));
        ++next;
    }
    for (int32_t& a : m_area) {
        if (a < 0)
            a = -1;
    }
}

int PictureRegions::ColouredCount(std::span<const Color32> outline, std::span<const Color32> colourLayer) const
{
    if (m_sizes.empty() || colourLayer.size() != m_area.size() || outline.size() != m_area.size())
        return 0;
    std::vector<int32_t> painted(m_sizes.size(), 0);
    for (size_t i = 0; i < m_area.size(); ++i) {
        const int32_t a = m_area[i];
        // Only the first three bytes of each pixel are compared.
        if (a >= 0 && std::memcmp(&colourLayer[i], &outline[i], 3) != 0)
            ++painted[static_cast<size_t>(a)];
    }
    int coloured = 0;
    for (size_t a = 0; a < m_sizes.size(); ++a)
        coloured += static_cast<float>(painted[a]) >= kColouredShare * static_cast<float>(m_sizes[a]);
    return coloured;
}

bool PictureRegions::IsFinished(std::span<const Color32> outline, std::span<const Color32> colourLayer) const
{
    return !m_sizes.empty() && ColouredCount(outline, colourLayer) == Count();
}
