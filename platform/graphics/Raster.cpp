#include "platform/graphics/Raster.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static_assert(sizeof(Color32) == 4, "the rasteriser moves pixels as 32-bit words");
static_assert(std::endian::native == std::endian::little, "packed pixels keep red in the low byte, alpha in the top");

namespace {

// A Color32 as one word: r | g << 8 | b << 16 | a << 24. Two channels at a
// time sit in the 16-bit lanes of (p & kLanes) and ((p >> 8) & kLanes), which
// is how the per-pixel arithmetic handles four channels with two multiplies.
//
// Whole rows go through the kernels further down, which use SSE2 four pixels
// at a time where it exists and finish (or, elsewhere, do everything) with the
// per-pixel functions here. Both compute exactly the same bytes.
using Pixel = uint32_t;

constexpr uint32_t kLanes = 0x00FF00FFu;
constexpr uint32_t kHalfLanes = 0x00800080u;
// Fixed-point 1.0 of filter weights, coverage and tint factors.
constexpr uint32_t kOne = 256;
// Offsets this close to whole pixels or texels count as whole: filtering
// would round to the same bytes.
constexpr double kSnap = 1.0 / 1024.0;

Pixel Load(const Color32& c)
{
    Pixel p;
    std::memcpy(&p, &c, sizeof p);
    return p;
}

void Store(Color32& c, Pixel p) { std::memcpy(&c, &p, sizeof p); }

uint32_t AlphaOf(Pixel p) { return p >> 24; }

// x / 255, rounded, for x up to 255 * 255.
constexpr uint32_t Div255(uint32_t x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Div255 on both 16-bit lanes at once; each lane must be at most 255 * 255.
constexpr uint32_t Div255Lanes(uint32_t x)
{
    x += kHalfLanes;
    return ((x + ((x >> 8) & kLanes)) >> 8) & kLanes;
}

// ceil(2^32 / n): (x * table[n]) >> 32 is x / n, exact for every x below 2^18.
constexpr std::array<uint64_t, 256> kReciprocal = [] {
    std::array<uint64_t, 256> table {};
    for (uint64_t n = 1; n < 256; ++n)
        table[n] = ((uint64_t { 1 } << 32) + n - 1) / n;
    return table;
}();

Pixel Premultiply(Pixel p)
{
    uint32_t a = AlphaOf(p);
    uint32_t rb = Div255Lanes((p & kLanes) * a);
    uint32_t g = Div255(((p >> 8) & 0xFF) * a);
    return rb | (g << 8) | (a << 24);
}

Pixel Unpremultiply(Pixel p)
{
    uint32_t a = AlphaOf(p);
    if (a == 255 || a == 0)
        return a == 0 ? 0 : p;
    auto channel = [&](int shift) {
        uint32_t c = (p >> shift) & 0xFF;
        return static_cast<uint32_t>((uint64_t { c * 255 + a / 2 } * kReciprocal[a]) >> 32) << shift;
    };
    return channel(0) | channel(8) | channel(16) | (a << 24);
}

// (a * ka + b * kb) / 256 for premultiplied pixels, with ka + kb <= 256.
Pixel Mix(Pixel a, Pixel b, uint32_t ka, uint32_t kb)
{
    uint32_t rb = (((a & kLanes) * ka + (b & kLanes) * kb + kHalfLanes) >> 8) & kLanes;
    uint32_t ga = (((a >> 8) & kLanes) * ka + ((b >> 8) & kLanes) * kb + kHalfLanes) & ~kLanes;
    return rb | ga;
}

// Moves premultiplied `a` towards `b` by weight/256.
Pixel Lerp(Pixel a, Pixel b, uint32_t weight) { return Mix(a, b, kOne - weight, weight); }

// Scales all four channels of a premultiplied pixel by m/256.
Pixel Scale(Pixel p, uint32_t m)
{
    uint32_t rb = (((p & kLanes) * m + kHalfLanes) >> 8) & kLanes;
    uint32_t ga = (((p >> 8) & kLanes) * m + kHalfLanes) & ~kLanes;
    return rb | ga;
}

// Premultiplied `s` over an opaque destination. The result stays opaque and no
// channel carries into the next, because a premultiplied channel never
// exceeds its alpha.
Pixel OverOpaque(Pixel d, Pixel s)
{
    uint32_t inv = 255 - AlphaOf(s);
    uint32_t rb = Div255Lanes((d & kLanes) * inv);
    uint32_t ga = Div255Lanes(((d >> 8) & kLanes) * inv) << 8;
    return s + (rb | ga);
}

// Premultiplied `s` over the straight-alpha destination `d`, giving straight alpha.
Pixel BlendOver(Pixel d, Pixel s)
{
    uint32_t sa = AlphaOf(s);
    if (sa == 255)
        return s;
    if (sa == 0)
        return d;
    uint32_t da = AlphaOf(d);
    if (da == 255)
        return OverOpaque(d, s);
    // The destination contributes da * (1 - sa); dividing by the new alpha
    // turns the premultiplied sum back into a straight colour.
    uint32_t dw = Div255(da * (255 - sa));
    uint32_t oa = sa + dw;
    uint64_t reciprocal = kReciprocal[oa];
    auto channel = [&](int shift) {
        uint32_t sum = ((s >> shift) & 0xFF) * 255 + ((d >> shift) & 0xFF) * dw + oa / 2;
        return static_cast<uint32_t>((sum * reciprocal) >> 32) << shift;
    };
    return channel(0) | channel(8) | channel(16) | (oa << 24);
}

// What a tint does to a premultiplied sample: colour channels scale by
// tint.rgb * tint.a and alpha by tint.a, all as n/256.
struct Factors {
    uint32_t r = kOne;
    uint32_t g = kOne;
    uint32_t b = kOne;
    uint32_t a = kOne;

    static Factors FromTint(Color tint)
    {
        float alpha = Mathf::Clamp01(tint.a);
        auto factor = [](float v) { return static_cast<uint32_t>(std::lround(v * static_cast<float>(kOne))); };
        // Channels never exceed alpha, which keeps samples validly premultiplied.
        return {factor(Mathf::Clamp01(tint.r) * alpha), factor(Mathf::Clamp01(tint.g) * alpha),
            factor(Mathf::Clamp01(tint.b) * alpha), factor(alpha)};
    }

    Factors ScaledBy(uint32_t m) const
    {
        auto scale = [m](uint32_t f) { return (f * m + 128) >> 8; };
        return {scale(r), scale(g), scale(b), scale(a)};
    }

    bool IsIdentity() const { return r == kOne && g == kOne && b == kOne && a == kOne; }

    Pixel Apply(Pixel p) const
    {
        auto channel = [&](int shift, uint32_t f) { return ((((p >> shift) & 0xFF) * f + 128) >> 8) << shift; };
        return channel(0, r) | channel(8, g) | channel(16, b) | channel(24, a);
    }
};

// ---- Row kernels ----

#if defined(__SSE2__)
// Four pixels are unpacked into two registers of eight 16-bit channels
// (lo: pixels 0-1, hi: pixels 2-3), where every product below fits.
struct Wide {
    __m128i lo;
    __m128i hi;
};

// Helpers are forced inline: as calls they cost more than their few instructions.

[[gnu::always_inline]] inline Wide Unpack(__m128i p)
{
    __m128i zero = _mm_setzero_si128();
    return {_mm_unpacklo_epi8(p, zero), _mm_unpackhi_epi8(p, zero)};
}

[[gnu::always_inline]] inline __m128i Pack(Wide w) { return _mm_packus_epi16(w.lo, w.hi); }

// Each pixel's alpha in all four of its channel lanes.
[[gnu::always_inline]] inline Wide AlphaLanes(__m128i p)
{
    __m128i a = _mm_srli_epi32(p, 24);
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    return {_mm_unpacklo_epi32(a, a), _mm_unpackhi_epi32(a, a)};
}

[[gnu::always_inline]] inline __m128i Div255Epi16(__m128i x)
{
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// (x * m + 128) >> 8 per lane, for x <= 255 and m <= 256.
[[gnu::always_inline]] inline __m128i ScaleEpi16(__m128i x, __m128i m)
{
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, m), _mm_set1_epi16(128)), 8);
}

[[gnu::always_inline]] inline __m128i LoadPixels(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
[[gnu::always_inline]] inline void StorePixels(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// True when all four pixels have alpha 255.
[[gnu::always_inline]] inline bool AllOpaque4(__m128i p)
{
    __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(p, alpha), alpha)) == 0xFFFF;
}

[[gnu::always_inline]] inline __m128i OverOpaque4(__m128i d, __m128i s)
{
    Wide dw = Unpack(d);
    Wide inv = AlphaLanes(s);
    __m128i all = _mm_set1_epi16(255);
    inv = {_mm_sub_epi16(all, inv.lo), _mm_sub_epi16(all, inv.hi)};
    dw = {Div255Epi16(_mm_mullo_epi16(dw.lo, inv.lo)), Div255Epi16(_mm_mullo_epi16(dw.hi, inv.hi))};
    return _mm_add_epi8(Pack(dw), s);
}
#endif

bool IsOpaque(const Color32* row, int count)
{
    int i = 0;
    uint32_t all = 0xFF000000u;
#if defined(__SSE2__)
    __m128i acc = _mm_set1_epi32(-1);
    for (; i + 4 <= count; i += 4)
        acc = _mm_and_si128(acc, LoadPixels(row + i));
    __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(acc, alpha), alpha)) != 0xFFFF)
        return false;
#endif
    for (; i < count; ++i)
        all &= Load(row[i]);
    return all == 0xFF000000u;
}

void PremultiplyRow(const Color32* in, Pixel* out, int count)
{
    int i = 0;
#if defined(__SSE2__)
    __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 4 <= count; i += 4) {
        __m128i p = LoadPixels(in + i);
        if (AllOpaque4(p)) {
            StorePixels(out + i, p);
            continue;
        }
        Wide w = Unpack(p);
        Wide a = AlphaLanes(p);
        w = {Div255Epi16(_mm_mullo_epi16(w.lo, a.lo)), Div255Epi16(_mm_mullo_epi16(w.hi, a.hi))};
        __m128i colour = _mm_andnot_si128(alphaMask, Pack(w));
        StorePixels(out + i, _mm_or_si128(colour, _mm_and_si128(p, alphaMask)));
    }
#endif
    for (; i < count; ++i)
        out[i] = Premultiply(Load(in[i]));
}

// out = factors applied to the mix of rows a and b at weight/256 towards b.
void LerpRows(const Pixel* a, const Pixel* b, uint32_t weight, const Factors& factors, Pixel* out, int count)
{
    int i = 0;
    bool scaled = !factors.IsIdentity();
#if defined(__SSE2__)
    __m128i keep = _mm_set1_epi16(static_cast<short>(kOne - weight));
    __m128i toward = _mm_set1_epi16(static_cast<short>(weight));
    __m128i half = _mm_set1_epi16(128);
    __m128i f = _mm_set_epi16(static_cast<short>(factors.a), static_cast<short>(factors.b), static_cast<short>(factors.g),
        static_cast<short>(factors.r), static_cast<short>(factors.a), static_cast<short>(factors.b),
        static_cast<short>(factors.g), static_cast<short>(factors.r));
    auto mix = [&](__m128i x, __m128i y) {
        __m128i sum = _mm_add_epi16(_mm_mullo_epi16(x, keep), _mm_mullo_epi16(y, toward));
        __m128i v = _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
        return scaled ? ScaleEpi16(v, f) : v;
    };
    for (; i + 4 <= count; i += 4) {
        Wide x = Unpack(LoadPixels(a + i));
        Wide y = Unpack(LoadPixels(b + i));
        StorePixels(out + i, Pack({mix(x.lo, y.lo), mix(x.hi, y.hi)}));
    }
#endif
    for (; i < count; ++i) {
        Pixel p = Lerp(a[i], b[i], weight);
        out[i] = scaled ? factors.Apply(p) : p;
    }
}

// The horizontal half of a stretched draw: destination column i mixes source
// texels i0[i] and i1[i] by ka[i] and kb[i] (n/256). The two weights add up
// to the column's coverage, so edge columns fade without a separate pass.
struct ColumnFilter {
    std::vector<int> i0;
    std::vector<int> i1;
    // Each weight repeated in four 16-bit lanes, one per channel, so that two
    // neighbouring columns load straight into one register.
    std::vector<uint64_t> ka;
    std::vector<uint64_t> kb;
};

void SampleRow(const Pixel* src, const ColumnFilter& filter, Pixel* out, int count)
{
    int i = 0;
#if defined(__SSE2__)
    __m128i half = _mm_set1_epi16(128);
    auto mix = [&](__m128i x, __m128i kx, __m128i y, __m128i ky) {
        __m128i sum = _mm_add_epi16(_mm_mullo_epi16(x, kx), _mm_mullo_epi16(y, ky));
        return _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
    };
    auto gather = [&](const std::vector<int>& index, int at) {
        auto texel = [&](int k) { return static_cast<int>(src[index[static_cast<size_t>(at + k)]]); };
        return _mm_set_epi32(texel(3), texel(2), texel(1), texel(0));
    };
    for (; i + 4 <= count; i += 4) {
        Wide a = Unpack(gather(filter.i0, i));
        Wide b = Unpack(gather(filter.i1, i));
        const uint64_t* ka = &filter.ka[static_cast<size_t>(i)];
        const uint64_t* kb = &filter.kb[static_cast<size_t>(i)];
        __m128i lo = mix(a.lo, LoadPixels(ka), b.lo, LoadPixels(kb));
        __m128i hi = mix(a.hi, LoadPixels(ka + 2), b.hi, LoadPixels(kb + 2));
        StorePixels(out + i, _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < count; ++i) {
        auto at = static_cast<size_t>(i);
        out[i] = Mix(src[filter.i0[at]], src[filter.i1[at]], static_cast<uint32_t>(filter.ka[at] & 0xFFFF),
            static_cast<uint32_t>(filter.kb[at] & 0xFFFF));
    }
}

// Blends premultiplied `src` over the `count` destination pixels of a row.
// Runs of opaque destination, the usual case on screen, take the fast path
// four pixels at a time; fully transparent source runs are skipped.
void BlendRow(Color32* row, const Pixel* src, int count)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
        __m128i s = LoadPixels(src + i);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, _mm_setzero_si128())) == 0xFFFF)
            continue;
        __m128i d = LoadPixels(row + i);
        if (AllOpaque4(d)) {
            StorePixels(row + i, OverOpaque4(d, s));
            continue;
        }
        for (int k = i; k < i + 4; ++k)
            Store(row[k], BlendOver(Load(row[k]), src[k]));
    }
#endif
    for (; i < count; ++i)
        Store(row[i], BlendOver(Load(row[i]), src[i]));
}

// Blends one premultiplied colour over `count` pixels.
void BlendSpan(Color32* row, int count, Pixel s)
{
    uint32_t sa = AlphaOf(s);
    if (sa == 0 || count <= 0)
        return;
    if (sa == 255) {
        Color32 c;
        Store(c, s);
        std::fill(row, row + count, c);
        return;
    }
    int i = 0;
#if defined(__SSE2__)
    __m128i colour = _mm_set1_epi32(static_cast<int>(s));
    for (; i + 4 <= count; i += 4) {
        __m128i d = LoadPixels(row + i);
        if (AllOpaque4(d)) {
            StorePixels(row + i, OverOpaque4(d, colour));
            continue;
        }
        for (int k = i; k < i + 4; ++k)
            Store(row[k], BlendOver(Load(row[k]), s));
    }
#endif
    for (; i < count; ++i)
        Store(row[i], BlendOver(Load(row[i]), s));
}

// ---- Geometry ----

// The pixels a draw touches along one axis, and how much of its two end
// pixels the rect covers (the pixels in between are covered fully).
struct AxisSpan {
    int begin = 0; // clipped range [begin, end)
    int end = 0;
    int first = 0; // unclipped end pixels
    int last = 0;
    uint32_t firstCover = kOne;
    uint32_t lastCover = kOne;
    double lo = 0; // the rect's extent, limited to just outside the clip
    double hi = 0;

    uint32_t CoverAt(int i) const { return i == first ? firstCover : (i == last ? lastCover : kOne); }
    // The centre of the part of pixel i inside the rect, where it is sampled,
    // so an edge pixel never samples from beyond the image.
    double SampleAt(int i) const { return (std::max(lo, static_cast<double>(i)) + std::min(hi, i + 1.0)) * 0.5; }
};

// False when [lo, lo + size) reaches no pixel of [clipLo, clipHi).
bool MakeSpan(float lo, float size, int clipLo, int clipHi, AxisSpan& span)
{
    if (!(size > 0) || clipHi <= clipLo)
        return false;
    // Limiting the extent to one pixel outside the clip keeps every number
    // small without changing any pixel inside it.
    span.lo = std::max(static_cast<double>(lo), clipLo - 1.0);
    span.hi = std::min(static_cast<double>(lo) + static_cast<double>(size), clipHi + 1.0);
    if (!(span.hi > span.lo))
        return false;
    span.first = static_cast<int>(std::floor(span.lo));
    span.last = static_cast<int>(std::ceil(span.hi)) - 1;
    span.begin = std::max(span.first, clipLo);
    span.end = std::min(span.last + 1, clipHi);
    if (span.begin >= span.end)
        return false;
    auto cover = [&](int i) {
        double covered = std::min(span.hi, i + 1.0) - std::max(span.lo, static_cast<double>(i));
        return static_cast<uint32_t>(std::lround(covered * kOne));
    };
    span.firstCover = cover(span.first);
    span.lastCover = cover(span.last);
    return true;
}

IntRect ClipToTexture(const IntRect& clip, const Texture& dst)
{
    return {std::max(clip.x0, 0), std::max(clip.y0, 0), std::min(clip.x1, dst.Width()), std::min(clip.y1, dst.Height())};
}

// Where one destination pixel samples along one axis: texels i0 and i1 mixed
// by weight/256 (nearest sampling leaves weight 0), and its edge coverage.
struct AxisSample {
    int i0 = 0;
    int i1 = 0;
    uint32_t weight = 0;
    uint32_t cover = kOne;
};

int WrapTexel(double i, int n, WrapMode wrap)
{
    if (wrap == WrapMode::Repeat) {
        double m = i - std::floor(i / n) * n;
        return std::clamp(static_cast<int>(m), 0, n - 1);
    }
    return static_cast<int>(std::clamp(i, 0.0, n - 1.0));
}

// One axis of a textured draw: the destination pixels [lo, lo + size) show
// texture coordinates [uvLo, uvLo + uvSize) of a texture `texels` long.
struct AxisMapping {
    float lo;
    float size;
    float uvLo;
    float uvSize;
    int texels;
    FilterMode filter;
    WrapMode wrap;
};

// Fills `out` with the samples of the span's pixels along that axis.
void MapAxis(const AxisSpan& span, const AxisMapping& axis, std::vector<AxisSample>& out)
{
    const float rectLo = axis.lo, rectSize = axis.size, uvLo = axis.uvLo, uvSize = axis.uvSize;
    const int n = axis.texels;
    const bool bilinear = axis.filter == FilterMode::Bilinear;
    const WrapMode wrap = axis.wrap;
    out.resize(static_cast<size_t>(span.end - span.begin));
    double texels = static_cast<double>(n);
    double start = static_cast<double>(uvLo) * texels;
    double perPixel = static_cast<double>(uvSize) * texels / static_cast<double>(rectSize);
    for (int i = span.begin; i < span.end; ++i) {
        AxisSample& sample = out[static_cast<size_t>(i - span.begin)];
        double t = start + (span.SampleAt(i) - static_cast<double>(rectLo)) * perPixel;
        sample.cover = span.CoverAt(i);
        if (!bilinear) {
            sample.i0 = sample.i1 = WrapTexel(std::floor(t), n, wrap);
            sample.weight = 0;
            continue;
        }
        // Texel centres sit at half-integers, so shift before splitting.
        double below = std::floor(t - 0.5);
        auto weight = static_cast<uint32_t>(std::lround((t - 0.5 - below) * kOne));
        if (weight == kOne) {
            below += 1;
            weight = 0;
        }
        sample.i0 = WrapTexel(below, n, wrap);
        sample.i1 = weight == 0 ? sample.i0 : WrapTexel(below + 1, n, wrap);
        sample.weight = weight;
    }
}

// Reused between draws so that the many small draws of a frame allocate nothing.
struct Scratch {
    std::vector<AxisSample> columns;
    std::vector<AxisSample> rows;
    std::array<std::vector<Pixel>, 2> cachedRows;
    std::vector<Pixel> filtered;
    std::vector<Pixel> samples;
    ColumnFilter filter;
};

Scratch& LocalScratch()
{
    thread_local Scratch scratch;
    return scratch;
}

// Hands `shadeRow(y, samples)` the premultiplied, filtered and tinted samples
// of each destination row of a stretched draw, one per column of
// scratch.columns. Source rows are premultiplied once each and kept while
// consecutive destination rows still read them; only the part of them that
// the columns read is touched.
template <typename ShadeRow>
void WalkRows(const Texture& source, Scratch& scratch, int firstRow, const Factors& factors, ShadeRow&& shadeRow)
{
    int xMin = source.Width(), xMax = -1;
    for (const AxisSample& c : scratch.columns) {
        xMin = std::min({xMin, c.i0, c.i1});
        xMax = std::max({xMax, c.i0, c.i1});
    }
    int width = xMax - xMin + 1;
    int count = static_cast<int>(scratch.columns.size());
    ColumnFilter& filter = scratch.filter;
    filter.i0.resize(scratch.columns.size());
    filter.i1.resize(scratch.columns.size());
    filter.ka.resize(scratch.columns.size());
    filter.kb.resize(scratch.columns.size());
    for (size_t i = 0; i < scratch.columns.size(); ++i) {
        const AxisSample& c = scratch.columns[i];
        uint32_t ka = kOne - c.weight, kb = c.weight;
        if (c.cover != kOne) {
            ka = (ka * c.cover + 128) >> 8;
            kb = (kb * c.cover + 128) >> 8;
        }
        filter.i0[i] = c.i0 - xMin;
        filter.i1[i] = c.i1 - xMin;
        filter.ka[i] = uint64_t { ka } * 0x0001000100010001u;
        filter.kb[i] = uint64_t { kb } * 0x0001000100010001u;
    }
    scratch.samples.resize(scratch.columns.size());
    std::array<int, 2> cachedY { -1, -1 };
    for (auto& row : scratch.cachedRows)
        row.resize(static_cast<size_t>(width));
    scratch.filtered.resize(static_cast<size_t>(width));
    std::span<const Color32> texels = source.Pixels();

    auto premultipliedRow = [&](int y, int keepY) -> const Pixel* {
        for (size_t slot = 0; slot < 2; ++slot) {
            if (cachedY[slot] == y)
                return scratch.cachedRows[slot].data();
        }
        size_t slot = cachedY[0] == keepY ? 1 : 0;
        cachedY[slot] = y;
        PremultiplyRow(&texels[static_cast<size_t>(y) * static_cast<size_t>(source.Width()) + static_cast<size_t>(xMin)],
            scratch.cachedRows[slot].data(), width);
        return scratch.cachedRows[slot].data();
    };

    for (size_t r = 0; r < scratch.rows.size(); ++r) {
        const AxisSample& rowSample = scratch.rows[r];
        Factors rowFactors = rowSample.cover == kOne ? factors : factors.ScaledBy(rowSample.cover);
        const Pixel* pixels = premultipliedRow(rowSample.i0, rowSample.i1);
        if (rowSample.weight != 0 || !rowFactors.IsIdentity()) {
            const Pixel* above = rowSample.weight != 0 ? premultipliedRow(rowSample.i1, rowSample.i0) : pixels;
            LerpRows(pixels, above, rowSample.weight, rowFactors, scratch.filtered.data(), width);
            pixels = scratch.filtered.data();
        }
        SampleRow(pixels, filter, scratch.samples.data(), count);
        shadeRow(firstRow + static_cast<int>(r), scratch.samples.data());
    }
}

Color32* RowOf(Texture& texture, int x, int y)
{
    return &texture.Pixels()[static_cast<size_t>(y) * static_cast<size_t>(texture.Width()) + static_cast<size_t>(x)];
}

bool NearWhole(double v, double& whole)
{
    whole = std::round(v);
    return std::abs(v - whole) <= kSnap;
}

// A draw that maps each destination pixel onto exactly one texel needs no
// filtering or coverage: the destination pixel at x reads texel x + offsetX.
struct Alignment {
    int offsetX = 0;
    int offsetY = 0;
    IntRect pixels;
};

bool FindAlignment(const Rect& rect, const Texture& source, const Rect& uv, const IntRect& area, Alignment& out)
{
    double x, y, w, h, u, v, uw, vh;
    auto d = [](float f) { return static_cast<double>(f); };
    if (!NearWhole(d(rect.x), x) || !NearWhole(d(rect.y), y) || !NearWhole(d(rect.width), w) || !NearWhole(d(rect.height), h))
        return false;
    if (!NearWhole(static_cast<double>(uv.x) * source.Width(), u) || !NearWhole(static_cast<double>(uv.y) * source.Height(), v))
        return false;
    if (!NearWhole(static_cast<double>(uv.width) * source.Width(), uw) || uw != w)
        return false;
    if (!NearWhole(static_cast<double>(uv.height) * source.Height(), vh) || vh != h)
        return false;
    // Whole-texel coordinates of a huge rect are not worth special care.
    if (std::abs(x) > 1e8 || std::abs(y) > 1e8 || std::abs(u) > 1e8 || std::abs(v) > 1e8)
        return false;
    out.pixels = {std::max(area.x0, static_cast<int>(x)), std::max(area.y0, static_cast<int>(y)),
        static_cast<int>(std::min(static_cast<double>(area.x1), x + w)),
        static_cast<int>(std::min(static_cast<double>(area.y1), y + h))};
    out.offsetX = static_cast<int>(u - x);
    out.offsetY = static_cast<int>(v - y);
    if (out.pixels.IsEmpty())
        return true;
    // Texels outside the texture follow the wrap mode, which the general path handles.
    return out.pixels.x0 + out.offsetX >= 0 && out.pixels.x1 + out.offsetX <= source.Width()
        && out.pixels.y0 + out.offsetY >= 0 && out.pixels.y1 + out.offsetY <= source.Height();
}

void DrawAligned(Texture& dst, const Texture& source, const Alignment& alignment, const Factors& factors, Scratch& scratch)
{
    const IntRect& area = alignment.pixels;
    if (area.IsEmpty())
        return;
    int count = area.x1 - area.x0;
    scratch.samples.resize(static_cast<size_t>(count));
    Pixel* samples = scratch.samples.data();
    bool tinted = !factors.IsIdentity();
    for (int y = area.y0; y < area.y1; ++y) {
        Color32* out = RowOf(dst, area.x0, y);
        const Color32* in = &source.Pixels()[static_cast<size_t>(y + alignment.offsetY) * static_cast<size_t>(source.Width())
            + static_cast<size_t>(area.x0 + alignment.offsetX)];
        if (!tinted && IsOpaque(in, count)) {
            std::memcpy(out, in, static_cast<size_t>(count) * sizeof(Color32));
            continue;
        }
        PremultiplyRow(in, samples, count);
        if (tinted)
            LerpRows(samples, samples, 0, factors, samples, count);
        BlendRow(out, samples, count);
    }
}

bool IsFinite(const Rect& r) { return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height); }
bool IsFinite(const Color& c) { return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a); }

// Draw calls run every frame, so a broken value is reported once, not sixty
// times a second.
void ReportOnce(std::atomic<bool>& reported, std::string_view message)
{
    if (!reported.exchange(true))
        Debug::Log(message);
}

std::atomic<bool> g_reportedFillValue { false };
std::atomic<bool> g_reportedDrawValue { false };
std::atomic<bool> g_reportedEmptySource { false };
std::atomic<bool> g_reportedEmptyCopy { false };

}

void ClearTexture(Texture& dst, Color32 color)
{
    std::fill(dst.Pixels().begin(), dst.Pixels().end(), color);
}

void FillRect(Texture& dst, const Rect& rect, Color color, const IntRect& clip)
{
    if (!IsFinite(rect) || !IsFinite(color)) {
        ReportOnce(g_reportedFillValue, "Raster: FillRect got a rect or colour that is not a number; drawing nothing "
                                        "(check the layout or tween that produced it)");
        return;
    }
    // The same bytes as the engine's own Color32 conversion, so an opaque fill
    // shows exactly the colour the game logic computed.
    Pixel s = Premultiply(Load(Color32(color)));
    IntRect area = ClipToTexture(clip, dst);
    AxisSpan xs, ys;
    if (AlphaOf(s) == 0 || !MakeSpan(rect.x, rect.width, area.x0, area.x1, xs)
        || !MakeSpan(rect.y, rect.height, area.y0, area.y1, ys))
        return;
    for (int y = ys.begin; y < ys.end; ++y) {
        uint32_t rowCover = ys.CoverAt(y);
        Pixel rowColor = rowCover == kOne ? s : Scale(s, rowCover);
        Color32* row = RowOf(dst, 0, y);
        int begin = xs.begin, end = xs.end;
        if (begin == xs.first && xs.firstCover != kOne) {
            Store(row[begin], BlendOver(Load(row[begin]), Scale(rowColor, xs.firstCover)));
            ++begin;
        }
        if (end > begin && end - 1 == xs.last && xs.lastCover != kOne) {
            --end;
            Store(row[end], BlendOver(Load(row[end]), Scale(rowColor, xs.lastCover)));
        }
        BlendSpan(row + begin, end - begin, rowColor);
    }
}

void DrawTexture(Texture& dst, const Rect& rect, const Texture& source, const Rect& sourceUV, Color tint,
    const IntRect& clip)
{
    if (!IsFinite(rect) || !IsFinite(sourceUV) || !IsFinite(tint)) {
        ReportOnce(g_reportedDrawValue, "Raster: DrawTexture got a rect, uv rect or tint that is not a number; drawing "
                                        "nothing (check the layout or tween that produced it)");
        return;
    }
    if (source.Width() == 0 || source.Height() == 0) {
        ReportOnce(g_reportedEmptySource, "Raster: DrawTexture was given an empty texture '" + source.name
                + "'; drawing nothing (was its image loaded?)");
        return;
    }
    Factors factors = Factors::FromTint(tint);
    IntRect area = ClipToTexture(clip, dst);
    if (factors.a == 0 || area.IsEmpty() || !(rect.width > 0) || !(rect.height > 0))
        return;

    Scratch& scratch = LocalScratch();
    Alignment alignment;
    if (FindAlignment(rect, source, sourceUV, area, alignment)) {
        DrawAligned(dst, source, alignment, factors, scratch);
        return;
    }

    AxisSpan xs, ys;
    if (!MakeSpan(rect.x, rect.width, area.x0, area.x1, xs) || !MakeSpan(rect.y, rect.height, area.y0, area.y1, ys))
        return;
    MapAxis(xs,
        {.lo = rect.x, .size = rect.width, .uvLo = sourceUV.x, .uvSize = sourceUV.width, .texels = source.Width(),
            .filter = source.filterMode, .wrap = source.wrapMode},
        scratch.columns);
    MapAxis(ys,
        {.lo = rect.y, .size = rect.height, .uvLo = sourceUV.y, .uvSize = sourceUV.height, .texels = source.Height(),
            .filter = source.filterMode, .wrap = source.wrapMode},
        scratch.rows);
    int count = xs.end - xs.begin;
    WalkRows(source, scratch, ys.begin, factors,
        [&](int y, const Pixel* samples) { BlendRow(RowOf(dst, xs.begin, y), samples, count); });
}

void StretchCopy(Texture& dst, const Texture& source)
{
    if (dst.Width() == 0 || dst.Height() == 0)
        return;
    if (source.Width() == 0 || source.Height() == 0) {
        ReportOnce(g_reportedEmptyCopy, "Raster: StretchCopy was given an empty texture '" + source.name
                + "'; the target keeps its pixels");
        return;
    }
    if (source.Width() == dst.Width() && source.Height() == dst.Height()) {
        std::copy(source.Pixels().begin(), source.Pixels().end(), dst.Pixels().begin());
        return;
    }
    IntRect whole = IntRect::Of(dst);
    AxisSpan xs, ys;
    if (!MakeSpan(0, static_cast<float>(dst.Width()), whole.x0, whole.x1, xs)
        || !MakeSpan(0, static_cast<float>(dst.Height()), whole.y0, whole.y1, ys))
        return;
    bool bilinear = source.filterMode == FilterMode::Bilinear;
    Scratch& scratch = LocalScratch();
    MapAxis(xs,
        {.lo = 0, .size = static_cast<float>(dst.Width()), .uvLo = 0, .uvSize = 1, .texels = source.Width(),
            .filter = source.filterMode, .wrap = WrapMode::Clamp},
        scratch.columns);
    MapAxis(ys,
        {.lo = 0, .size = static_cast<float>(dst.Height()), .uvLo = 0, .uvSize = 1, .texels = source.Height(),
            .filter = source.filterMode, .wrap = WrapMode::Clamp},
        scratch.rows);
    const std::vector<AxisSample>& columns = scratch.columns;

    if (!bilinear) {
        // Nearest texels copy as they are; premultiplying would only lose precision.
        for (int y = 0; y < dst.Height(); ++y) {
            Color32* out = RowOf(dst, 0, y);
            const Color32* in = &source.Pixels()[static_cast<size_t>(scratch.rows[static_cast<size_t>(y)].i0)
                * static_cast<size_t>(source.Width())];
            for (size_t i = 0; i < columns.size(); ++i)
                out[i] = in[columns[i].i0];
        }
        return;
    }
    WalkRows(source, scratch, 0, Factors {}, [&](int y, const Pixel* samples) {
        Color32* out = RowOf(dst, 0, y);
        for (int i = 0; i < dst.Width(); ++i)
            Store(out[i], Unpremultiply(samples[i]));
    });
}
