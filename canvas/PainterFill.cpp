#include "canvas/Painter.h"

#include "platform/core/Log.h"
#include "platform/graphics/GL.h"
#include "platform/graphics/Material.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {
// Sets n pixels to one colour, a whole pixel per store.
void FillPixels(Color32* pixels, size_t n, Color32 colour)
{
    uint32_t word;
    std::memcpy(&word, &colour, sizeof word);
    for (size_t i = 0; i < n; ++i)
        std::memcpy(pixels + i, &word, sizeof word);
}

constexpr Color32 kOpaqueWhite {255, 255, 255, 255};
constexpr Color32 kTransparentWhite {255, 255, 255, 0};
}

// A pixel is a wall of the line art when its red, green and blue are all
// below the tolerance; alpha does not count.
bool Painter::CheckPixel(int i) const
{
    const Color32& c = Pixels[static_cast<size_t>(i)];
    return !(static_cast<float>(c.r) < tolerance && static_cast<float>(c.g) < tolerance && static_cast<float>(c.b) < tolerance);
}

void Painter::SetTolerance(float value)
{
    if (!std::isfinite(value)) {
        Debug::Log("The fill tolerance must be a finite number on the 0..255 channel scale; it keeps its value");
        return;
    }
    tolerance = value;
    if (texWidth > 0 && texHeight > 0 && Pixels.size() == static_cast<size_t>(texWidth) * static_cast<size_t>(texHeight))
        PrepareFillableRuns();
}

// The outline never changes while a picture is open, so its fillable test
// and its fillable runs per row are worked out once, when it is loaded.
void Painter::PrepareFillableRuns()
{
    const int w = texWidth, h = texHeight;
    m_fillable.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    m_runs.clear();
    m_rowFirstRun.assign(static_cast<size_t>(h) + 1, 0);
    for (int y = 0; y < h; ++y) {
        m_rowFirstRun[static_cast<size_t>(y)] = static_cast<int32_t>(m_runs.size());
        uint8_t* row = &m_fillable[static_cast<size_t>(y) * static_cast<size_t>(w)];
        int x = 0;
        while (x < w) {
            while (x < w && !(row[x] = CheckPixel(x + y * w)))
                ++x;
            if (x >= w)
                break;
            int start = x;
            while (x < w && (row[x] = CheckPixel(x + y * w)))
                ++x;
            m_runs.push_back({start, x});
        }
    }
    m_rowFirstRun[static_cast<size_t>(h)] = static_cast<int32_t>(m_runs.size());
}

void Painter::CreateAreaLock(int posX, int posY)
{
    LockPixelState.assign(static_cast<size_t>(texWidth) * static_cast<size_t>(texHeight), 0);
    ClearArea(posX, posY);
}

// Locks the fillable region connected to the pressed pixel: the pressed
// pixel's own region, and the region that begins just left of it (which is
// the same one unless the press is on a wall). A press on a wall in column 0,
// or on a wall with a wall to its left, locks nothing.
//
// The locked set is the union of those 4-connected regions; it is found here
// by walking the fillable runs of the rows, which visits each run once
// instead of each pixel up to three times.
void Painter::ClearArea(int aX, int aY)
{
    const int w = texWidth, h = texHeight;
    if (aY < 0 || aY >= h || aX < 0 || aX > w || m_rowFirstRun.size() != static_cast<size_t>(h) + 1)
        return;
    int32_t seed = aX < w ? RunAt(aX, aY) : -1;
    if (seed < 0 && aX > 0)
        seed = RunAt(aX - 1, aY);
    if (seed < 0)
        return;

    std::vector<uint8_t> visited(m_runs.size(), 0);
    std::vector<std::pair<int32_t, int32_t>> queue; // run index, row
    queue.reserve(1024);
    visited[static_cast<size_t>(seed)] = 1;
    queue.emplace_back(seed, aY);
    uint8_t* lock = LockPixelState.data();
    for (size_t head = 0; head < queue.size(); ++head) {
        auto [index, y] = queue[head];
        const Run r = m_runs[static_cast<size_t>(index)];
        std::memset(lock + static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(r.start), 1,
            static_cast<size_t>(r.end - r.start));
        for (int ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            const auto last = static_cast<size_t>(m_rowFirstRun[static_cast<size_t>(ny) + 1]);
            // From the first run of that row that ends after this one starts.
            for (auto n = static_cast<size_t>(FirstRunEndingAfter(r.start, ny)); n < last && m_runs[n].start < r.end; ++n) {
                if (!visited[n]) {
                    visited[n] = 1;
                    queue.emplace_back(static_cast<int32_t>(n), ny);
                }
            }
        }
    }
}

int32_t Painter::FirstRunEndingAfter(int x, int y) const
{
    const auto first = m_runs.begin() + m_rowFirstRun[static_cast<size_t>(y)];
    const auto last = m_runs.begin() + m_rowFirstRun[static_cast<size_t>(y) + 1];
    return static_cast<int32_t>(std::upper_bound(first, last, x, [](int value, const Run& r) { return value < r.end; }) - m_runs.begin());
}

// Index of the fillable run of row y that holds column x, or -1.
int32_t Painter::RunAt(int x, int y) const
{
    const int32_t run = FirstRunEndingAfter(x, y);
    if (run == m_rowFirstRun[static_cast<size_t>(y) + 1] || m_runs[static_cast<size_t>(run)].start > x)
        return -1;
    return run;
}

// Fills one span of row y from the seed, marks it visited, draws it where
// it lies in the area lock, and queues it for its neighbours.
//
// The seed is visited without a boundary test. From it the span grows left
// while the next column is right of stX, unvisited and fillable, and right
// while the next column is left of endX, unvisited and fillable. lEnd and
// rEnd are the first columns either side that it did not visit. The column
// tests keep the walk inside the row, so it never runs off the arrays.
//
// A fillable run lies in one region, so a span that grew from a fillable
// seed is locked or not as a whole. Only a seed on a line (a press on a
// line, or a segment starting on one) joins the runs either side of it,
// which may lie in different regions: each side is drawn by its own lock,
// so the locked side is painted whole and the other side not at all.
//
// The fillable runs of the row bound the walk at once; only the visited
// flags inside them are scanned.
void Painter::LinearFill(int x, int y)
{
    const size_t w = static_cast<size_t>(texWidth);
    const size_t rowStart = static_cast<size_t>(y) * w;
    uint8_t* visited = &PixelState[rowStart];
    const uint8_t* lock = &LockPixelState[rowStart];
    // Integer forms of "c > stX" and "c < endX".
    const int leftLimit = static_cast<int>(std::floor(data.stX)) + 1;
    const int rightLimit = static_cast<int>(std::ceil(data.endX));

    int left = x;
    if (x - 1 >= leftLimit) {
        int32_t run = RunAt(x - 1, y);
        if (run >= 0) {
            int from = std::max(m_runs[static_cast<size_t>(run)].start, leftLimit);
            auto* found = static_cast<const uint8_t*>(memrchr(visited + from, 1, static_cast<size_t>(x - from)));
            left = found ? static_cast<int>(found - visited) + 1 : from;
        }
    }
    int right = x;
    if (x + 1 < rightLimit) {
        int32_t run = RunAt(x + 1, y);
        if (run >= 0) {
            int to = std::min(m_runs[static_cast<size_t>(run)].end, rightLimit); // exclusive
            auto* found = static_cast<const uint8_t*>(std::memchr(visited + x + 1, 1, static_cast<size_t>(to - (x + 1))));
            right = found ? static_cast<int>(found - visited) - 1 : to - 1;
        }
    }

    const bool seedWasVisited = visited[x] != 0;
    std::memset(visited + left, 1, static_cast<size_t>(right - left + 1));

    // A bucket fill marks the star layer on the locked pixels it newly
    // visits; a seed left visited by an earlier pass keeps its mark.
    const bool marksStars = mode == Mode::FloodFill;
    const Color32 mark = AnimationGlitter ? kOpaqueWhite : kTransparentWhite;
    Color32* star = &StarTexutrePixels[rowStart];
    auto markStars = [&](int first, int last) {
        if (marksStars && first <= last)
            FillPixels(star + first, static_cast<size_t>(last - first + 1), mark);
    };
    // Columns first..last and the unvisited column either side of them.
    auto draw = [&](int first, int last) {
        DrawLine(static_cast<float>(last + 1), static_cast<float>(first - 1), static_cast<float>(y), static_cast<float>(y));
    };

    if (m_fillable[rowStart + static_cast<size_t>(x)]) {
        if (lock[x]) {
            const Color32 seedMark = star[x];
            markStars(left, right);
            if (marksStars && seedWasVisited)
                star[x] = seedMark;
            draw(left, right);
        }
    } else {
        // The seed is a line pixel: it is never locked and takes no mark.
        const bool leftLocked = left < x && lock[x - 1];
        const bool rightLocked = right > x && lock[x + 1];
        if (leftLocked)
            markStars(left, x - 1);
        if (rightLocked)
            markStars(x + 1, right);
        if (leftLocked && rightLocked)
            draw(left, right);
        else if (leftLocked)
            draw(left, x - 1);
        else if (rightLocked)
            draw(x + 1, right);
    }
    ranges.emplace_back(left, right, y);
}

// One line primitive over the span and its two border columns; the brush
// pass decides what lands on each pixel.
void Painter::DrawLine(float x, float x2, float y, float y2)
{
    const float left = std::min(x + 1, x2), right = std::max(x + 1, x2);
    if (std::isfinite(left) && std::isfinite(right) && std::isfinite(y) && std::isfinite(y2)) {
        // The pixels the line may cover, for the press's change test; the
        // box is clamped to the canvas when it is read.
        auto edge = [](float v) { return static_cast<int32_t>(std::clamp(std::floor(v), -1.0f, 32767.0f)); };
        m_painted.Add(edge(left), edge(std::min(y, y2)), edge(right) + 1, edge(std::max(y, y2)) + 1);
    }
    GL::Begin(GL::LINES);
    GL::Color(PaintColor);
    GL::Vertex3(x + 1, y, 0);
    GL::Vertex3(x2, y2, 0);
    GL::End();
}

// Span fill, first half: forget the visited flags inside the box. Flags
// outside keep stale values; this pass never reads them.
void Painter::ResetVisitedBox()
{
    ranges.clear();
    const size_t w = static_cast<size_t>(texWidth);
    // Columns from trunc(stX) while below endX, rows likewise.
    const int x0 = static_cast<int>(data.stX), y0 = static_cast<int>(data.stY);
    const int x1 = static_cast<int>(std::ceil(data.endX)), y1 = static_cast<int>(std::ceil(data.endY));
    if (x1 <= x0)
        return;
    for (int j = y0; j < y1; ++j)
        std::memset(&PixelState[static_cast<size_t>(x0) + static_cast<size_t>(j) * w], 0, static_cast<size_t>(x1 - x0));
}

// The first column from `x` up to `last` (inclusive) of row y that is
// fillable and not yet visited, or last + 1.
int Painter::NextUnvisited(int x, int last, int y) const
{
    const uint8_t* visited = &PixelState[static_cast<size_t>(y) * static_cast<size_t>(texWidth)];
    const auto end = m_runs.begin() + m_rowFirstRun[static_cast<size_t>(y) + 1];
    for (auto it = m_runs.begin() + FirstRunEndingAfter(x, y); it != end && it->start <= last; ++it) {
        int c = std::max(it->start, x);
        const int stop = std::min(it->end - 1, last);
        // Flags are 0 or 1: eight at a time, a word of all ones is all visited
        // (and on a little-endian machine the lowest set bit names the first
        // unvisited byte).
        static_assert(std::endian::native == std::endian::little, "the word scan reads flags in little-endian order");
        constexpr uint64_t kAllVisited = 0x0101010101010101ull;
        while (c + 8 <= stop + 1) {
            uint64_t word;
            std::memcpy(&word, visited + c, sizeof word);
            if (word != kAllVisited) {
                uint64_t unvisited = ~word & kAllVisited;
                return c + __builtin_ctzll(unvisited) / 8;
            }
            c += 8;
        }
        while (c <= stop && visited[c])
            ++c;
        if (c <= stop)
            return c;
    }
    return last + 1;
}

// Span fill, second half: seed at the segment start, then grow span by span,
// trying the row below before the row above at each column.
//
// A column that is not a candidate (visited, or a wall) never becomes one,
// so the columns are visited candidate by candidate instead of one by one,
// in the same order.
void Painter::GrowSpans()
{
    LinearFill(static_cast<int>(data.from.x), static_cast<int>(data.from.y));
    while (!ranges.empty()) {
        const FloodFillRange range = ranges.front();
        ranges.pop_front();
        const int y = range.Y;
        const bool tryBelow = static_cast<float>(y) > data.stY;
        const bool tryAbove = static_cast<float>(y) < data.endY - 1;
        const int last = range.EndX;
        int x = range.StartX;
        while (x <= last) {
            int below = tryBelow ? NextUnvisited(x, last, y - 1) : last + 1;
            int above = tryAbove ? NextUnvisited(x, last, y + 1) : last + 1;
            int next = std::min(below, above);
            if (next > last)
                break;
            if (below == next)
                LinearFill(next, y - 1);
            if (above == next)
                LinearFill(next, y + 1);
            x = next + 1;
        }
    }
}
