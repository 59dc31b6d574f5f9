#include "FillFixture.h"

#include <benchmark/benchmark.h>

#ifdef COLOUR_MEADOW_HAS_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

// A tap on the background of the default line art, filled by OpenCV's
// floodFill, by the plain breadth-first reference fill and by a plain
// scan-line fill over the RGBA pixels. Every fill is checked once against the
// reference mask before it is timed; a fill that differs aborts the run,
// since its timing would mean nothing. The mask clear between iterations is
// outside the timing (PauseTiming) and measured on its own by
// BM_FillMaskClear.

namespace {

// Whole rows at a time: the run of fillable pixels through a seed is filled,
// then every run touching it in the rows above and below is queued once.
void ScanlineFill(const Texture& texture, FillPoint seed, int tolerance, std::vector<uint8_t>& mask)
{
    const int width = texture.Width();
    const int height = texture.Height();
    std::span<const Color32> pixels = texture.Pixels();
    auto isOpen = [&](int x, int y) {
        size_t i = static_cast<size_t>(x + y * width);
        return mask[i] == 0 && !IsReferenceWall(pixels[i], tolerance);
    };
    std::vector<std::pair<int, int>> stack {{seed.X, seed.Y}};
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        if (!isOpen(x, y))
            continue;
        int left = x, right = x;
        while (left > 0 && isOpen(left - 1, y))
            --left;
        while (right < width - 1 && isOpen(right + 1, y))
            ++right;
        std::memset(&mask[static_cast<size_t>(left + y * width)], 1, static_cast<size_t>(right - left + 1));
        for (int ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= height)
                continue;
            bool isInRun = false;
            for (int i = left; i <= right; ++i) {
                bool open = isOpen(i, ny);
                if (open && !isInRun)
                    stack.emplace_back(i, ny);
                isInRun = open;
            }
        }
    }
}

void RequireReferenceMask(const char* fill, const std::vector<uint8_t>& mask)
{
    const std::vector<uint8_t>& reference = FillReferenceMask();
    size_t differing = 0;
    for (size_t i = 0; i < reference.size(); ++i)
        differing += mask[i] != reference[i] ? 1 : 0;
    if (differing == 0)
        return;
    std::fprintf(stderr, "FillBench: %s differs from the reference fill in %zu pixels; not timing it\n", fill, differing);
    std::abort();
}

int64_t FilledPixels()
{
    const std::vector<uint8_t>& reference = FillReferenceMask();
    return static_cast<int64_t>(std::count(reference.begin(), reference.end(), 1));
}

void ReportFill(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * FilledPixels());
    state.counters["filled"] = static_cast<double>(FilledPixels());
}

void BM_ReferenceFill(benchmark::State& state)
{
    const Texture& picture = FillPicture();
    FillPoint seed = FillSeed();
    for (auto _ : state) {
        std::vector<uint8_t> mask = ReferenceFill(picture, seed.X, seed.Y);
        benchmark::DoNotOptimize(mask.data());
    }
    ReportFill(state);
}
BENCHMARK(BM_ReferenceFill)->Unit(benchmark::kMillisecond);

void BM_PlainScanlineRGBA(benchmark::State& state)
{
    const Texture& picture = FillPicture();
    FillPoint seed = FillSeed();
    std::vector<uint8_t> mask(picture.Pixels().size(), 0);
    ScanlineFill(picture, seed, kReferenceTolerance, mask);
    RequireReferenceMask("the scan-line fill", mask);
    for (auto _ : state) {
        state.PauseTiming();
        std::memset(mask.data(), 0, mask.size());
        state.ResumeTiming();
        ScanlineFill(picture, seed, kReferenceTolerance, mask);
        benchmark::DoNotOptimize(mask.data());
    }
    ReportFill(state);
}
BENCHMARK(BM_PlainScanlineRGBA)->Unit(benchmark::kMillisecond);

// The cost left out of the timed fills above: clearing a mask of the
// picture's size (with OpenCV's one-pixel border).
void BM_FillMaskClear(benchmark::State& state)
{
    const Texture& picture = FillPicture();
    std::vector<uint8_t> mask(static_cast<size_t>(picture.Width() + 2) * static_cast<size_t>(picture.Height() + 2), 1);
    for (auto _ : state) {
        std::memset(mask.data(), 0, mask.size());
        benchmark::DoNotOptimize(mask.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillMaskClear)->Unit(benchmark::kMillisecond);

#ifdef COLOUR_MEADOW_HAS_OPENCV

// One channel, max(r, g, b), with a fixed range from the seed: the pixels
// kept are exactly those from the tolerance up to 255, the reference rule.
void OpenCvFill(const cv::Mat& channel, cv::Mat& mask, FillPoint seed)
{
    constexpr int kFlags = 4 | cv::FLOODFILL_MASK_ONLY | cv::FLOODFILL_FIXED_RANGE | (1 << 8);
    int seedValue = channel.at<uint8_t>(seed.Y, seed.X);
    cv::Scalar low(seedValue - kReferenceTolerance);
    cv::Scalar high(255 - seedValue);
    cv::floodFill(channel, mask, cv::Point(seed.X, seed.Y), cv::Scalar(), nullptr, low, high, kFlags);
}

void BM_OpenCvFloodFill(benchmark::State& state)
{
    const Texture& picture = FillPicture();
    const int width = picture.Width();
    const int height = picture.Height();
    FillPoint seed = FillSeed();
    // Rows of the Mat are the texture's rows in memory order; a fill does not
    // care which way up the picture is.
    cv::Mat channel(height, width, CV_8UC1);
    std::memcpy(channel.data, FillChannel().data(), FillChannel().size());
    cv::Mat mask(height + 2, width + 2, CV_8UC1, cv::Scalar(0));

    OpenCvFill(channel, mask, seed);
    std::vector<uint8_t> inner(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(&inner[static_cast<size_t>(y * width)], mask.ptr<uint8_t>(y + 1) + 1, static_cast<size_t>(width));
    RequireReferenceMask("cv::floodFill", inner);

    for (auto _ : state) {
        state.PauseTiming();
        std::memset(mask.data, 0, mask.total());
        state.ResumeTiming();
        OpenCvFill(channel, mask, seed);
        benchmark::DoNotOptimize(mask.data);
    }
    ReportFill(state);
}
BENCHMARK(BM_OpenCvFloodFill)->Unit(benchmark::kMillisecond);

#endif

}
