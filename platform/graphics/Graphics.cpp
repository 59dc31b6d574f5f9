/*
 * Copies pixels between textures: Blit fills a whole render target, and ReadPixels takes a
 * rectangle out of the active one. Each checks its render target first and returns without
 * touching the destination if that is unusable. ReadPixels clips columns and rows separately, then
 * copies row by row. Both call Apply on the destination after writing its pixels.
 */
#include "platform/graphics/Graphics.h"

#include "platform/core/Log.h"
#include "platform/graphics/Raster.h"
#include "platform/graphics/RenderTexture.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

namespace {
std::atomic<bool> g_reportedReleasedBlit { false };
std::atomic<bool> g_reportedNoTarget { false };

// The offsets i with both from + i in 0..fromSize and to + i in 0..toSize,
// for 0 <= i < length; 64-bit so that extreme arguments cannot overflow.
struct Overlap {
    int64_t first;
    int64_t end;
};
Overlap Clip(int64_t from, int64_t to, int64_t length, int64_t fromSize, int64_t toSize)
{
    // With from -2, to 3, length 10 and sizes 8 and 6, first is 2 and end is 3: one pixel, from 0
    // to 5. A negative length or no overlap gives end <= first.
    int64_t first = std::max({int64_t {0}, -from, -to});
    int64_t end = std::min({length, fromSize - from, toSize - to});
    return {first, end};
}
}

namespace Graphics {

void Blit(const Texture& source, RenderTexture& destination)
{
    if (!destination.IsCreated()) {
        // exchange returns the old value, so if several threads arrive together only one logs.
        if (!g_reportedReleasedBlit.exchange(true))
            Debug::Log("Graphics: Blit into the released render target '" + destination.name + "' is ignored");
        return;
    }
    StretchCopy(destination, source);
    destination.Apply();
}

void ReadPixels(Texture& destination, int x, int y, int width, int height, int destX, int destY)
{
    const RenderTexture* source = RenderTexture::active;
    if (!source) {
        if (!g_reportedNoTarget.exchange(true))
            Debug::Log("Graphics: ReadPixels with no active render target; set RenderTexture::active first");
        return;
    }
    Overlap columns = Clip(x, destX, width, source->Width(), destination.Width());
    Overlap rows = Clip(y, destY, height, source->Height(), destination.Height());
    if (columns.end <= columns.first || rows.end <= rows.first)
        return;
    // Reading the active target into itself goes through a copy, so rows that
    // overlap are not read after they were written.
    std::vector<Color32> selfCopy;
    std::span<const Color32> srcPixels = source->Pixels();
    if (source == &destination) {
        selfCopy.assign(srcPixels.begin(), srcPixels.end());
        // srcPixels views selfCopy from here on, so selfCopy must outlive the loop below.
        srcPixels = selfCopy;
    }
    auto dstPixels = destination.Pixels();
    auto count = static_cast<size_t>(columns.end - columns.first);
    for (int64_t i = rows.first; i < rows.end; ++i) {
        // The clipped offsets keep row and column inside the source, and the 64-bit i widens the
        // product.
        auto srcIndex = static_cast<size_t>((y + i) * source->Width() + x + columns.first);
        auto dstIndex = static_cast<size_t>((destY + i) * destination.Width() + destX + columns.first);
        std::copy_n(srcPixels.begin() + static_cast<std::ptrdiff_t>(srcIndex), count,
            dstPixels.begin() + static_cast<std::ptrdiff_t>(dstIndex));
    }
    destination.Apply();
}

}
