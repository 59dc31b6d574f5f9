#include "platform/graphics/PostProcess.h"

#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

std::atomic<bool> g_reportedBadSetting { false };

float Finite(float value, float fallback, const char* name)
{
    if (std::isfinite(value))
        return value;
    if (!g_reportedBadSetting.exchange(true))
        Debug::Log(std::string("PostProcess: ") + name + " is not a number; using " + std::to_string(fallback));
    return fallback;
}

}

PostProcess::Settings PostProcess::Checked() const
{
    const PostProcess defaults;
    Settings s {};
    s.threshold = Mathf::Clamp01(Finite(threshold, defaults.threshold, "threshold"));
    s.knee = s.threshold * Mathf::Clamp01(Finite(softKnee, defaults.softKnee, "softKnee"));
    s.intensity = std::max(0.0f, Finite(intensity, defaults.intensity, "intensity"));
    s.radius = std::max(0.0f, Finite(radius, defaults.radius, "radius"));
    s.downsample = std::clamp(downsample, 1, 16);
    return s;
}

void PostProcess::Apply(Texture& target)
{
    if (target.Width() == 0 || target.Height() == 0)
        return;
    const Settings s = Checked();
    if (!(s.intensity > 0))
        return;
    Gather(target, s);
    Blur(s);
    AddBack(target, s);
}

// The light above the threshold, averaged over the target pixels of each
// small pixel.
void PostProcess::Gather(const Texture& target, const Settings& s)
{
    const int width = target.Width(), height = target.Height(), ds = s.downsample;
    m_width = (width + ds - 1) / ds;
    m_height = (height + ds - 1) / ds;
    m_light.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), Light {});

    // What a pixel keeps, as a factor on its channel bytes, by its brightest
    // channel: the part above the threshold, eased in quadratically over
    // the knee so the glow has no hard edge.
    std::array<float, 256> keep {};
    int darkest = 256; // the first byte that keeps anything
    for (int b = 255; b >= 0; --b) {
        float v = static_cast<float>(b) / 255.0f;
        float eased = 0;
        if (s.knee > 0) {
            float k = std::clamp(v - s.threshold + s.knee, 0.0f, 2 * s.knee);
            eased = k * k / (4 * s.knee);
        }
        float kept = std::max(v - s.threshold, eased);
        if (kept > 0 && v > 0) {
            keep[static_cast<size_t>(b)] = kept / v / 255.0f;
            darkest = b;
        }
    }
    if (darkest > 255)
        return;

#if defined(__SSE2__)
    // Four pixels at a time are passed over when no colour channel reaches
    // `darkest`: subtracting darkest - 1 with saturation leaves them all zero.
    const auto below = static_cast<char>(darkest - 1);
    const __m128i floor = _mm_setr_epi8(below, below, below, -1, below, below, below, -1, below, below, below, -1,
        below, below, below, -1);
    const __m128i zero = _mm_setzero_si128();
#endif
    const Color32* pixels = target.Pixels().data();
    for (int y = 0; y < height; ++y) {
        const Color32* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        Light* light = m_light.data() + static_cast<size_t>(y / ds) * static_cast<size_t>(m_width);
        for (int lx = 0, x = 0; lx < m_width; ++lx) {
            const int end = std::min(x + ds, width);
            // Summed here, not in the cell, so pixels do not wait on each
            // other's stores.
            float r = 0, g = 0, b = 0, most = 0;
            while (x < end) {
#if defined(__SSE2__)
                if (x + 4 <= end) {
                    __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
                    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(four, floor), zero)) == 0xFFFF) {
                        x += 4;
                        continue;
                    }
                }
#endif
                const Color32 p = row[x++];
                const int brightest = std::max({p.r, p.g, p.b});
                if (brightest < darkest)
                    continue;
                const float f = keep[static_cast<size_t>(brightest)];
                r += static_cast<float>(p.r) * f;
                g += static_cast<float>(p.g) * f;
                b += static_cast<float>(p.b) * f;
                most += static_cast<float>(brightest) * f;
            }
            light[lx] = {light[lx].r + r, light[lx].g + g, light[lx].b + b, light[lx].most + most};
        }
    }
    // Cells at the right and top edges may hold fewer pixels.
    for (int ly = 0; ly < m_height; ++ly) {
        int rows = std::min(ds, height - ly * ds);
        Light* light = m_light.data() + static_cast<size_t>(ly) * static_cast<size_t>(m_width);
        for (int lx = 0; lx < m_width; ++lx) {
            float scale = 1.0f / static_cast<float>(rows * std::min(ds, width - lx * ds));
            light[lx] = light[lx] * scale;
        }
    }
}

// Three box blurs of width w have the variance (w * w - 1) / 4, so w comes
// from the spread wanted at the small size. Light past the edges counts as
// dark, so it fades out there instead of piling up.
void PostProcess::Blur(const Settings& s)
{
    const float spread = s.radius / static_cast<float>(s.downsample);
    const int boxRadius = static_cast<int>(std::lround((std::sqrt(4 * spread * spread + 1) - 1) * 0.5f));
    if (boxRadius <= 0)
        return;
    const float scale = 1.0f / static_cast<float>(2 * boxRadius + 1);
    const int w = m_width, h = m_height;
    m_scratch.resize(m_light.size());
    auto add = [](Light& sum, const Light& l, float sign) { sum = sum + l * sign; };

    // Along the rows: a running sum over each row.
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            const Light* src = m_light.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
            Light* dst = m_scratch.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
            Light sum {};
            for (int i = 0; i <= boxRadius && i < w; ++i)
                add(sum, src[i], 1);
            for (int x = 0; x < w; ++x) {
                dst[x] = sum * scale;
                if (x + boxRadius + 1 < w)
                    add(sum, src[x + boxRadius + 1], 1);
                if (x - boxRadius >= 0)
                    add(sum, src[x - boxRadius], -1);
            }
        }
        m_light.swap(m_scratch);
    }

    // Down the columns: one running sum per column, swept a row at a time so
    // memory is read in order.
    m_row.assign(static_cast<size_t>(w), Light {});
    for (int pass = 0; pass < 3; ++pass) {
        std::fill(m_row.begin(), m_row.end(), Light {});
        auto rowOf = [w](std::vector<Light>& v, int y) {
            return v.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        };
        for (int y = 0; y <= boxRadius && y < h; ++y) {
            const Light* src = rowOf(m_light, y);
            for (int x = 0; x < w; ++x)
                add(m_row[static_cast<size_t>(x)], src[x], 1);
        }
        for (int y = 0; y < h; ++y) {
            Light* dst = rowOf(m_scratch, y);
            const Light* entering = y + boxRadius + 1 < h ? rowOf(m_light, y + boxRadius + 1) : nullptr;
            const Light* leaving = y - boxRadius >= 0 ? rowOf(m_light, y - boxRadius) : nullptr;
            for (int x = 0; x < w; ++x) {
                Light& sum = m_row[static_cast<size_t>(x)];
                dst[x] = sum * scale;
                if (entering)
                    add(sum, entering[x], 1);
                if (leaving)
                    add(sum, leaving[x], -1);
            }
        }
        m_light.swap(m_scratch);
    }
}

// Bilinear from the small buffer: first between two small rows for the whole
// target row, then along it, with each column's two small pixels and weight
// worked out once per frame.
void PostProcess::AddBack(Texture& target, const Settings& s)
{
    const int width = target.Width(), height = target.Height();
    const float ds = static_cast<float>(s.downsample);
    const float scale = s.intensity * 255.0f;
    m_taps.resize(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        float fx = std::max(0.0f, (static_cast<float>(x) + 0.5f) / ds - 0.5f);
        int lx = std::min(static_cast<int>(fx), m_width - 1);
        m_taps[static_cast<size_t>(x)] = {lx, std::min(lx + 1, m_width - 1), fx - static_cast<float>(lx)};
    }
    m_row.resize(static_cast<size_t>(m_width));
    Color32* pixels = target.Pixels().data();
    for (int y = 0; y < height; ++y) {
        float fy = std::max(0.0f, (static_cast<float>(y) + 0.5f) / ds - 0.5f);
        int ly = std::min(static_cast<int>(fy), m_height - 1);
        int ly1 = std::min(ly + 1, m_height - 1);
        float ty = fy - static_cast<float>(ly);
        const Light* lower = m_light.data() + static_cast<size_t>(ly) * static_cast<size_t>(m_width);
        const Light* upper = m_light.data() + static_cast<size_t>(ly1) * static_cast<size_t>(m_width);
        float brightest = 0;
        for (int x = 0; x < m_width; ++x) {
            const Light& a = lower[x];
            const Light& b = upper[x];
            Light l = (a + (b - a) * ty) * scale;
            brightest = std::max(brightest, l.most);
            m_row[static_cast<size_t>(x)] = l;
        }
        // Less than half a step of light adds nothing to any pixel.
        if (brightest < 0.5f)
            continue;
        Color32* out = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        const Light* row = m_row.data();
        const Tap* taps = m_taps.data();
        int x = 0;
#if defined(__SSE2__)
        // Four pixels at a time: their light in whole steps, packed to bytes
        // with saturation and added to the pixels with saturation.
        auto lightAt = [&](int i) {
            const Tap& tap = taps[i];
            __m128 a = _mm_loadu_ps(&row[tap.left].r), b = _mm_loadu_ps(&row[tap.right].r);
            __m128 l = _mm_add_ps(_mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_set1_ps(tap.t))), _mm_set1_ps(0.5f));
            return _mm_cvttps_epi32(l);
        };
        for (; x + 4 <= width; x += 4) {
            __m128i low = _mm_packs_epi32(lightAt(x), lightAt(x + 1));
            __m128i high = _mm_packs_epi32(lightAt(x + 2), lightAt(x + 3));
            __m128i steps = _mm_packus_epi16(low, high);
            __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_adds_epu8(four, steps));
        }
#endif
        for (; x < width; ++x) {
            const Tap& tap = taps[x];
            const Light& a = row[tap.left];
            const Light& b = row[tap.right];
            auto add = [&](uint8_t channel, float from, float to) {
                float sum = static_cast<float>(channel) + from + (to - from) * tap.t + 0.5f;
                return static_cast<uint8_t>(std::min(255.0f, sum));
            };
            Color32& p = out[x];
            p = {add(p.r, a.r, b.r), add(p.g, a.g, b.g), add(p.b, a.b, b.b), add(p.a, a.most, b.most)};
        }
    }
}
