#include "imaging/TextureScale.h"

#include "platform/core/Random.h"
#include "platform/graphics/Texture.h"

#include <benchmark/benchmark.h>

#ifdef COLOUR_MEADOW_HAS_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

// A full-screen phone picture, 1080 x 1920, resized to half and to one and a
// half times its size: in place by TextureScale's banded point and bilinear
// resizes (one thread per processor), as a copy by ResizeTexture's nearest,
// bilinear and box-average filters (one thread), and by cv::resize with
// INTER_NEAREST, INTER_LINEAR and INTER_AREA on the same pixels. OpenCV runs
// on its own thread pool, as callers would use it; the "/1thread" references
// hold it to one thread, beside the single-threaded copies.

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

using Filter = TextureScale::ImageFilterMode;

// Smooth colour ramps with noise on top, so neither filter sees flat runs.
const Texture& Picture()
{
    static const Texture picture = [] {
        Texture texture(kWidth, kHeight);
        Random random(17);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                auto channel = [&random](int ramp) { return static_cast<uint8_t>(ramp + random.Range(0, 32)); };
                Color32 pixel(channel(x * 200 / kWidth), channel(y * 200 / kHeight), channel((x + y) % 224), 255);
                texture.SetPixel(x, y, pixel);
            }
        }
        return texture;
    }();
    return picture;
}

int Scaled(int size, float scale)
{
    return static_cast<int>(std::nearbyint(static_cast<float>(size) * scale));
}

void RequireSize(const Texture& texture, float scale, const char* what)
{
    if (texture.Width() == Scaled(kWidth, scale) && texture.Height() == Scaled(kHeight, scale))
        return;
    std::fprintf(stderr, "%s gave %d x %d; its timing would mean nothing\n", what, texture.Width(), texture.Height());
    std::abort();
}

// The source is copied back before each resize, outside the timing.
void InPlace(benchmark::State& state, float scale, bool useBilinear)
{
    const Texture& picture = Picture();
    const int width = Scaled(kWidth, scale), height = Scaled(kHeight, scale);
    Texture texture = picture;
    for (auto _ : state) {
        state.PauseTiming();
        texture = picture;
        state.ResumeTiming();
        TextureScale::ThreadedScale(texture, width, height, useBilinear);
        benchmark::DoNotOptimize(texture.Pixels().data());
    }
    RequireSize(texture, scale, useBilinear ? "TextureScale::Bilinear" : "TextureScale::Point");
    state.counters["threads"] = TextureScale::ProcessorCount();
}

void BM_TextureScalePoint(benchmark::State& state, float scale)
{
    InPlace(state, scale, false);
}

void BM_TextureScaleBilinear(benchmark::State& state, float scale)
{
    InPlace(state, scale, true);
}

void BM_ResizeTexture(benchmark::State& state, Filter filter, float scale)
{
    const Texture& picture = Picture();
    std::unique_ptr<Texture> copy;
    for (auto _ : state) {
        copy = TextureScale::ResizeTexture(picture, filter, scale);
        benchmark::DoNotOptimize(copy->Pixels().data());
    }
    RequireSize(*copy, scale, "TextureScale::ResizeTexture");
}

BENCHMARK_CAPTURE(BM_TextureScalePoint, half, 0.5f)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_TextureScalePoint, up1_5, 1.5f)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_TextureScaleBilinear, half, 0.5f)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_TextureScaleBilinear, up1_5, 1.5f)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ResizeTexture, Nearest/half, Filter::Nearest, 0.5f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResizeTexture, Nearest/up1_5, Filter::Nearest, 1.5f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResizeTexture, Biliner/half, Filter::Biliner, 0.5f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResizeTexture, Biliner/up1_5, Filter::Biliner, 1.5f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResizeTexture, Average/half, Filter::Average, 0.5f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResizeTexture, Average/up1_5, Filter::Average, 1.5f)->Unit(benchmark::kMillisecond);

#ifdef COLOUR_MEADOW_HAS_OPENCV

// Rows of the Mat are the texture's rows in memory order; a resize does not
// care which way up the picture is.
void OpenCvResize(benchmark::State& state, int interpolation, float scale, int threads)
{
    const Texture& picture = Picture();
    const cv::Mat source(kHeight, kWidth, CV_8UC4, const_cast<Color32*>(picture.Pixels().data()));
    const cv::Size size(Scaled(kWidth, scale), Scaled(kHeight, scale));
    cv::Mat result(size, CV_8UC4);
    const int before = cv::getNumThreads();
    if (threads > 0)
        cv::setNumThreads(threads);
    for (auto _ : state) {
        cv::resize(source, result, size, 0, 0, interpolation);
        benchmark::DoNotOptimize(result.data);
    }
    state.counters["threads"] = cv::getNumThreads();
    cv::setNumThreads(before);
    if (result.cols != size.width || result.rows != size.height) {
        std::fprintf(stderr, "cv::resize gave %d x %d\n", result.cols, result.rows);
        std::abort();
    }
}

void BM_OpenCvNearest(benchmark::State& state, float scale, int threads)
{
    OpenCvResize(state, cv::INTER_NEAREST, scale, threads);
}

void BM_OpenCvLinear(benchmark::State& state, float scale, int threads)
{
    OpenCvResize(state, cv::INTER_LINEAR, scale, threads);
}

void BM_OpenCvArea(benchmark::State& state, float scale, int threads)
{
    OpenCvResize(state, cv::INTER_AREA, scale, threads);
}

BENCHMARK_CAPTURE(BM_OpenCvNearest, half, 0.5f, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OpenCvNearest, up1_5, 1.5f, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OpenCvLinear, half, 0.5f, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OpenCvLinear, up1_5, 1.5f, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OpenCvNearest, half/1thread, 0.5f, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenCvNearest, up1_5/1thread, 1.5f, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenCvLinear, half/1thread, 0.5f, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenCvLinear, up1_5/1thread, 1.5f, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenCvArea, half/1thread, 0.5f, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenCvArea, up1_5/1thread, 1.5f, 1)->Unit(benchmark::kMillisecond);

#endif

}
