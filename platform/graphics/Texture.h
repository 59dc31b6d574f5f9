#pragma once

#include "platform/core/Verify.h"

#include "platform/core/Math.h"

#include <cassert>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class TextureFormat { ARGB32, RGBA32, RGB24 };
enum class FilterMode { Point, Bilinear };
enum class WrapMode { Clamp, Repeat };

// A 2D image kept on the processor as RGBA8. Pixels are row-major with row 0
// at the bottom, so pixel (x, y) is at index x + y * width. Every format is
// stored as four bytes; RGB24 only means alpha is forced opaque on Apply.
class Texture {
public:
    Texture(int width, int height, TextureFormat format = TextureFormat::RGBA32);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    TextureFormat Format() const { return m_format; }

    std::span<Color32> Pixels() { return m_pixels; }
    std::span<const Color32> Pixels() const { return m_pixels; }
    std::vector<Color32> GetPixels32() const { return m_pixels; }
    void SetPixels32(std::span<const Color32> pixels);
    // Takes `pixels` (width * height of them, row 0 at the bottom) as the new
    // contents at a new size; the format stays. A count that does not match
    // the size is refused and logged, and the texture is left as it was.
    [[nodiscard]] bool Resize(int width, int height, std::vector<Color32> pixels);

    Color32 GetPixel(int x, int y) const
    {
        if (!VERIFY(x >= 0 && y >= 0 && x < m_width && y < m_height, "GetPixel outside the texture"))
            return Color32 {};
        return m_pixels[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(m_width)];
    }
    void SetPixel(int x, int y, Color32 c)
    {
        if (!VERIFY(x >= 0 && y >= 0 && x < m_width && y < m_height, "SetPixel outside the texture"))
            return;
        m_pixels[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(m_width)] = c;
    }

    // Bilinear (or point, per filterMode) sample at texture coordinate (u, v)
    // in 0..1, honouring wrapMode.
    Color Sample(float u, float v) const;

    // Marks the pixel array as changed, so caches built from it (scaled
    // copies, uploaded frames, the composed frame) know to rebuild. Pixels
    // changed without it may not show until something else changes.
    void Apply();
    uint64_t Version() const { return m_version; }

    FilterMode filterMode = FilterMode::Bilinear;
    WrapMode wrapMode = WrapMode::Clamp;
    std::string name;

    virtual ~Texture() = default;
    Texture(const Texture&) = default;
    Texture& operator=(const Texture&) = default;

protected:
    // For render targets, which are released and recreated at new sizes.
    void Reallocate(int width, int height);

private:
    int m_width;
    int m_height;
    TextureFormat m_format;
    std::vector<Color32> m_pixels;
    uint64_t m_version;
};
