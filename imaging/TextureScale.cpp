#include "imaging/TextureScale.h"

#include "platform/core/Log.h"
#include "platform/core/WorkerPool.h"
#include "platform/core/Processors.h"
#include "platform/graphics/Texture.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <cassert>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

std::span<const Color32> TextureScale::texColors;
std::vector<Color32> TextureScale::newColors;
int TextureScale::w = 0;
float TextureScale::ratioX = 0;
float TextureScale::ratioY = 0;
int TextureScale::w2 = 0;
ResampleRows::BilinearColumns TextureScale::m_bilinearColumns;
std::vector<int32_t> TextureScale::m_pointColumns;
int TextureScale::finishCount = 0;
std::unique_ptr<std::mutex> TextureScale::mutex;
std::mutex TextureScale::m_resizeLock;
std::atomic<int> TextureScale::m_processorCountOverride { 0 };

namespace {

std::string SizeText(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

bool IsUsableSize(int width, int height)
{
    return width >= 1 && height >= 1 && width <= TextureScale::kMaxSide && height <= TextureScale::kMaxSide;
}

// Color(Color32) divides each channel by 255. The same quotients from a table
// spare the scalar blend sixteen divisions a pixel and give the same colours;
// the SSE2 blend divides four channels at once instead.
constexpr std::array<float, 256> kChannelValues = [] {
    std::array<float, 256> values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i) / 255.0f;
    return values;
}();
static_assert(
    [] {
        for (int i = 0; i < 256; ++i) {
            if (kChannelValues[static_cast<size_t>(i)] != Color(Color32(static_cast<uint8_t>(i), 0, 0, 0)).r)
                return false;
        }
        return true;
    }(),
    "the channel table must match Color's own conversion");

// The bilinear blend of both resizes: across by wx on the lower and the upper
// row, then up by wy, each step c1 + (c2 - c1) * t per channel as
// ColorLerpUnclamped does, and the result made bytes as Color32(Color) does.
// With SSE2 the four channels go through the same operations in the four
// lanes of one register, so both paths give the same bytes.
#if defined(__SSE2__)
__m128 Channels(Color32 c)
{
    uint32_t word = 0;
    std::memcpy(&word, &c, sizeof word);
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(word));
    const __m128i lanes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero);
    // A correctly rounded division, as kChannelValues holds.
    return _mm_div_ps(_mm_cvtepi32_ps(lanes), _mm_set1_ps(255.0f));
}

__m128 LerpLanes(__m128 c1, __m128 c2, __m128 value)
{
    return _mm_add_ps(c1, _mm_mul_ps(_mm_sub_ps(c2, c1), value));
}

// Converting the pixels costs most of the blend. A weight of 0 leaves the
// first colour of its pair as it is (c1 + (c2 - c1) * 0 is c1 for the finite,
// non-negative channels here), so the second is not converted at all; copies
// at whole-number ratios hit this on every pixel, others on some.
Color32 BlendFour(Color32 c00, Color32 c10, Color32 c01, Color32 c11, float wx, float wy)
{
    const bool isAcross = wx != 0.0f;
    const bool isUp = wy != 0.0f;
    const __m128 across = _mm_set1_ps(wx);
    __m128 blend = Channels(c00);
    if (isAcross)
        blend = LerpLanes(blend, Channels(c10), across);
    if (isUp) {
        __m128 high = Channels(c01);
        if (isAcross)
            high = LerpLanes(high, Channels(c11), across);
        blend = LerpLanes(blend, high, _mm_set1_ps(wy));
    }
    // Clamped to 0..1, scaled and truncated like Color32::ToByte (a -0 lane
    // becomes +0 here, which makes the same byte).
    const __m128 clamped = _mm_min_ps(_mm_max_ps(blend, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128i values = _mm_cvttps_epi32(_mm_mul_ps(clamped, _mm_set1_ps(255.0f)));
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(values, values), values);
    const uint32_t word = static_cast<uint32_t>(_mm_cvtsi128_si32(packed));
    Color32 result;
    std::memcpy(&result, &word, sizeof result);
    return result;
}
#else
Color ToColor(Color32 c)
{
    return {kChannelValues[c.r], kChannelValues[c.g], kChannelValues[c.b], kChannelValues[c.a]};
}

Color32 BlendFour(Color32 c00, Color32 c10, Color32 c01, Color32 c11, float wx, float wy)
{
    const Color low = TextureScale::ColorLerpUnclamped(ToColor(c00), ToColor(c10), wx);
    const Color high = TextureScale::ColorLerpUnclamped(ToColor(c01), ToColor(c11), wx);
    return Color32(TextureScale::ColorLerpUnclamped(low, high, wy));
}
#endif

// The source step per destination pixel along one side. Bilinear: (size - 1)
// / new size, so the last destination pixel samples just inside the last
// source pixel; a one-pixel side has nothing to blend. Point: size / new size.
float ColumnStep(int sourceSize, int newSize, bool useBilinear)
{
    if (!useBilinear)
        return static_cast<float>(sourceSize) / static_cast<float>(newSize);
    return sourceSize > 1 ? 1.0f / (static_cast<float>(newSize) / static_cast<float>(sourceSize - 1)) : 0.0f;
}

// Frees the memory too: a resize of a full-screen picture holds tens of
// megabytes that nothing needs afterwards.
void Release(std::vector<Color32>& pixels)
{
    std::vector<Color32>().swap(pixels);
}

}

void TextureScale::Point(Texture& tex, int newWidth, int newHeight)
{
    ThreadedScale(tex, newWidth, newHeight, false);
}

void TextureScale::Bilinear(Texture& tex, int newWidth, int newHeight)
{
    ThreadedScale(tex, newWidth, newHeight, true);
}

void TextureScale::ThreadedScale(Texture& tex, int newWidth, int newHeight, bool useBilinear)
{
    if (!IsUsableSize(newWidth, newHeight)) {
        Debug::Log("TextureScale: cannot resize to " + SizeText(newWidth, newHeight) + "; sizes run from 1 to "
            + std::to_string(kMaxSide) + ", the texture is left as it is");
        return;
    }
    if (tex.Width() < 1 || tex.Height() < 1) {
        Debug::Log("TextureScale: cannot resize an empty " + SizeText(tex.Width(), tex.Height())
            + " texture; it is left as it is");
        return;
    }

    std::lock_guard<std::mutex> resize(m_resizeLock);
    const int sourceWidth = tex.Width();
    const int sourceHeight = tex.Height();
    ratioX = ColumnStep(sourceWidth, newWidth, useBilinear);
    ratioY = ColumnStep(sourceHeight, newHeight, useBilinear);
    w = sourceWidth;
    w2 = newWidth;
    try {
        texColors = std::as_const(tex).Pixels();
        // Every pixel is written by the bands, so the size is all that matters.
        // Filled from a value rather than value-initialised: libstdc++ makes
        // the latter a loop of single pixel stores, three times slower.
        newColors.assign(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight), Color32(0, 0, 0, 0));
        if (useBilinear)
            m_bilinearColumns = ResampleRows::SampleBilinearColumns(sourceWidth, newWidth, ratioX);
        else
            m_pointColumns = ResampleRows::SamplePointColumns(sourceWidth, newWidth, ratioX);
    } catch (const std::bad_alloc&) {
        texColors = {};
        Release(newColors);
        m_bilinearColumns = {};
        m_pointColumns = {};
        Debug::Log("TextureScale: out of memory resizing to " + SizeText(newWidth, newHeight)
            + "; the texture is left as it is");
        return;
    }

    const std::vector<ThreadData> bands = Bands(ProcessorCount(), newHeight);
    if (!mutex)
        mutex = std::make_unique<std::mutex>();
    {
        std::lock_guard<std::mutex> lock(*mutex);
        finishCount = 0;
    }

    // The bands go to the shared pool's waiting threads and to this one,
    // which works too; the pool wakes this thread when the last band is done,
    // so no thread is started and nobody polls the finished-band count.
    void (*worker)(ThreadData) = useBilinear ? &BilinearScale : &PointScale;
    WorkerPool::Shared().Run(static_cast<int>(bands.size()), [&](int k) { worker(bands[static_cast<size_t>(k)]); },
        static_cast<int>(bands.size()));
    assert(FinishedBands() == static_cast<int>(bands.size()) && "every band reports its end");

    texColors = {};
    m_bilinearColumns = {};
    m_pointColumns = {};
    if (tex.Resize(newWidth, newHeight, std::move(newColors)))
        tex.Apply();
    Release(newColors);
}

// Columns and rows are found apart and the row offset added as an integer:
// summed in float, a row offset of millions leaves too few bits for the column
// fraction, which would pick the wrong pixel or step into the next row.
//
// Both workers copy the class-wide fields into locals first: their pixel
// stores are byte stores, which may alias any of those fields, so read in the
// loop every field would be loaded again for every pixel.
void TextureScale::PointScale(ThreadData obj)
{
    const int width = w;
    const int newWidth = w2;
    const float stepY = ratioY;
    const Color32* source = texColors.data();
    Color32* destination = newColors.data();
    const int32_t* columns = m_pointColumns.data();
    const int sourceHeight = static_cast<int>(texColors.size() / static_cast<size_t>(width));
    const size_t rowBytes = static_cast<size_t>(newWidth) * sizeof(Color32);
    int previousRow = -1;
    for (int y = obj.start; y < obj.end; ++y) {
        const int sourceRow = std::min(static_cast<int>(stepY * static_cast<float>(y)), sourceHeight - 1);
        Color32* out = destination + static_cast<size_t>(y) * static_cast<size_t>(newWidth);
        // An enlarged picture repeats rows: the one below already holds them.
        if (sourceRow == previousRow)
            std::memcpy(out, out - newWidth, rowBytes);
        else
            ResampleRows::PointRow(source + static_cast<size_t>(width) * static_cast<size_t>(sourceRow), columns,
                newWidth, out);
        previousRow = sourceRow;
    }
    FinishBand();
}

namespace {

// The source rows of a band blended across, two at a time: a destination row
// blends up between two of them, and the next destination row mostly needs
// one or both again.
class AcrossRows {
public:
    AcrossRows(const Color32* source, int width, const ResampleRows::BilinearColumns& columns, float* scratch)
        : m_source(source)
        , m_width(width)
        , m_columns(columns)
        , m_slots {Slot {scratch}, Slot {scratch + 4 * static_cast<size_t>(columns.Count())}}
    {
    }

    // Source row `row` blended across, made now unless one slot holds it;
    // the slot holding `keep` is not reused for it.
    const float* Row(int row, int keep)
    {
        for (const Slot& slot : m_slots) {
            if (slot.row == row)
                return slot.values;
        }
        Slot& slot = m_slots[0].row == keep ? m_slots[1] : m_slots[0];
        slot.row = row;
        ResampleRows::BlendAcross(m_source + static_cast<size_t>(row) * static_cast<size_t>(m_width), m_columns,
            slot.values);
        return slot.values;
    }

private:
    struct Slot {
        float* values;
        int row = -1;
    };

    const Color32* m_source;
    int m_width;
    const ResampleRows::BilinearColumns& m_columns;
    std::array<Slot, 2> m_slots;
};

}

void TextureScale::BilinearScale(ThreadData obj)
{
    const int width = w;
    const int newWidth = w2;
    const float stepY = ratioY;
    const Color32* source = texColors.data();
    Color32* destination = newColors.data();
    const int sourceHeight = static_cast<int>(texColors.size() / static_cast<size_t>(width));
    std::vector<float> scratch;
    try {
        scratch.resize(8 * static_cast<size_t>(newWidth));
    } catch (const std::bad_alloc&) {
        BilinearScaleByPixel(obj);
        return;
    }
    AcrossRows across(source, width, m_bilinearColumns, scratch.data());
    for (int y = obj.start; y < obj.end; ++y) {
        // Positions are never negative, so truncating is flooring (and, unlike
        // std::floor, needs no library call on the baseline instruction set).
        const float sampleY = static_cast<float>(y) * stepY;
        const float yFloor = static_cast<float>(static_cast<int>(sampleY));
        const float yLerp = sampleY - yFloor;
        const int row = std::min(static_cast<int>(yFloor), sourceHeight - 1);
        const int nextRow = std::min(row + 1, sourceHeight - 1);
        Color32* out = destination + static_cast<size_t>(y) * static_cast<size_t>(newWidth);
        // With no weight up the row below is the result as it is (low + (high
        // - low) * 0 is low), so the row above is not needed.
        if (yLerp == 0.0f) {
            ResampleRows::ToBytes(across.Row(row, -1), newWidth, out);
            continue;
        }
        const float* low = across.Row(row, nextRow);
        const float* high = across.Row(nextRow, row);
        ResampleRows::BlendUp(low, high, yLerp, newWidth, out);
    }
    FinishBand();
}

// The same pixels without the band's row buffers, for when there is no
// memory for them.
void TextureScale::BilinearScaleByPixel(ThreadData obj)
{
    const int width = w;
    const int newWidth = w2;
    const float stepY = ratioY;
    const Color32* source = texColors.data();
    Color32* destination = newColors.data();
    const ResampleRows::BilinearColumns& columns = m_bilinearColumns;
    const int sourceHeight = static_cast<int>(texColors.size() / static_cast<size_t>(width));
    for (int y = obj.start; y < obj.end; ++y) {
        const float sampleY = static_cast<float>(y) * stepY;
        const float yFloor = static_cast<float>(static_cast<int>(sampleY));
        const float yLerp = sampleY - yFloor;
        const int row = std::min(static_cast<int>(yFloor), sourceHeight - 1);
        const int nextRow = std::min(row + 1, sourceHeight - 1);
        const Color32* row1 = source + static_cast<size_t>(row) * static_cast<size_t>(width);
        const Color32* row2 = source + static_cast<size_t>(nextRow) * static_cast<size_t>(width);
        Color32* out = destination + static_cast<size_t>(y) * static_cast<size_t>(newWidth);
        for (int x = 0; x < newWidth; ++x) {
            const int column = columns.first[static_cast<size_t>(x)];
            const int next = columns.next[static_cast<size_t>(x)];
            out[x] = BlendFour(row1[column], row1[next], row2[column], row2[next],
                columns.weights[4 * static_cast<size_t>(x)], yLerp);
        }
    }
    FinishBand();
}

void TextureScale::FinishBand()
{
    std::lock_guard<std::mutex> lock(*mutex);
    ++finishCount;
}

int TextureScale::FinishedBands()
{
    std::lock_guard<std::mutex> lock(*mutex);
    return finishCount;
}

Color TextureScale::ColorLerpUnclamped(Color c1, Color c2, float value)
{
    return {c1.r + (c2.r - c1.r) * value, c1.g + (c2.g - c1.g) * value, c1.b + (c2.b - c1.b) * value,
        c1.a + (c2.a - c1.a) * value};
}

std::vector<TextureScale::ThreadData> TextureScale::Bands(int processorCount, int newHeight)
{
    if (newHeight < 1)
        return {};
    const int cores = std::min(std::max(processorCount, 1), newHeight);
    if (cores == 1)
        return {ThreadData(0, newHeight)};
    const int slice = newHeight / cores;
    std::vector<ThreadData> bands;
    bands.reserve(static_cast<size_t>(cores));
    for (int k = 0; k < cores - 1; ++k)
        bands.emplace_back(k * slice, (k + 1) * slice);
    bands.emplace_back(slice * (cores - 1), newHeight);
    return bands;
}

int TextureScale::ProcessorCount()
{
    const int count = m_processorCountOverride.load();
    if (count > 0)
        return count;
    return UsableProcessorCount();
}

void TextureScale::OverrideProcessorCount(int count)
{
    m_processorCountOverride.store(std::max(count, 0));
}

namespace {

// Where one destination column (or row) of ResizeTexture samples the source.
// Destination pixel x of `size` starts at x * sourceSize / size source pixels
// and is sourceSize / size wide. These are worked out as exact fractions of
// whole pixels: in floats, x / size * sourceSize lands a hair off whole
// values, and then a box takes a third column or a rounding goes the other way.
struct AxisSample {
    int nearest; // the start rounded, exact halves to even
    int low; // the start rounded down, and up, for bilinear blending
    int high;
    float weight; // of `high`
    int boxStart; // [boxStart, boxEnd): a destination pixel's width of source, centred on the start
    int boxEnd;
};

int64_t FloorDiv(int64_t numerator, int64_t denominator)
{
    int64_t quotient = numerator / denominator;
    return quotient * denominator > numerator ? quotient - 1 : quotient;
}

int64_t CeilDiv(int64_t numerator, int64_t denominator)
{
    return -FloorDiv(-numerator, denominator);
}

// Neighbours past the last source pixel take the edge pixel.
std::vector<AxisSample> SampleAxis(int sourceSize, int size)
{
    std::vector<AxisSample> samples(static_cast<size_t>(size));
    const int64_t last = sourceSize - 1;
    for (int x = 0; x < size; ++x) {
        const int64_t start = static_cast<int64_t>(x) * sourceSize;
        const int64_t whole = start / size;
        const int64_t remainder = start % size;
        const bool isRoundedUp = 2 * remainder > size || (2 * remainder == size && whole % 2 == 1);
        AxisSample& sample = samples[static_cast<size_t>(x)];
        sample.nearest = static_cast<int>(std::min(whole + (isRoundedUp ? 1 : 0), last));
        sample.low = static_cast<int>(whole);
        sample.high = static_cast<int>(std::min(whole + (remainder > 0 ? 1 : 0), last));
        sample.weight = static_cast<float>(remainder) / static_cast<float>(size);
        // The box's edges are the start minus and plus half a pixel width:
        // (2x - 1) and (2x + 1) times sourceSize / (2 size).
        const int64_t twice = 2 * static_cast<int64_t>(size);
        sample.boxStart = static_cast<int>(std::max<int64_t>(FloorDiv(2 * start - sourceSize, twice), 0));
        sample.boxEnd = static_cast<int>(std::min<int64_t>(CeilDiv(2 * start + sourceSize, twice), sourceSize));
    }
    return samples;
}

class CopySampler {
public:
    explicit CopySampler(const Texture& source)
        : m_pixels(source.Pixels())
        , m_width(source.Width())
    {
    }

    Color32 Nearest(const AxisSample& x, const AxisSample& y) const { return At(x.nearest, y.nearest); }

    // Color::Lerp is the same blend as ColorLerpUnclamped once its weights are clamped.
    Color32 Bilinear(const AxisSample& x, const AxisSample& y) const
    {
        return BlendFour(At(x.low, y.low), At(x.high, y.low), At(x.low, y.high), At(x.high, y.high),
            Mathf::Clamp01(x.weight), Mathf::Clamp01(y.weight));
    }

    // Averaged exactly on the bytes: float sums put an even mean such as
    // that of 100 and 102 a hair below 101, and the byte conversion truncates.
    Color32 Average(const AxisSample& x, const AxisSample& y) const
    {
        if (x.boxEnd <= x.boxStart || y.boxEnd <= y.boxStart)
            return Color32 {};
        uint64_t r = 0, g = 0, b = 0, a = 0;
        for (int row = y.boxStart; row < y.boxEnd; ++row) {
            for (int column = x.boxStart; column < x.boxEnd; ++column) {
                const Color32 c = At(column, row);
                r += c.r;
                g += c.g;
                b += c.b;
                a += c.a;
            }
        }
        const uint64_t count
            = static_cast<uint64_t>(x.boxEnd - x.boxStart) * static_cast<uint64_t>(y.boxEnd - y.boxStart);
        auto mean = [count](uint64_t sum) { return static_cast<uint8_t>(sum / count); };
        return Color32(mean(r), mean(g), mean(b), mean(a));
    }

private:
    Color32 At(int x, int y) const
    {
        return m_pixels[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(m_width)];
    }

    std::span<const Color32> m_pixels;
    int m_width;
};

// One loop per filter, the filter chosen once per copy rather than per pixel.
// The row and column tables are read through local pointers: the byte stores
// of the pixels may alias anything, and would make vectors reload theirs.
template<typename Sample>
void FillCopy(Texture& result, const std::vector<AxisSample>& columns, const std::vector<AxisSample>& rows,
    const Sample& sample)
{
    const int width = result.Width();
    const int height = result.Height();
    const AxisSample* columnSamples = columns.data();
    const AxisSample* rowSamples = rows.data();
    Color32* out = result.Pixels().data();
    for (int y = 0; y < height; ++y) {
        const AxisSample row = rowSamples[y];
        Color32* line = out + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x)
            line[x] = sample(columnSamples[x], row);
    }
}

}

std::unique_ptr<Texture> TextureScale::ResizeTexture(const Texture& pSource, ImageFilterMode pFilterMode, float pScale)
{
    const int sourceWidth = pSource.Width();
    const int sourceHeight = pSource.Height();
    if (sourceWidth < 1 || sourceHeight < 1) {
        Debug::Log("TextureScale: cannot make a scaled copy of an empty " + SizeText(sourceWidth, sourceHeight)
            + " texture");
        return nullptr;
    }
    if (!std::isfinite(pScale) || pScale <= 0) {
        Debug::Log("TextureScale: scale " + std::to_string(pScale) + " is not a positive number; no copy made");
        return nullptr;
    }
    const float roundedWidth = std::nearbyint(static_cast<float>(sourceWidth) * pScale);
    const float roundedHeight = std::nearbyint(static_cast<float>(sourceHeight) * pScale);
    if (roundedWidth > static_cast<float>(kMaxSide) || roundedHeight > static_cast<float>(kMaxSide)) {
        Debug::Log("TextureScale: scale " + std::to_string(pScale) + " makes a copy of "
            + SizeText(sourceWidth, sourceHeight) + " larger than " + std::to_string(kMaxSide)
            + " pixels a side; no copy made");
        return nullptr;
    }
    const int width = std::max(static_cast<int>(roundedWidth), 1);
    const int height = std::max(static_cast<int>(roundedHeight), 1);
    if (roundedWidth < 1 || roundedHeight < 1) {
        Debug::Log("TextureScale: scale " + std::to_string(pScale) + " shrinks " + SizeText(sourceWidth, sourceHeight)
            + " below a pixel; the copy is " + SizeText(width, height));
    }
    const bool isKnownFilter = pFilterMode == ImageFilterMode::Nearest || pFilterMode == ImageFilterMode::Biliner
        || pFilterMode == ImageFilterMode::Average;
    if (!isKnownFilter) {
        Debug::Log("TextureScale: unknown filter " + std::to_string(static_cast<int>(pFilterMode))
            + "; the copy stays transparent black");
    }

    std::unique_ptr<Texture> result;
    std::vector<AxisSample> columns, rows;
    try {
        result = std::make_unique<Texture>(width, height, TextureFormat::RGBA32);
        columns = SampleAxis(sourceWidth, width);
        rows = SampleAxis(sourceHeight, height);
    } catch (const std::bad_alloc&) {
        Debug::Log("TextureScale: out of memory making a " + SizeText(width, height) + " copy");
        return nullptr;
    }

    const CopySampler sampler(pSource);
    switch (pFilterMode) {
    case ImageFilterMode::Nearest:
        FillCopy(*result, columns, rows, [&sampler](const AxisSample& column, const AxisSample& row) {
            return sampler.Nearest(column, row);
        });
        break;
    case ImageFilterMode::Biliner:
        FillCopy(*result, columns, rows, [&sampler](const AxisSample& column, const AxisSample& row) {
            return sampler.Bilinear(column, row);
        });
        break;
    case ImageFilterMode::Average:
        FillCopy(*result, columns, rows, [&sampler](const AxisSample& column, const AxisSample& row) {
            return sampler.Average(column, row);
        });
        break;
    }
    result->Apply();
    return result;
}
