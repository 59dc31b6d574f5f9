#include "imaging/LineArtConverter.h"

#include "imaging/EdgeFinder.h"
#include "imaging/LineMask.h"
#include "imaging/RowBands.h"
#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Bumped whenever the conversion changes what it draws, so cached line art
// from an older version is made again.
constexpr uint32_t kConverterVersion = 1;

// The paper estimate works on blocks of this many pixels a side.
constexpr int kPaperBlock = 8;
// The widest dark area still read as lines drawn on paper rather than as a
// darker patch of paper, as a share of the longest side.
constexpr float kPaperReach = 0.04f;
// Paper-relative brightness, in 1/255: at or above kPaperLevel is paper,
// below kInkLevel is surely ink; between lies the threshold.
constexpr int kPaperLevel = 217; // 85 %
constexpr int kInkLevel = 115; // 45 %
// Dark parts with strokes wider than this share of the longest side (on
// average) are shapes of a photo, not lines of a drawing.
constexpr float kWidestStroke = 0.015f;
// Anything darker than this share of the page's paper brightness is ink,
// however large, so filled black areas stay black.
constexpr float kBlackOfPaper = 0.45f;

// A photo's edges break where shapes meet and at sharp corners; their loose
// ends are joined to a line this near, as a share of the longest side.
constexpr float kPhotoBridge = 0.01f;

// The page at working size: its colours laid over white paper, and their
// luminance.
struct Grey {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> values;
    std::vector<uint8_t> red, green, blue;
};

size_t Count(int width, int height)
{
    return static_cast<size_t>(width) * static_cast<size_t>(height);
}

// A channel laid over white by its alpha.
inline unsigned OverWhite(unsigned value, unsigned alpha)
{
    return (value * alpha + 255u * (255u - alpha) + 127u) / 255u;
}

// Luminance (Rec. 601).
inline uint8_t Luma(unsigned r, unsigned g, unsigned b)
{
    return static_cast<uint8_t>((77u * r + 150u * g + 29u * b + 128u) >> 8);
}

Grey WorkingGrey(const Texture& page, int width, int height, WorkerPool* pool)
{
    const int pageWidth = page.Width(), pageHeight = page.Height();
    const Color32* pixels = page.Pixels().data();
    const size_t count = Count(width, height);
    Grey grey { width, height, std::vector<uint8_t>(count), std::vector<uint8_t>(count), std::vector<uint8_t>(count),
        std::vector<uint8_t>(count) };
    auto store = [&grey](size_t i, unsigned r, unsigned g, unsigned b) {
        grey.red[i] = static_cast<uint8_t>(r);
        grey.green[i] = static_cast<uint8_t>(g);
        grey.blue[i] = static_cast<uint8_t>(b);
        grey.values[i] = Luma(r, g, b);
    };
    if (width <= pageWidth && height <= pageHeight) {
        // Box average: destination pixel x takes the page's columns from
        // x * pageWidth / width up to the next one's, and rows alike.
        std::vector<int> columnOf(static_cast<size_t>(pageWidth));
        std::vector<int> columnWidth(static_cast<size_t>(width), 0);
        for (int x = 0; x < pageWidth; ++x) {
            int column = static_cast<int>(int64_t { x } * width / pageWidth);
            columnOf[static_cast<size_t>(x)] = column;
            ++columnWidth[static_cast<size_t>(column)];
        }
        ForBands(pool, height, [&](int first, int last) {
            std::vector<uint32_t> sums(static_cast<size_t>(width) * 3);
            for (int y = first; y < last; ++y) {
                const int top = static_cast<int>(int64_t { y } * pageHeight / height);
                const int bottom = static_cast<int>(int64_t { y + 1 } * pageHeight / height);
                std::fill(sums.begin(), sums.end(), 0u);
                for (int row = top; row < bottom; ++row) {
                    const Color32* in = pixels + Count(pageWidth, row);
                    for (int x = 0; x < pageWidth; ++x) {
                        const Color32 p = in[x];
                        uint32_t* sum = sums.data() + 3 * static_cast<size_t>(columnOf[static_cast<size_t>(x)]);
                        sum[0] += OverWhite(p.r, p.a);
                        sum[1] += OverWhite(p.g, p.a);
                        sum[2] += OverWhite(p.b, p.a);
                    }
                }
                const uint32_t rows = static_cast<uint32_t>(bottom - top);
                for (int x = 0; x < width; ++x) {
                    uint32_t n = rows * static_cast<uint32_t>(columnWidth[static_cast<size_t>(x)]);
                    const uint32_t* sum = sums.data() + 3 * static_cast<size_t>(x);
                    store(Count(width, y) + static_cast<size_t>(x), (sum[0] + n / 2) / n, (sum[1] + n / 2) / n,
                        (sum[2] + n / 2) / n);
                }
            }
        });
        return grey;
    }
    // Enlarging: bilinear between pixel centres, the edges held.
    const float sx = static_cast<float>(pageWidth) / static_cast<float>(width);
    const float sy = static_cast<float>(pageHeight) / static_cast<float>(height);
    ForBands(pool, height, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            float fy = std::clamp((static_cast<float>(y) + 0.5f) * sy - 0.5f, 0.0f, static_cast<float>(pageHeight - 1));
            int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, pageHeight - 1);
            float ty = fy - static_cast<float>(y0);
            for (int x = 0; x < width; ++x) {
                float fx = std::clamp((static_cast<float>(x) + 0.5f) * sx - 0.5f, 0.0f, static_cast<float>(pageWidth - 1));
                int x0 = static_cast<int>(fx), x1 = std::min(x0 + 1, pageWidth - 1);
                float tx = fx - static_cast<float>(x0);
                unsigned channels[3];
                for (int c = 0; c < 3; ++c) {
                    auto at = [&](int px, int py) {
                        const Color32 p = pixels[Count(pageWidth, py) + static_cast<size_t>(px)];
                        const uint8_t v = c == 0 ? p.r : (c == 1 ? p.g : p.b);
                        return static_cast<float>(OverWhite(v, p.a));
                    };
                    float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * tx;
                    float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * tx;
                    channels[c] = static_cast<unsigned>(std::lround(std::clamp(top + (bottom - top) * ty, 0.0f, 255.0f)));
                }
                store(Count(width, y) + static_cast<size_t>(x), channels[0], channels[1], channels[2]);
            }
        }
    });
    return grey;
}

// Each pixel's brightness as a share of the paper around it, in 1/255
// (paper reads 255). The paper is the brightest pixel of each block, then
// the brightest block within reach, then smoothed, and read back bilinearly.
std::vector<uint8_t> PaperRelative(const Grey& grey, WorkerPool* pool)
{
    const int gw = (grey.width + kPaperBlock - 1) / kPaperBlock;
    const int gh = (grey.height + kPaperBlock - 1) / kPaperBlock;
    std::vector<int> blocks(Count(gw, gh), 0);
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x) {
            int& block = blocks[Count(gw, y / kPaperBlock) + static_cast<size_t>(x / kPaperBlock)];
            block = std::max<int>(block, grey.values[Count(grey.width, y) + static_cast<size_t>(x)]);
        }
    const int longest = std::max(grey.width, grey.height);
    const int reach = std::max(2, static_cast<int>(std::ceil(kPaperReach * static_cast<float>(longest) / kPaperBlock)));
    auto filter = [&](std::vector<int>& values, int radius, bool maximum) {
        std::vector<int> across(values.size());
        for (int y = 0; y < gh; ++y)
            for (int x = 0; x < gw; ++x) {
                int best = 0, sum = 0, n = 0;
                for (int k = std::max(0, x - radius); k <= std::min(gw - 1, x + radius); ++k) {
                    int v = values[Count(gw, y) + static_cast<size_t>(k)];
                    best = std::max(best, v);
                    sum += v;
                    ++n;
                }
                across[Count(gw, y) + static_cast<size_t>(x)] = maximum ? best : sum / n;
            }
        for (int y = 0; y < gh; ++y)
            for (int x = 0; x < gw; ++x) {
                int best = 0, sum = 0, n = 0;
                for (int k = std::max(0, y - radius); k <= std::min(gh - 1, y + radius); ++k) {
                    int v = across[Count(gw, k) + static_cast<size_t>(x)];
                    best = std::max(best, v);
                    sum += v;
                    ++n;
                }
                values[Count(gw, y) + static_cast<size_t>(x)] = maximum ? best : sum / n;
            }
    };
    filter(blocks, reach, true);
    filter(blocks, std::max(1, reach / 2), false);

    std::vector<uint8_t> relative(grey.values.size());
    ForBands(pool, grey.height, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            float fy = std::clamp((static_cast<float>(y) + 0.5f) / kPaperBlock - 0.5f, 0.0f, static_cast<float>(gh - 1));
            int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, gh - 1);
            float ty = fy - static_cast<float>(y0);
            for (int x = 0; x < grey.width; ++x) {
                float fx = std::clamp((static_cast<float>(x) + 0.5f) / kPaperBlock - 0.5f, 0.0f, static_cast<float>(gw - 1));
                int x0 = static_cast<int>(fx), x1 = std::min(x0 + 1, gw - 1);
                float tx = fx - static_cast<float>(x0);
                auto at = [&](int bx, int by) { return static_cast<float>(blocks[Count(gw, by) + static_cast<size_t>(bx)]); };
                float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * tx;
                float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * tx;
                float paper = std::max(1.0f, top + (bottom - top) * ty);
                size_t i = Count(grey.width, y) + static_cast<size_t>(x);
                relative[i] = static_cast<uint8_t>(std::min(255.0f, 255.0f * static_cast<float>(grey.values[i]) / paper));
            }
        }
    });
    return relative;
}

std::array<int64_t, 256> Histogram(const std::vector<uint8_t>& values)
{
    std::array<int64_t, 256> histogram {};
    for (uint8_t v : values)
        ++histogram[v];
    return histogram;
}

// Otsu's threshold: the level that best splits the histogram into two
// classes (the largest between-class variance). Pixels below it are one class.
int OtsuLevel(const std::array<int64_t, 256>& histogram)
{
    double total = 0, weighted = 0;
    for (int i = 0; i < 256; ++i) {
        total += static_cast<double>(histogram[static_cast<size_t>(i)]);
        weighted += i * static_cast<double>(histogram[static_cast<size_t>(i)]);
    }
    double below = 0, belowWeighted = 0, bestVariance = -1;
    int best = 128;
    for (int level = 1; level < 256; ++level) {
        below += static_cast<double>(histogram[static_cast<size_t>(level - 1)]);
        belowWeighted += (level - 1) * static_cast<double>(histogram[static_cast<size_t>(level - 1)]);
        double above = total - below;
        if (below <= 0 || above <= 0)
            continue;
        double meanBelow = belowWeighted / below, meanAbove = (weighted - belowWeighted) / above;
        double variance = below * above * (meanBelow - meanAbove) * (meanBelow - meanAbove);
        if (variance > bestVariance) {
            bestVariance = variance;
            best = level;
        }
    }
    return best;
}

// The grey level with `share` of the pixels at or below it.
int Percentile(const std::array<int64_t, 256>& histogram, double share)
{
    int64_t total = 0;
    for (int64_t count : histogram)
        total += count;
    const auto wanted = static_cast<int64_t>(share * static_cast<double>(total));
    int64_t seen = 0;
    for (int level = 0; level < 256; ++level) {
        seen += histogram[static_cast<size_t>(level)];
        if (seen > wanted)
            return level;
    }
    return 255;
}

// Twice the ink's area over its outline's length: the width of its strokes
// when they are lines, far more when the dark parts are solid shapes.
float InkStrokeWidth(const std::vector<uint8_t>& relative, int width, int height, int level)
{
    int64_t area = 0, edges = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = relative.data() + Count(width, y);
        const uint8_t* above = y + 1 < height ? row + width : nullptr;
        for (int x = 0; x < width; ++x) {
            bool ink = row[x] < level;
            area += ink ? 1 : 0;
            if (x + 1 < width && ink != (row[x + 1] < level))
                ++edges;
            if (above && ink != (above[x] < level))
                ++edges;
        }
    }
    return edges == 0 ? 0.0f : 2.0f * static_cast<float>(area) / static_cast<float>(edges);
}

PageKind KindOf(const std::array<int64_t, 256>& relative, size_t pixels, float inkStroke, float widestStroke,
    const LineArtStyle& style)
{
    if (inkStroke > widestStroke)
        return PageKind::Photo;
    int64_t paper = 0, middle = 0;
    for (int level = 0; level < 256; ++level) {
        if (level >= kPaperLevel)
            paper += relative[static_cast<size_t>(level)];
        else if (level >= kInkLevel)
            middle += relative[static_cast<size_t>(level)];
    }
    const double n = static_cast<double>(std::max<size_t>(pixels, 1));
    const bool drawing = static_cast<double>(paper) / n >= static_cast<double>(style.drawingPaperShare)
        && static_cast<double>(middle) / n <= static_cast<double>(style.drawingMiddleShare);
    return drawing ? PageKind::Drawing : PageKind::Photo;
}

int InkLevel(const std::array<int64_t, 256>& histogram)
{
    return std::clamp(OtsuLevel(histogram), kInkLevel, kPaperLevel);
}

LineMask DrawnLines(const Grey& grey, const std::vector<uint8_t>& relative, const std::array<int64_t, 256>& histogram)
{
    const int level = InkLevel(histogram);
    const int black = static_cast<int>(kBlackOfPaper * static_cast<float>(Percentile(Histogram(grey.values), 0.9)));
    LineMask lines(grey.width, grey.height);
    std::vector<uint8_t>& bits = lines.Bits();
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = relative[i] < level || grey.values[i] < black ? 1 : 0;
    return lines;
}

int64_t SquareOf(float side, int longest, int64_t least)
{
    float pixels = side * static_cast<float>(longest);
    return std::max(least, static_cast<int64_t>(pixels * pixels));
}

}

void LineArtConverter::WorkingSize(int width, int height, const LineArtStyle& style, int* workingWidth,
    int* workingHeight)
{
    const int longest = std::max({ width, height, 1 });
    const int target = std::clamp(longest, std::max(1, style.smallestSide), std::max(1, style.workingSide));
    const double scale = static_cast<double>(target) / longest;
    *workingWidth = std::max(1, static_cast<int>(std::lround(width * scale)));
    *workingHeight = std::max(1, static_cast<int>(std::lround(height * scale)));
}

std::string LineArtConverter::StyleKey(const LineArtStyle& style)
{
    // FNV-1a over the version and every setting, field by field so that
    // padding never counts.
    uint32_t hash = 2166136261u;
    auto mix = [&hash](const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 16777619u;
    };
    auto field = [&mix](const auto& value) { mix(&value, sizeof value); };
    field(kConverterVersion);
    field(style.workingSide);
    field(style.smallestSide);
    field(style.lineWeight);
    field(style.minLineWeight);
    field(style.closeGaps);
    field(style.speckSide);
    field(style.edgeScrap);
    field(style.pocketSide);
    field(style.photoSmoothing);
    field(style.drawingPaperShare);
    field(style.drawingMiddleShare);
    uint8_t frame = style.frame ? 1 : 0;
    field(frame);
    char text[9];
    std::snprintf(text, sizeof text, "%08x", hash);
    return text;
}

ConvertedPage LineArtConverter::Convert(const Texture& page, const LineArtStyle& style, ProgressSpan span,
    WorkerPool* pool)
{
    return ConvertAs(page, page.Width(), page.Height(), style, span, pool);
}

ConvertedPage LineArtConverter::ConvertAs(const Texture& page, int declaredWidth, int declaredHeight,
    const LineArtStyle& style, ProgressSpan span, WorkerPool* pool)
{
    ConvertedPage result;
    if (page.Width() <= 0 || page.Height() <= 0 || declaredWidth <= 0 || declaredHeight <= 0) {
        Debug::Log("Line art: a page of " + std::to_string(page.Width()) + " x " + std::to_string(page.Height())
            + " pixels has nothing to convert");
        return result;
    }
    int width = 0, height = 0;
    WorkingSize(declaredWidth, declaredHeight, style, &width, &height);
    const int longest = std::max(width, height);
    const float enlarged = std::max(1.0f, static_cast<float>(longest) / static_cast<float>(std::max(page.Width(), page.Height())));
    const float weight = std::max(static_cast<float>(style.minLineWeight), style.lineWeight * static_cast<float>(longest));
    const float gap = static_cast<float>(std::max(0, style.closeGaps)) * enlarged;
    const int closeRadius = static_cast<int>(std::ceil(gap / 2.0f));

    const Grey grey = WorkingGrey(page, width, height, pool);
    span.Report(0.15f);
    if (span.IsCancelled())
        return result;
    const std::vector<uint8_t> relative = PaperRelative(grey, pool);
    const std::array<int64_t, 256> histogram = Histogram(relative);
    const float inkStroke = InkStrokeWidth(relative, width, height, InkLevel(histogram));
    result.kind = KindOf(histogram, relative.size(), inkStroke, kWidestStroke * static_cast<float>(longest), style);
    span.Report(0.25f);
    if (span.IsCancelled())
        return result;

    LineMask lines;
    if (result.kind == PageKind::Drawing) {
        lines = DrawnLines(grey, relative, histogram);
        lines.RemoveSpecks(SquareOf(style.speckSide, longest, 2));
    } else {
        EdgeFinder::Options edges;
        edges.smoothing = std::max(1.0f, style.photoSmoothing * static_cast<float>(longest));
        lines = EdgeFinder::Find({ &grey.red, &grey.green, &grey.blue }, width, height, edges, pool);
        lines.RemoveSpecks(std::max<int64_t>(2, static_cast<int64_t>(style.edgeScrap * static_cast<float>(longest))));
    }
    span.Report(0.5f);
    if (span.IsCancelled())
        return result;
    lines.Close(closeRadius, pool);
    span.Report(0.6f);

    LineMask skeleton = lines;
    skeleton.Thin();
    // Thresholding takes a pixel or so off each end of a line and thinning
    // up to one and a half strokes' width more (ragged ends lose most), so
    // the ends of a gap lie that much further apart.
    if (gap > 0) {
        const float stroke = result.kind == PageKind::Photo ? 1.0f : std::max(1.0f, inkStroke);
        const float bridge = gap + 3.0f * stroke + 4.0f;
        skeleton.BridgeEnds(result.kind == PageKind::Photo ? std::max(bridge, kPhotoBridge * static_cast<float>(longest)) : bridge);
    }
    span.Report(0.75f);
    if (span.IsCancelled())
        return result;
    LineMask drawn = skeleton.Thickened(weight / 2.0f, pool);
    if (result.kind == PageKind::Drawing)
        drawn.Add(lines);
    if (style.frame)
        drawn.DrawFrame(static_cast<int>(std::lround(weight)));
    span.Report(0.85f);
    drawn.FillPockets(SquareOf(style.pocketSide, longest, 2));
    if (span.IsCancelled())
        return result;

    result.picture = std::make_unique<Texture>(width, height, TextureFormat::RGBA32);
    result.picture->name = "OwnPage";
    drawn.WriteTo(*result.picture);
    span.Report(1.0f);
    return result;
}
