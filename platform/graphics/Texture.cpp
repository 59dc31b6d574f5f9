/*
 * Stores an image in main memory and samples it with wrapping and filtering. The pixel count is
 * kept equal to width times height, which the row-major indexing relies on. Changes of size take a
 * new version themselves, while plain pixel writes do not, so a batch of writes has to end with
 * Apply.
 */
#include "platform/graphics/Texture.h"

#include "platform/core/Log.h"

#include <atomic>
#include <string>
#include <utility>

namespace {
// Versions are unique across textures, so a cache keyed by (texture, version)
// can never confuse a new texture allocated at a freed address.
std::atomic<uint64_t> g_nextVersion { 1 };
}

// The pixel array is sized before the body can check anything, so negative sides count as 0 here;
// cast directly to size_t, -1 would ask for a huge allocation.
Texture::Texture(int width, int height, TextureFormat format)
    : m_width(width)
    , m_height(height)
    , m_format(format)
    , m_pixels(static_cast<size_t>(width > 0 ? width : 0) * static_cast<size_t>(height > 0 ? height : 0))
    , m_version(g_nextVersion++)
{
    if (!VERIFY(width >= 0 && height >= 0, "texture sizes are never negative")) {
        m_width = 0;
        m_height = 0;
        m_pixels.clear();
    }
}

void Texture::Reallocate(int width, int height)
{
    if (!VERIFY(width >= 0 && height >= 0, "texture sizes are never negative"))
        return;
    m_width = width;
    m_height = height;
    m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), Color32 {});
    m_version = g_nextVersion++;
}

bool Texture::Resize(int width, int height, std::vector<Color32> pixels)
{
    // The sign tests are needed besides the count: as size_t, -1 times -1 wraps round to 1 and
    // would match a single pixel.
    if (width < 0 || height < 0
        || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        Debug::Log("Texture: cannot resize to " + std::to_string(width) + " x " + std::to_string(height) + " with "
            + std::to_string(pixels.size()) + " pixels; the texture keeps its size");
        return false;
    }
    m_width = width;
    m_height = height;
    m_pixels = std::move(pixels);
    m_version = g_nextVersion++;
    return true;
}

void Texture::SetPixels32(std::span<const Color32> pixels)
{
    if (!VERIFY(pixels.size() == m_pixels.size(), "SetPixels32 needs exactly width * height pixels"))
        return;
    std::copy(pixels.begin(), pixels.end(), m_pixels.begin());
}

void Texture::Apply()
{
    if (m_format == TextureFormat::RGB24) {
        for (auto& p : m_pixels)
            p.a = 255;
    }
    m_version = g_nextVersion++;
}

namespace {
int WrapIndex(int i, int n, WrapMode mode)
{
    if (mode == WrapMode::Repeat) {
        // The remainder takes the sign of i: with n = 4, -1 gives -1, which becomes 3.
        int m = i % n;
        return m < 0 ? m + n : m;
    }
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}
}

Color Texture::Sample(float u, float v) const
{
    // WrapIndex needs n above 0: with 0, Repeat would divide by zero.
    if (m_width == 0 || m_height == 0)
        return Color::Clear();
    if (filterMode == FilterMode::Point) {
        // floor, as a bare cast rounds towards zero: u = -0.1 on width 4 is -0.4, which must
        // become texel -1, not 0.
        int x = WrapIndex(static_cast<int>(std::floor(u * static_cast<float>(m_width))), m_width, wrapMode);
        int y = WrapIndex(static_cast<int>(std::floor(v * static_cast<float>(m_height))), m_height, wrapMode);
        return Color(GetPixel(x, y));
    }
    // Texel centres lie at half positions. On width 4, u = 0.5 gives fx = 1.5, an equal mix of
    // texels 1 and 2.
    float fx = u * static_cast<float>(m_width) - 0.5f;
    float fy = v * static_cast<float>(m_height) - 0.5f;
    int x0 = static_cast<int>(std::floor(fx));
    int y0 = static_cast<int>(std::floor(fy));
    float tx = fx - static_cast<float>(x0);
    float ty = fy - static_cast<float>(y0);
    // Each neighbour wraps on its own. At u = 0 on width 4, x0 is -1: Repeat mixes texels 3 and 0,
    // Clamp uses texel 0 twice.
    int xa = WrapIndex(x0, m_width, wrapMode), xb = WrapIndex(x0 + 1, m_width, wrapMode);
    int ya = WrapIndex(y0, m_height, wrapMode), yb = WrapIndex(y0 + 1, m_height, wrapMode);
    Color c00(GetPixel(xa, ya)), c10(GetPixel(xb, ya)), c01(GetPixel(xa, yb)), c11(GetPixel(xb, yb));
    return Color::Lerp(Color::Lerp(c00, c10, tx), Color::Lerp(c01, c11, tx), ty);
}
