/*
 * Traces outlines in a set of equally sized channels and sets their pixels in a mask. Find smooths
 * each channel, keeps the steepest gradient at each pixel with its sector, thins these to ridges,
 * takes two thresholds from histograms, and floods from strong ridge pixels through faint ones.
 * Bands write only their own rows but read neighbouring ones from the stage before, so ForBands
 * has to finish every band before it returns. The histograms and the flood run on the calling
 * thread.
 */
#include "imaging/EdgeFinder.h"

#include "imaging/RowBands.h"

#include <algorithm>
#include <cmath>

namespace {

// Grey levels per pixel are kept to this resolution in the histograms that
// pick the thresholds.
constexpr float kHistogramStep = 0.125f;
// 4096 bins of 0.125 reach 512, while 8-bit input gives gradients below 181, so the last bin never
// gathers an overflow.
constexpr int kHistogramBins = 4096;

// The kernel reaches three sigma to each side and at least one pixel: sigma 2 gives radius 6 and
// 13 weights. Dividing by the sum keeps flat areas at their level.
std::vector<float> GaussianKernel(float sigma)
{
    const int radius = std::max(1, static_cast<int>(std::ceil(3.0f * sigma)));
    std::vector<float> kernel(static_cast<size_t>(2 * radius + 1));
    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i) {
        float value = std::exp(-static_cast<float>(i * i) / (2.0f * sigma * sigma));
        kernel[static_cast<size_t>(i + radius)] = value;
        sum += value;
    }
    for (float& value : kernel)
        value /= sum;
    return kernel;
}

// Separable Gaussian; the picture's edge pixels repeat outwards.
std::vector<float> Smooth(const std::vector<uint8_t>& grey, int width, int height, float sigma, WorkerPool* pool)
{
    std::vector<float> across(grey.size());
    std::vector<float> smooth(grey.size());
    // Negated so that a NaN sigma also takes this unsmoothed path instead of reaching the kernel.
    if (!(sigma > 0.0f)) {
        std::copy(grey.begin(), grey.end(), smooth.begin());
        return smooth;
    }
    const std::vector<float> kernel = GaussianKernel(sigma);
    const int radius = static_cast<int>(kernel.size() / 2);
    ForBands(pool, height, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            const uint8_t* in = grey.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
            float* out = across.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
            for (int x = 0; x < width; ++x) {
                float sum = 0.0f;
                // Here no index can leave the row, so the clamp is needed only near the left and
                // right edges.
                if (x >= radius && x + radius < width) {
                    for (int k = -radius; k <= radius; ++k)
                        sum += kernel[static_cast<size_t>(k + radius)] * in[x + k];
                } else {
                    for (int k = -radius; k <= radius; ++k)
                        sum += kernel[static_cast<size_t>(k + radius)] * in[std::clamp(x + k, 0, width - 1)];
                }
                out[x] = sum;
            }
        }
    });
    ForBands(pool, height, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            float* out = smooth.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
            std::fill(out, out + width, 0.0f);
            // Adds whole weighted rows rather than walking down columns, so memory is read in
            // order.
            for (int k = -radius; k <= radius; ++k) {
                const float weight = kernel[static_cast<size_t>(k + radius)];
                const float* in = across.data() + static_cast<size_t>(std::clamp(y + k, 0, height - 1)) * static_cast<size_t>(width);
                for (int x = 0; x < width; ++x)
                    out[x] += weight * in[x];
            }
        }
    });
    return smooth;
}

int Bin(float value)
{
    return std::clamp(static_cast<int>(value / kHistogramStep), 0, kHistogramBins - 1);
}

// The smallest value with at most `share` of the histogram's count above it.
float ValueAboveShare(const std::vector<int64_t>& histogram, double share)
{
    int64_t total = 0;
    for (int64_t count : histogram)
        total += count;
    const auto allowed = static_cast<int64_t>(share * static_cast<double>(total));
    int64_t above = 0;
    // Walks down from the steepest bin and returns the upper edge of the first bin that exceeds
    // the allowance. With 100 counts and a share of 0.25, if bins 40 and up hold 20 and bin 39
    // brings that to 30, the result is 40 * 0.125 = 5.
    for (int bin = kHistogramBins - 1; bin > 0; --bin) {
        above += histogram[static_cast<size_t>(bin)];
        if (above > allowed)
            return static_cast<float>(bin + 1) * kHistogramStep;
    }
    // Also the answer for an empty histogram, so the result is never zero.
    return kHistogramStep;
}

}

LineMask EdgeFinder::Find(const std::vector<const std::vector<uint8_t>*>& channels, int width, int height,
    const Options& options, WorkerPool* pool)
{
    LineMask edges(width, height);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (width < 3 || height < 3 || channels.empty())
        return edges;
    // The loops below index by width and height unchecked, so one missing or wrongly sized channel
    // ends the whole search.
    for (const std::vector<uint8_t>* channel : channels)
        if (!channel || channel->size() != count)
            return edges;
    const size_t stride = static_cast<size_t>(width);

    // Sobel gradient in levels per pixel, of whichever channel is steepest;
    // the outermost pixels have none. The direction is kept as one of four
    // sectors: 0 across (left-right), 1 rising diagonal, 2 along (up-down),
    // 3 falling diagonal.
    std::vector<float> magnitude(count, 0.0f);
    std::vector<uint8_t> sector(count, 0);
    // Tangent of 22.5 degrees, half a sector, which spares an arctangent per pixel. For gx = 10,
    // gy = 3 is within 4.14 and gives sector 0; gy = 6 is not, and equal signs give sector 1.
    const float tan22 = 0.41421356f;
    for (const std::vector<uint8_t>* channel : channels) {
        const std::vector<float> smooth = Smooth(*channel, width, height, options.smoothing, pool);
        ForBands(pool, height - 2, [&](int first, int last) {
            for (int y = first + 1; y < last + 1; ++y) {
                // `up` is the next row in memory, so gy is positive where brightness grows with y.
                const float* up = smooth.data() + (static_cast<size_t>(y) + 1) * stride;
                const float* mid = smooth.data() + static_cast<size_t>(y) * stride;
                const float* down = smooth.data() + (static_cast<size_t>(y) - 1) * stride;
                for (int x = 1; x < width - 1; ++x) {
                    float gx = (up[x + 1] + 2.0f * mid[x + 1] + down[x + 1]) - (up[x - 1] + 2.0f * mid[x - 1] + down[x - 1]);
                    float gy = (up[x - 1] + 2.0f * up[x] + up[x + 1]) - (down[x - 1] + 2.0f * down[x] + down[x + 1]);
                    size_t i = static_cast<size_t>(y) * stride + static_cast<size_t>(x);
                    // Each side's weights sum to 4 and the sides lie two pixels apart, hence 8: a
                    // ramp of 5 levels per column gives gx = 40 and m = 5.
                    float m = std::sqrt(gx * gx + gy * gy) / 8.0f;
                    // A tie keeps the earlier channel's sector.
                    if (m <= magnitude[i])
                        continue;
                    magnitude[i] = m;
                    float ax = std::fabs(gx), ay = std::fabs(gy);
                    if (ay <= ax * tan22)
                        sector[i] = 0;
                    else if (ax <= ay * tan22)
                        sector[i] = 2;
                    else
                        sector[i] = (gx > 0) == (gy > 0) ? 1 : 3;
                }
            }
        });
    }

    // Ridges: a pixel stays when no neighbour across the edge is steeper.
    std::vector<float> ridge(count, 0.0f);
    // Index offsets to the neighbour along the gradient, by sector: 1, 101, 100 and 99 for a width
    // of 100. Skipping the outermost pixels keeps both neighbours inside the arrays.
    const ptrdiff_t across[4] = { 1, static_cast<ptrdiff_t>(stride) + 1, static_cast<ptrdiff_t>(stride),
        static_cast<ptrdiff_t>(stride) - 1 };
    ForBands(pool, height - 2, [&](int first, int last) {
        for (int y = first + 1; y < last + 1; ++y) {
            for (int x = 1; x < width - 1; ++x) {
                size_t i = static_cast<size_t>(y) * stride + static_cast<size_t>(x);
                float m = magnitude[i];
                if (m <= 0.0f)
                    continue;
                ptrdiff_t step = across[sector[i]];
                // Strict on one side only, so a plateau leaves one line: of the magnitudes 2, 7,
                // 7, 2 just the first 7 stays.
                if (m > magnitude[i - static_cast<size_t>(step)] && m >= magnitude[i + static_cast<size_t>(step)])
                    ridge[i] = m;
            }
        }
    });

    // `all` counts flat and border pixels too, for the median; `ridges` counts ridge pixels alone,
    // so strongShare is a share of those.
    std::vector<int64_t> all(kHistogramBins, 0), ridges(kHistogramBins, 0);
    for (size_t i = 0; i < count; ++i) {
        ++all[static_cast<size_t>(Bin(magnitude[i]))];
        if (ridge[i] > 0.0f)
            ++ridges[static_cast<size_t>(Bin(ridge[i]))];
    }
    const float typical = ValueAboveShare(all, 0.5);
    // The strictest of the three wins. With the default options, a typical gradient of 0.75 asks
    // for 4.5, the floor for 3 and the ridges perhaps for 5, so strong is 5 and faint 2.
    const float strong = std::max({ options.strongOverTypical * typical, options.strongAtLeast,
        ValueAboveShare(ridges, static_cast<double>(options.strongShare)) });
    // faintOverStrong must be above zero, or the flood would also spread over pixels that are no
    // ridge, whose value is 0.
    const float faint = options.faintOverStrong * strong;

    // Hysteresis: flood from every strong ridge pixel through faint ones.
    std::vector<uint8_t>& bits = edges.Bits();
    std::vector<size_t> stack;
    for (size_t start = 0; start < count; ++start) {
        if (ridge[start] < strong || bits[start])
            continue;
        // The bit doubles as the visited mark; setting it on pushing puts each pixel on the stack
        // at most once.
        bits[start] = 1;
        stack.push_back(start);
        while (!stack.empty()) {
            size_t i = stack.back();
            stack.pop_back();
            int x = static_cast<int>(i % stride), y = static_cast<int>(i / stride);
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                        continue;
                    size_t j = static_cast<size_t>(ny) * stride + static_cast<size_t>(nx);
                    if (!bits[j] && ridge[j] >= faint) {
                        bits[j] = 1;
                        stack.push_back(j);
                    }
                }
            }
        }
    }
    return edges;
}
