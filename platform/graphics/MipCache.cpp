/*
 * Makes smaller copies of a texture on demand and keeps them between frames. LevelFor turns a
 * drawing scale into a number of halvings and builds each missing level from the one before it,
 * while Trim advances the clock that ages entries. A returned level belongs to the cache, so the
 * reference must not be kept across a Trim that may drop it.
 */
#include "platform/graphics/MipCache.h"

#include <algorithm>
#include <cmath>

std::unique_ptr<Texture> HalveTexture(const Texture& source)
{
    int w = std::max(1, source.Width() / 2);
    int h = std::max(1, source.Height() / 2);
    auto out = std::make_unique<Texture>(w, h, source.Format());
    out->filterMode = source.filterMode;
    out->wrapMode = source.wrapMode;
    out->name = source.name;
    auto src = source.Pixels();
    auto dst = out->Pixels();
    int sw = source.Width(), sh = source.Height();
    for (int y = 0; y < h; ++y) {
        int y0 = std::min(2 * y, sh - 1), y1 = std::min(2 * y + 1, sh - 1);
        for (int x = 0; x < w; ++x) {
            int x0 = std::min(2 * x, sw - 1), x1 = std::min(2 * x + 1, sw - 1);
            const Color32* p[4] = {&src[static_cast<size_t>(x0 + y0 * sw)], &src[static_cast<size_t>(x1 + y0 * sw)],
                &src[static_cast<size_t>(x0 + y1 * sw)], &src[static_cast<size_t>(x1 + y1 * sw)]};
            // Colours are summed weighted by alpha and divided by the alpha sum, with half the
            // divisor added to round. One opaque texel of red 255 among three clear ones gives red
            // 65025 / 255 = 255 and alpha (255 + 2) / 4 = 64.
            unsigned r = 0, g = 0, b = 0, a = 0;
            for (auto* c : p) {
                r += static_cast<unsigned>(c->r) * c->a;
                g += static_cast<unsigned>(c->g) * c->a;
                b += static_cast<unsigned>(c->b) * c->a;
                a += c->a;
            }
            Color32& o = dst[static_cast<size_t>(x + y * w)];
            if (a == 0) {
                o = Color32 {0, 0, 0, 0};
                continue;
            }
            o.r = static_cast<uint8_t>((r + a / 2) / a);
            o.g = static_cast<uint8_t>((g + a / 2) / a);
            o.b = static_cast<uint8_t>((b + a / 2) / a);
            o.a = static_cast<uint8_t>((a + 2) / 4);
        }
    }
    return out;
}

const Texture& MipCache::LevelFor(const Texture& source, float scale)
{
    if (!(scale < 0.5f) || source.Width() < 2 || source.Height() < 2)
        return source;
    // Rounding down keeps the level no smaller than needed: scale 0.2 gives log2(5) = 2.32, so two
    // halvings, a quarter of the size. The floor of 1e-4 keeps a zero or negative scale out of the
    // division.
    int wanted = static_cast<int>(std::floor(std::log2(1.0f / std::max(scale, 1e-4f))));
    wanted = std::min(wanted, 12);
    Entry& e = m_entries[source.Version()];
    e.lastUsed = m_clock;
    const Texture* level = &source;
    for (int k = 1; k <= wanted; ++k) {
        if (level->Width() < 2 || level->Height() < 2)
            break;
        // Levels are only ever appended in order, so at step k at most level k itself is absent.
        if (static_cast<int>(e.levels.size()) < k)
            e.levels.push_back(HalveTexture(*level));
        level = e.levels[static_cast<size_t>(k - 1)].get();
    }
    return *level;
}

void MipCache::Trim(int maxAgeFrames)
{
    ++m_clock;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // An entry last used at clock 5 survives with the default age until the clock reads 126.
        if (m_clock - it->second.lastUsed > static_cast<uint64_t>(maxAgeFrames))
            it = m_entries.erase(it);
        else
            ++it;
    }
}

MipCache& MipCache::Shared()
{
    static MipCache cache;
    return cache;
}
