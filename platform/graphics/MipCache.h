#pragma once

#include "platform/graphics/Texture.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// Halved copies of textures that are drawn much smaller than they are, so
// bilinear drawing never skips texels (icons are authored large and shown
// small). Keyed by texture version, so an edited texture gets fresh levels.
class MipCache {
public:
    // The smallest level that is still at least as large as `scale` times the
    // texture (scale = drawn size / texture size), or the texture itself.
    const Texture& LevelFor(const Texture& source, float scale);
    // Forgets levels not used in the last `maxAgeFrames` calls of Trim.
    void Trim(int maxAgeFrames = 120);

    static MipCache& Shared();

private:
    struct Entry {
        std::vector<std::unique_ptr<Texture>> levels;
        uint64_t lastUsed = 0;
    };
    std::unordered_map<uint64_t, Entry> m_entries;
    uint64_t m_clock = 0;
};

// A half-size copy by 2x2 averaging of premultiplied colour (odd edges are
// clamped), so transparent texels never darken their neighbours.
[[nodiscard]] std::unique_ptr<Texture> HalveTexture(const Texture& source);
