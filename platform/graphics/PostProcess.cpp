#include "platform/graphics/PostProcess.h"

#include "platform/core/Log.h"
#include "platform/core/WorkerPool.h"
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

// Light (in steps of a channel byte) that can add nothing to a pixel: under
// the half step that rounds up, with room for the rounding of the blend.
constexpr float kDim = 0.49f;

// Pixels of work below which a band is not worth waking a thread for.
constexpr int64_t kPixelsPerBand = 96 * 1024;

// Calls work(first, end) over bands of [0, rows) on the shared pool, each of
// about kPixelsPerBand pixels or more (`pixelsPerRow` a row). Every row is
// worked on exactly as it would be in one loop, so the result does not
// depend on the banding.
template <class Work>
void InBands(int rows, int64_t pixelsPerRow, Work&& work)
{
    WorkerPool& pool = WorkerPool::Shared();
    const int bands = static_cast<int>(std::clamp<int64_t>(rows * pixelsPerRow / kPixelsPerBand, 1, pool.ThreadCount()));
    if (bands == 1) {
        work(0, rows);
        return;
    }
    pool.Run(bands, [&](int b) { work(rows * b / bands, rows * (b + 1) / bands); }, bands);
}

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

    const Color32* pixels = target.Pixels().data();
    // Bands of small rows, each summing the target rows it covers.
    InBands(m_height, static_cast<int64_t>(width) * ds, [&](int firstCell, int endCell) {
        for (int y = firstCell * ds; y < std::min(endCell * ds, height); ++y)
            GatherRow(pixels + static_cast<size_t>(y) * static_cast<size_t>(width), width,
                m_light.data() + static_cast<size_t>(y / ds) * static_cast<size_t>(m_width), ds, keep.data(), darkest);
        // Cells at the right and top edges may hold fewer pixels.
        for (int ly = firstCell; ly < endCell; ++ly) {
            int rows = std::min(ds, height - ly * ds);
            Light* light = m_light.data() + static_cast<size_t>(ly) * static_cast<size_t>(m_width);
            for (int lx = 0; lx < m_width; ++lx) {
                float scale = 1.0f / static_cast<float>(rows * std::min(ds, width - lx * ds));
                light[lx] = light[lx] * scale;
            }
        }
    });
}

// Each cell's light in this row, summed pixel by pixel and then added to
// the cell.
void PostProcess::GatherRow(const Color32* row, int width, Light* light, int ds, const float* keep, int darkest) const
{
#if defined(__SSE2__)
    // Four pixels at a time are passed over when no colour channel reaches
    // `darkest`: subtracting darkest - 1 with saturation leaves them all zero.
    const auto below = static_cast<char>(darkest - 1);
    const __m128i floor = _mm_setr_epi8(below, below, below, -1, below, below, below, -1, below, below, below, -1,
        below, below, below, -1);
    const __m128i zero = _mm_setzero_si128();
#endif
#if defined(__SSE2__)
    // Where cells are whole in sixteen pixels, those are first looked at
    // together: on a dark sky most of them are, and the cells keep what
    // they hold.
    const int cellsInSixteen = 16 % ds == 0 ? 16 / ds : 0;
#endif
    for (int lx = 0, x = 0; lx < m_width; ++lx) {
#if defined(__SSE2__)
        if (cellsInSixteen && x + 16 <= width) {
            const auto* p = reinterpret_cast<const __m128i*>(row + x);
            __m128i most = _mm_max_epu8(_mm_max_epu8(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
                _mm_max_epu8(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(most, floor), zero)) == 0xFFFF) {
                x += 16;
                lx += cellsInSixteen - 1;
                continue;
            }
        }
#endif
        const int end = std::min(x + ds, width);
        // Summed here, not in the cell, so pixels do not wait on each
        // other's stores.
#if defined(__SSE2__)
        // Red, green, blue and the brightest in the four lanes, each lane
        // summed with the same steps as one channel alone would be.
        __m128 sum = _mm_setzero_ps();
        while (x < end) {
            if (x + 4 <= end) {
                __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
                if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(four, floor), zero)) == 0xFFFF) {
                    x += 4;
                    continue;
                }
            }
            const Color32 p = row[x++];
            const int brightest = std::max({p.r, p.g, p.b});
            if (brightest < darkest)
                continue;
            const auto packed = static_cast<int>(static_cast<uint32_t>(p.r) | static_cast<uint32_t>(p.g) << 8
                | static_cast<uint32_t>(p.b) << 16 | static_cast<uint32_t>(brightest) << 24);
            const __m128i bytes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(packed), zero), zero);
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_cvtepi32_ps(bytes), _mm_set1_ps(keep[brightest])));
        }
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, sum);
        light[lx] = {light[lx].r + lanes[0], light[lx].g + lanes[1], light[lx].b + lanes[2], light[lx].most + lanes[3]};
#else
        float r = 0, g = 0, b = 0, most = 0;
        while (x < end) {
            const Color32 p = row[x++];
            const int brightest = std::max({p.r, p.g, p.b});
            if (brightest < darkest)
                continue;
            const float f = keep[brightest];
            r += static_cast<float>(p.r) * f;
            g += static_cast<float>(p.g) * f;
            b += static_cast<float>(p.b) * f;
            most += static_cast<float>(brightest) * f;
        }
        light[lx] = {light[lx].r + r, light[lx].g + g, light[lx].b + b, light[lx].most + most};
#endif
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
    // The three passes each way go from one buffer to the other and back:
    // light, scratch, light, scratch. So the blurred light ends in the
    // scratch buffer, which then takes the light buffer's place.
    Light* buffers[2] = {m_light.data(), m_scratch.data()};

    // Along the rows: a running sum over each row, three times. Every step
    // of a running sum waits on the one before, so rows pay for a thread
    // sooner: a value counts as ten pixels of work.
    InBands(h, static_cast<int64_t>(w) * 10, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            for (int pass = 0; pass < 3; ++pass) {
                const Light* src = buffers[pass % 2] + static_cast<size_t>(y) * static_cast<size_t>(w);
                Light* dst = buffers[(pass + 1) % 2] + static_cast<size_t>(y) * static_cast<size_t>(w);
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
        }
    });
    m_light.swap(m_scratch);
    buffers[0] = m_light.data();
    buffers[1] = m_scratch.data();

    // Down the columns: one running sum per column, swept a row at a time so
    // memory is read in order. The sums of a row do not wait on each other,
    // so one thread keeps up, where bands of columns would each walk every
    // row.
    m_row.assign(static_cast<size_t>(w), Light {});
    auto rowOf = [w](Light* v, int y) { return v + static_cast<size_t>(y) * static_cast<size_t>(w); };
    for (int pass = 0; pass < 3; ++pass) {
        Light* src = buffers[pass % 2];
        Light* dst = buffers[(pass + 1) % 2];
        std::fill(m_row.begin(), m_row.end(), Light {});
        for (int y = 0; y <= boxRadius && y < h; ++y) {
            const Light* in = rowOf(src, y);
            for (int x = 0; x < w; ++x)
                add(m_row[static_cast<size_t>(x)], in[x], 1);
        }
        for (int y = 0; y < h; ++y) {
            Light* out = rowOf(dst, y);
            const Light* entering = y + boxRadius + 1 < h ? rowOf(src, y + boxRadius + 1) : nullptr;
            const Light* leaving = y - boxRadius >= 0 ? rowOf(src, y - boxRadius) : nullptr;
            for (int x = 0; x < w; ++x) {
                Light& sum = m_row[static_cast<size_t>(x)];
                out[x] = sum * scale;
                if (entering)
                    add(sum, entering[x], 1);
                if (leaving)
                    add(sum, leaving[x], -1);
            }
        }
    }
    m_light.swap(m_scratch);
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
    // The small columns each four target columns blend, first to last:
    // their taps are neighbours, so the four are dim when all of those are.
    m_groups.resize(static_cast<size_t>(width / 4));
    for (size_t g = 0; g < m_groups.size(); ++g)
        m_groups[g] = {m_taps[4 * g].left, m_taps[4 * g + 3].right};
    Color32* pixels = target.Pixels().data();
    InBands(height, width, [&](int first, int end) {
        thread_local std::vector<Light> rowLight;
        thread_local std::vector<int> litBefore;
        rowLight.resize(static_cast<size_t>(m_width));
        litBefore.resize(static_cast<size_t>(m_width) + 1);
        for (int y = first; y < end; ++y)
            AddBackRow(pixels + static_cast<size_t>(y) * static_cast<size_t>(width), y, width, ds, scale, rowLight.data(),
                litBefore.data());
    });
}

void PostProcess::AddBackRow(Color32* out, int y, int width, float ds, float scale, Light* rowLight, int* litBefore) const
{
    float fy = std::max(0.0f, (static_cast<float>(y) + 0.5f) / ds - 0.5f);
    int ly = std::min(static_cast<int>(fy), m_height - 1);
    int ly1 = std::min(ly + 1, m_height - 1);
    float ty = fy - static_cast<float>(ly);
    const Light* lower = m_light.data() + static_cast<size_t>(ly) * static_cast<size_t>(m_width);
    const Light* upper = m_light.data() + static_cast<size_t>(ly1) * static_cast<size_t>(m_width);
    float brightest = 0;
    // litBefore[x]: how many of the small pixels left of x have half a step
    // of light (with room for rounding).
    litBefore[0] = 0;
    for (int x = 0; x < m_width; ++x) {
        const Light& a = lower[x];
        const Light& b = upper[x];
        Light l = (a + (b - a) * ty) * scale;
        brightest = std::max(brightest, l.most);
        rowLight[x] = l;
        litBefore[x + 1] = litBefore[x] + (l.most < kDim ? 0 : 1);
    }
    // Less than half a step of light adds nothing to any pixel.
    if (brightest < 0.5f)
        return;
    const Light* row = rowLight;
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
    // Four pixels none of whose small pixels has half a step of light (with
    // room for rounding) gain nothing: passed over.
    const Group* groups = m_groups.data();
    for (; x + 4 <= width; x += 4) {
        const Group& group = groups[x / 4];
        if (litBefore[group.right + 1] == litBefore[group.left])
            continue;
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
