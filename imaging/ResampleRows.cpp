/*
 * Resamples pixel rows for bilinear or nearest-pixel scaling. For bilinear, SampleBilinearColumns
 * first works out which two source pixels each output column mixes; BlendAcross applies that to a
 * row, giving four floats a pixel with 1.0 held as 2^24, and BlendUp mixes two such rows into
 * bytes, or ToBytes converts one alone. The nearest-pixel path is SamplePointColumns, then
 * PointRow. The blending and converting calls pick a body for the processor through Chosen, within
 * the limit shared in g_kernels. A wider body hands its leftover pixels to the next narrower one,
 * so all must keep the same operations, order and rounding.
 */
#include "imaging/ResampleRows.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The AVX2 and AVX-512 bodies are compiled for those instruction sets alone and chosen when
// the processor reports it, so the program still runs on any x86-64.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(__EMSCRIPTEN__)
#include <immintrin.h>
// Despite its name, this switch turns on the AVX-512 bodies as well as the AVX2 ones.
#define RESAMPLE_ROWS_AVX2 1
// The intrinsics compile only inside a function whose target has their instruction set, so the
// helpers need the attribute as much as the bodies that call them.
#define RESAMPLE_ROWS_TARGET_AVX2 __attribute__((target("avx2")))
#define RESAMPLE_ROWS_TARGET_AVX512 __attribute__((target("avx512f")))
#endif

namespace ResampleRows {

namespace {

// A channel byte i becomes i / 255 * 2^24 as i * 65793 + i / 255 (65793 is
// 0x010101): the first product is exact, the second carries the fraction, and
// their rounded sum is the correctly rounded quotient for every byte.
constexpr float kByteScale = 65793.0f;
constexpr float kFractionScale = 1.0f / 255.0f;
// Being a power of two, the scale changes only exponents, so a blend rounds just as it would on
// channels from 0 to 1.
constexpr float kOne = 16777216.0f; // a channel of 1.0 in this scale
constexpr float kToByte = 255.0f / 16777216.0f; // times 255, back from the scale: exact

// Worked out at compile time for the portable body; the vector bodies do the same two products and
// sum in their lanes. For byte 255 that is 16777215 + 1 = 16777216, which is kOne.
constexpr std::array<float, 256> kScaledChannels = [] {
    std::array<float, 256> values {};
    for (size_t i = 0; i < values.size(); ++i) {
        const float byte = static_cast<float>(i);
        values[i] = byte * kByteScale + byte * kFractionScale;
    }
    return values;
}();
// Comparing for exact equality is intended: a change to either factor that puts a single byte off
// by one rounding stops the build.
static_assert(
    [] {
        for (int i = 0; i < 256; ++i) {
            if (kScaledChannels[static_cast<size_t>(i)] != static_cast<float>(i) / 255.0f * kOne)
                return false;
        }
        return true;
    }(),
    "each scaled channel must be the channel's own value times 2^24");

// Clamps, then truncates rather than rounds: a quarter of the way from 0 to 255 is 4194304 in the
// scale, 63.75 after the product, and comes out as 63. The vector bodies truncate too, so adding a
// rounding half here alone would make them disagree.
uint8_t ToByte(float value)
{
    const float clamped = value < 0 ? 0 : (value > kOne ? kOne : value);
    return static_cast<uint8_t>(clamped * kToByte);
}

uint32_t Word(const Color32* pixel)
{
    // Copied rather than read through a cast pointer, which keeps clear of the aliasing and
    // alignment rules; it relies on Color32 being four bytes.
    uint32_t word = 0;
    std::memcpy(&word, pixel, sizeof word);
    return word;
}

// The reference for the vector bodies: whatever changes in this arithmetic must change in each of
// them. It looks up both pixels through their own indices, so it needs no split at adjacentCount.
void BlendAcrossPortable(const Color32* row, const BilinearColumns& columns, int from, float* out)
{
    const int32_t* first = columns.first.data();
    const int32_t* next = columns.next.data();
    const float* weights = columns.weights.data();
    const int count = columns.Count();
    for (int x = from; x < count; ++x) {
        const Color32 a = row[first[x]];
        const Color32 b = row[next[x]];
        // The table holds each weight four times for the vector loads; the first copy is enough
        // here.
        const float weight = weights[4 * x];
        const uint8_t low[4] = {a.r, a.g, a.b, a.a};
        const uint8_t high[4] = {b.r, b.g, b.b, b.a};
        for (int channel = 0; channel < 4; ++channel) {
            const float c1 = kScaledChannels[low[channel]];
            const float c2 = kScaledChannels[high[channel]];
            // The difference, the product and the sum are rounded one after another. Rewriting
            // this as c1 * (1 - weight) + c2 * weight would round differently and could change the
            // resulting bytes.
            out[4 * x + channel] = c1 + (c2 - c1) * weight;
        }
    }
}

void BlendUpPortable(const float* low, const float* high, float weight, int from, int count, Color32* out)
{
    for (int x = from; x < count; ++x) {
        const float* c1 = low + 4 * x;
        const float* c2 = high + 4 * x;
        out[x] = Color32(ToByte(c1[0] + (c2[0] - c1[0]) * weight), ToByte(c1[1] + (c2[1] - c1[1]) * weight),
            ToByte(c1[2] + (c2[2] - c1[2]) * weight), ToByte(c1[3] + (c2[3] - c1[3]) * weight));
    }
}

void ToBytesPortable(const float* low, int from, int count, Color32* out)
{
    for (int x = from; x < count; ++x) {
        const float* c = low + 4 * x;
        out[x] = Color32(ToByte(c[0]), ToByte(c[1]), ToByte(c[2]), ToByte(c[3]));
    }
}

#if defined(__SSE2__)
// Four channels a register, one pixel; the same operations as the portable
// bodies, lane by lane.
__m128 ScaledLanes(__m128i channels)
{
    const __m128 bytes = _mm_cvtepi32_ps(channels);
    return _mm_add_ps(_mm_mul_ps(bytes, _mm_set1_ps(kByteScale)), _mm_mul_ps(bytes, _mm_set1_ps(kFractionScale)));
}

// The two pixels of `pair` (eight bytes) blended by `weight`.
__m128 BlendPair(__m128i pair, __m128 weight)
{
    // Zero bytes are interleaved twice to widen 8 bits to 16 and then 32: the low four words are
    // the first pixel's channels, the high four the second's.
    const __m128i words = _mm_unpacklo_epi8(pair, _mm_setzero_si128());
    const __m128 c1 = ScaledLanes(_mm_unpacklo_epi16(words, _mm_setzero_si128()));
    const __m128 c2 = ScaledLanes(_mm_unpackhi_epi16(words, _mm_setzero_si128()));
    return _mm_add_ps(c1, _mm_mul_ps(_mm_sub_ps(c2, c1), weight));
}

void BlendAcrossSse2(const Color32* row, const BilinearColumns& columns, int from, float* out)
{
    const int32_t* first = columns.first.data();
    const int32_t* next = columns.next.data();
    const float* weights = columns.weights.data();
    const int adjacent = columns.adjacentCount;
    const int count = columns.Count();
    int x = from;
    // Up to adjacentCount the second pixel directly follows the first in the row, so a single
    // eight-byte load fetches both.
    for (; x < adjacent; ++x) {
        const __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + first[x]));
        _mm_storeu_ps(out + 4 * x, BlendPair(pair, _mm_loadu_ps(weights + 4 * x)));
    }
    // From here on the two pixels may be the same one, the row's last, where an eight-byte load
    // would run past the end of the row. Each is loaded alone and joined into the same layout.
    for (; x < count; ++x) {
        const __m128i pair = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(Word(row + first[x]))),
            _mm_cvtsi32_si128(static_cast<int>(Word(row + next[x]))));
        _mm_storeu_ps(out + 4 * x, BlendPair(pair, _mm_loadu_ps(weights + 4 * x)));
    }
}

__m128i ByteLanes(__m128 value)
{
    const __m128 clamped = _mm_min_ps(_mm_max_ps(value, _mm_setzero_ps()), _mm_set1_ps(kOne));
    // The conversion with the extra t truncates, as the cast in ToByte does; the plain one would
    // round to nearest.
    return _mm_cvttps_epi32(_mm_mul_ps(clamped, _mm_set1_ps(kToByte)));
}

__m128 BlendUpLanes(const float* low, const float* high, __m128 weight)
{
    const __m128 c1 = _mm_loadu_ps(low);
    return _mm_add_ps(c1, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(high), c1), weight));
}

void StoreFour(Color32* out, __m128i p0, __m128i p1, __m128i p2, __m128i p3)
{
    // Both packs saturate, which changes nothing as the lanes are already 0 to 255. Lanes land in
    // memory order, so this agrees with the portable body only while Color32 stores r, g, b, a in
    // that order.
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
}

void StoreOne(Color32* out, __m128i p)
{
    // The pixel is packed with itself just to fill the register; only the lowest four bytes are
    // kept.
    const __m128i words = _mm_packs_epi32(p, p);
    const uint32_t word = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
    std::memcpy(out, &word, sizeof word);
}

void BlendUpSse2(const float* low, const float* high, float weight, int from, int count, Color32* out)
{
    const __m128 up = _mm_set1_ps(weight);
    int x = from;
    for (; x + 4 <= count; x += 4) {
        StoreFour(out + x, ByteLanes(BlendUpLanes(low + 4 * x, high + 4 * x, up)),
            ByteLanes(BlendUpLanes(low + 4 * x + 4, high + 4 * x + 4, up)),
            ByteLanes(BlendUpLanes(low + 4 * x + 8, high + 4 * x + 8, up)),
            ByteLanes(BlendUpLanes(low + 4 * x + 12, high + 4 * x + 12, up)));
    }
    // The last one to three pixels go singly, since a store of four would write beyond count.
    for (; x < count; ++x)
        StoreOne(out + x, ByteLanes(BlendUpLanes(low + 4 * x, high + 4 * x, up)));
}

void ToBytesSse2(const float* low, int from, int count, Color32* out)
{
    int x = from;
    for (; x + 4 <= count; x += 4) {
        StoreFour(out + x, ByteLanes(_mm_loadu_ps(low + 4 * x)), ByteLanes(_mm_loadu_ps(low + 4 * x + 4)),
            ByteLanes(_mm_loadu_ps(low + 4 * x + 8)), ByteLanes(_mm_loadu_ps(low + 4 * x + 12)));
    }
    for (; x < count; ++x)
        StoreOne(out + x, ByteLanes(_mm_loadu_ps(low + 4 * x)));
}
#endif

#if defined(RESAMPLE_ROWS_AVX2)
// Two pixels a register, each in its 128-bit half, so the weights of two
// columns load as one.
RESAMPLE_ROWS_TARGET_AVX2 __m256 ScaledLanes8(__m256i channels)
{
    const __m256 bytes = _mm256_cvtepi32_ps(channels);
    return _mm256_add_ps(
        _mm256_mul_ps(bytes, _mm256_set1_ps(kByteScale)), _mm256_mul_ps(bytes, _mm256_set1_ps(kFractionScale)));
}

RESAMPLE_ROWS_TARGET_AVX2 void BlendAcrossAvx2(const Color32* row, const BilinearColumns& columns, int from, float* out)
{
    const int32_t* first = columns.first.data();
    const float* weights = columns.weights.data();
    const int adjacent = columns.adjacentCount;
    int x = from;
    for (; x + 2 <= adjacent; x += 2) {
        const __m128i pair0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + first[x]));
        const __m128i pair1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + first[x + 1]));
        // (first 0, next 0, first 1, next 1) to (first 0, first 1, next 0, next 1).
        const __m128i pixels = _mm_shuffle_epi32(_mm_unpacklo_epi64(pair0, pair1), _MM_SHUFFLE(3, 1, 2, 0));
        // The widening reads only the low eight bytes, here the two first pixels; the shift by
        // eight below brings the two next pixels down for the same treatment.
        const __m256 c1 = ScaledLanes8(_mm256_cvtepu8_epi32(pixels));
        const __m256 c2 = ScaledLanes8(_mm256_cvtepu8_epi32(_mm_srli_si128(pixels, 8)));
        const __m256 weight = _mm256_loadu_ps(weights + 4 * x);
        _mm256_storeu_ps(out + 4 * x, _mm256_add_ps(c1, _mm256_mul_ps(_mm256_sub_ps(c2, c1), weight)));
    }
    // Takes over at x for an odd adjacent column and for the columns at the right edge, which need
    // separate loads.
    BlendAcrossSse2(row, columns, x, out);
}

RESAMPLE_ROWS_TARGET_AVX2 __m256i ByteLanes8(__m256 value)
{
    const __m256 clamped = _mm256_min_ps(_mm256_max_ps(value, _mm256_setzero_ps()), _mm256_set1_ps(kOne));
    return _mm256_cvttps_epi32(_mm256_mul_ps(clamped, _mm256_set1_ps(kToByte)));
}

// Pixels 0 and 1 in p01, 2 and 3 in p23, each in its half.
RESAMPLE_ROWS_TARGET_AVX2 void StoreFour8(Color32* out, __m256i p01, __m256i p23)
{
    // Halves (0, 2 | 1, 3) as words, then as bytes, then interleaved back.
    const __m256i words = _mm256_packs_epi32(p01, p23);
    // Packs work within each 128-bit half, so the low eight bytes are now pixels 0 and 2 and those
    // of the upper half 1 and 3. Interleaving them by pixel gives 0, 1, 2, 3.
    const __m256i bytes = _mm256_packus_epi16(words, words);
    const __m128i pixels = _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pixels);
}

RESAMPLE_ROWS_TARGET_AVX2 __m256 BlendUpLanes8(const float* low, const float* high, __m256 weight)
{
    const __m256 c1 = _mm256_loadu_ps(low);
    return _mm256_add_ps(c1, _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(high), c1), weight));
}

RESAMPLE_ROWS_TARGET_AVX2 void BlendUpAvx2(
    const float* low, const float* high, float weight, int from, int count, Color32* out)
{
    const __m256 up = _mm256_set1_ps(weight);
    int x = from;
    for (; x + 4 <= count; x += 4) {
        StoreFour8(out + x, ByteLanes8(BlendUpLanes8(low + 4 * x, high + 4 * x, up)),
            ByteLanes8(BlendUpLanes8(low + 4 * x + 8, high + 4 * x + 8, up)));
    }
    BlendUpSse2(low, high, weight, x, count, out);
}

RESAMPLE_ROWS_TARGET_AVX2 void ToBytesAvx2(const float* low, int from, int count, Color32* out)
{
    int x = from;
    for (; x + 4 <= count; x += 4)
        StoreFour8(out + x, ByteLanes8(_mm256_loadu_ps(low + 4 * x)), ByteLanes8(_mm256_loadu_ps(low + 4 * x + 8)));
    ToBytesSse2(low, x, count, out);
}

// GCC 12's AVX-512 headers start their results from a deliberately undefined
// register, which its own warning takes for an uninitialised read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Four pixels a register. AVX-512 has fused multiply-adds, which round once
// where the blend rounds twice, so every product is kept from being fused
// into the sum that follows it.
RESAMPLE_ROWS_TARGET_AVX512 inline __m512 Unfused(__m512 value)
{
    // The empty assembly emits no instruction, but the compiler must assume it alters the value,
    // so it can no longer see a product feeding a sum and fuse the two.
    asm("" : "+v"(value));
    return value;
}

RESAMPLE_ROWS_TARGET_AVX512 __m512 ScaledLanes16(__m512i channels)
{
    const __m512 bytes = _mm512_cvtepi32_ps(channels);
    return _mm512_add_ps(Unfused(_mm512_mul_ps(bytes, _mm512_set1_ps(kByteScale))),
        Unfused(_mm512_mul_ps(bytes, _mm512_set1_ps(kFractionScale))));
}

RESAMPLE_ROWS_TARGET_AVX512 __m512 Lerp16(__m512 c1, __m512 c2, __m512 weight)
{
    return _mm512_add_ps(c1, Unfused(_mm512_mul_ps(_mm512_sub_ps(c2, c1), weight)));
}

RESAMPLE_ROWS_TARGET_AVX512 __m128i PairsOf(const Color32* a, const Color32* b)
{
    // Two unaligned eight-byte loads fill one register: the pair at a in the low half, the pair at
    // b in the high half. Both pixels of each pair must lie inside the row.
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(b)));
}

RESAMPLE_ROWS_TARGET_AVX512 void BlendAcrossAvx512(const Color32* row, const BilinearColumns& columns, float* out)
{
    const int32_t* first = columns.first.data();
    const float* weights = columns.weights.data();
    const int adjacent = columns.adjacentCount;
    // (first 0, next 0, ..., first 3, next 3) to the four firsts, then the four nexts.
    const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    int x = 0;
    for (; x + 4 <= adjacent; x += 4) {
        const __m256i pairs = _mm256_inserti128_si256(
            _mm256_castsi128_si256(PairsOf(row + first[x], row + first[x + 1])),
            PairsOf(row + first[x + 2], row + first[x + 3]), 1);
        const __m256i pixels = _mm256_permutevar8x32_epi32(pairs, order);
        const __m512 c1 = ScaledLanes16(_mm512_cvtepu8_epi32(_mm256_castsi256_si128(pixels)));
        const __m512 c2 = ScaledLanes16(_mm512_cvtepu8_epi32(_mm256_extracti128_si256(pixels, 1)));
        _mm512_storeu_ps(out + 4 * x, Lerp16(c1, c2, _mm512_loadu_ps(weights + 4 * x)));
    }
    // With 8 columns of which 7 are adjacent, this body does 0 to 3, the AVX2 one 4 and 5, and the
    // SSE2 one 6 by a pair load and 7 by separate loads.
    BlendAcrossAvx2(row, columns, x, out);
}

RESAMPLE_ROWS_TARGET_AVX512 void StoreFour16(Color32* out, __m512 value)
{
    const __m512 clamped = _mm512_min_ps(_mm512_max_ps(value, _mm512_setzero_ps()), _mm512_set1_ps(kOne));
    const __m512i bytes = _mm512_cvttps_epi32(_mm512_mul_ps(clamped, _mm512_set1_ps(kToByte)));
    // This narrowing keeps the low byte of each lane, which loses nothing after the clamp, and it
    // keeps the pixels in order, so no reshuffling is needed as in StoreFour8.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm512_cvtepi32_epi8(bytes));
}

RESAMPLE_ROWS_TARGET_AVX512 void BlendUpAvx512(const float* low, const float* high, float weight, int count, Color32* out)
{
    const __m512 up = _mm512_set1_ps(weight);
    int x = 0;
    for (; x + 4 <= count; x += 4)
        StoreFour16(out + x, Lerp16(_mm512_loadu_ps(low + 4 * x), _mm512_loadu_ps(high + 4 * x), up));
    // At most three pixels remain, too few for the AVX2 loop as well, so they end up in the
    // single-pixel loop of the SSE2 body.
    BlendUpAvx2(low, high, weight, x, count, out);
}

RESAMPLE_ROWS_TARGET_AVX512 void ToBytesAvx512(const float* low, int count, Color32* out)
{
    int x = 0;
    for (; x + 4 <= count; x += 4)
        StoreFour16(out + x, _mm512_loadu_ps(low + 4 * x));
    ToBytesAvx2(low, x, count, out);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// Relaxed access is enough, as no other data is published through this value.
std::atomic<Kernels> g_kernels { Kernels::Best };

// Ordered from narrowest to widest, because Chosen compares the values; a new body must go in at
// its rank.
enum class Body { Portable, Sse2, Avx2, Avx512 };

// The best body the processor runs, held to no more than UseKernels allows.
Body Chosen()
{
    Body best = Body::Portable;
#if defined(__SSE2__)
    best = Body::Sse2;
#endif
#if defined(RESAMPLE_ROWS_AVX2)
    // Asked once and kept, as Chosen runs for every row.
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    static const bool hasAvx512 = __builtin_cpu_supports("avx512f");
    // AVX-512 counts only together with AVX2, since its bodies finish their rows in the AVX2 ones.
    if (hasAvx2)
        best = hasAvx512 ? Body::Avx512 : Body::Avx2;
#endif
    Body allowed = Body::Avx512;
    switch (g_kernels.load(std::memory_order_relaxed)) {
    case Kernels::Best:
        break;
    case Kernels::Avx2:
        allowed = Body::Avx2;
        break;
    case Kernels::Sse2:
        allowed = Body::Sse2;
        break;
    case Kernels::Portable:
        allowed = Body::Portable;
        break;
    }
    // The limit can only lower the choice: allowing Avx2 on a processor that has just SSE2 still
    // gives Sse2.
    return std::min(best, allowed);
}

}

// For 4 source pixels stretched to 8 with step 0.5, the first pixels are 0 0 1 1 2 2 3 3, the next
// ones 1 1 2 2 3 3 3 3, the weights alternate between 0 and 0.5, and adjacentCount is 6.
// sourceWidth must be at least 1, or the clamps would give index -1.
BilinearColumns SampleBilinearColumns(int sourceWidth, int newWidth, float step)
{
    BilinearColumns columns;
    columns.first.resize(static_cast<size_t>(newWidth));
    columns.next.resize(static_cast<size_t>(newWidth));
    columns.weights.resize(4 * static_cast<size_t>(newWidth));
    bool isAdjacent = true;
    for (int x = 0; x < newWidth; ++x) {
        // Positions are never negative, so truncating is flooring.
        const float sample = static_cast<float>(x) * step;
        const float floor = static_cast<float>(static_cast<int>(sample));
        // Guards against a position at or past the right edge. There both indices become the last
        // pixel, so the difference is zero and the weight has no effect.
        const int column = std::min(static_cast<int>(floor), sourceWidth - 1);
        const int next = std::min(column + 1, sourceWidth - 1);
        columns.first[static_cast<size_t>(x)] = column;
        columns.next[static_cast<size_t>(x)] = next;
        std::fill_n(columns.weights.begin() + 4 * x, 4, sample - floor);
        // Once a column fails, the flag stays false, so adjacentCount measures an unbroken run
        // from column 0, which is what the pair loads depend on.
        isAdjacent = isAdjacent && next == column + 1;
        if (isAdjacent)
            columns.adjacentCount = x + 1;
    }
    return columns;
}

// Truncates to the pixel the position falls in: 4 pixels shrunk to 3 with step 4/3 give columns 0,
// 1 and 2. The clamp keeps a large step or float rounding from passing the last pixel.
std::vector<int32_t> SamplePointColumns(int sourceWidth, int newWidth, float step)
{
    std::vector<int32_t> columns(static_cast<size_t>(newWidth));
    for (int x = 0; x < newWidth; ++x)
        columns[static_cast<size_t>(x)] = std::min(static_cast<int>(step * static_cast<float>(x)), sourceWidth - 1);
    return columns;
}

// Writes 4 * columns.Count() floats to out, which needs no special alignment. The row must be at
// least as wide as the sourceWidth the columns were made for, as no index is checked here.
void BlendAcross(const Color32* row, const BilinearColumns& columns, float* out)
{
    switch (Chosen()) {
#if defined(RESAMPLE_ROWS_AVX2)
    case Body::Avx512:
        BlendAcrossAvx512(row, columns, out);
        return;
    case Body::Avx2:
        BlendAcrossAvx2(row, columns, 0, out);
        return;
#endif
#if defined(__SSE2__)
    case Body::Sse2:
        BlendAcrossSse2(row, columns, 0, out);
        return;
#endif
    // Serves Body::Portable, and is the only case left in a build without SSE2.
    default:
        BlendAcrossPortable(row, columns, 0, out);
    }
}

// Both rows come from BlendAcross with the same columns and hold 4 * count floats. One weight
// serves the whole row: 0 gives low, and values towards 1 move to high.
void BlendUp(const float* low, const float* high, float weight, int count, Color32* out)
{
    switch (Chosen()) {
#if defined(RESAMPLE_ROWS_AVX2)
    case Body::Avx512:
        BlendUpAvx512(low, high, weight, count, out);
        return;
    case Body::Avx2:
        BlendUpAvx2(low, high, weight, 0, count, out);
        return;
#endif
#if defined(__SSE2__)
    case Body::Sse2:
        BlendUpSse2(low, high, weight, 0, count, out);
        return;
#endif
    default:
        BlendUpPortable(low, high, weight, 0, count, out);
    }
}

// Gives the bytes BlendUp would give with weight 0, without needing a second row.
void ToBytes(const float* low, int count, Color32* out)
{
    switch (Chosen()) {
#if defined(RESAMPLE_ROWS_AVX2)
    case Body::Avx512:
        ToBytesAvx512(low, count, out);
        return;
    case Body::Avx2:
        ToBytesAvx2(low, 0, count, out);
        return;
#endif
#if defined(__SSE2__)
    case Body::Sse2:
        ToBytesSse2(low, 0, count, out);
        return;
#endif
    default:
        ToBytesPortable(low, 0, count, out);
    }
}

// Copies whole pixels without going through the float scale, so they come out unchanged, and needs
// no choice of body.
void PointRow(const Color32* row, const int32_t* columns, int count, Color32* out)
{
    for (int x = 0; x < count; ++x)
        out[x] = row[columns[x]];
}

// Takes effect from the next call that picks a body; a row already under way finishes with the one
// it started with.
void UseKernels(Kernels kernels)
{
    g_kernels.store(kernels, std::memory_order_relaxed);
}

}
