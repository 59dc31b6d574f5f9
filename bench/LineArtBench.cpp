#include "imaging/LineArtConverter.h"
#include "imaging/PageSamples.h"
#include "platform/codec/Jpeg.h"
#include "platform/core/WorkerPool.h"
#include "platform/graphics/Texture.h"

#include <benchmark/benchmark.h>

#ifdef COLOUR_MEADOW_HAS_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <cstdio>
#include <cstdlib>
#include <memory>

// A 12-megapixel photo (4000 x 3000: coloured shapes under a gradient sky,
// camera noise, soft edges) turned into line art by LineArtConverter, on the
// four threads an own-pages conversion gets and on one; and, on the same
// pixels, OpenCV's Canny edges with a morphological close of the 4-pixel
// gaps, on the full picture and on the converter's working size (which is
// the fair match: the converter's own work after its shrink). The decode is
// timed apart: a JPEG of the photo decoded at the working size and
// converted, as a player waits for it.

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

const Texture& Photo()
{
    static const Texture photo = PhotoLike(kWidth, kHeight, 12).picture;
    return photo;
}

void RequireArt(const ConvertedPage& page)
{
    if (page.picture && page.kind == PageKind::Photo && page.picture->Width() == 1536)
        return;
    std::fprintf(stderr, "the 12-megapixel photo did not convert as a photo at 1536 wide; the timing would mean nothing\n");
    std::abort();
}

void BM_LineArtConvert(benchmark::State& state, int threads)
{
    const Texture& photo = Photo();
    WorkerPool pool(threads - 1);
    ConvertedPage page;
    for (auto _ : state) {
        page = LineArtConverter::Convert(photo, {}, {}, &pool);
        benchmark::DoNotOptimize(page.picture.get());
    }
    RequireArt(page);
}

void BM_LineArtFromJpeg(benchmark::State& state)
{
    static const std::vector<uint8_t> jpeg = *EncodeJpeg(Photo(), { 90, JpegScans::Baseline });
    WorkerPool pool(3);
    ConvertedPage page;
    for (auto _ : state) {
        JpegDecodeOptions options;
        options.minimumLongestSide = LineArtStyle {}.workingSide;
        std::unique_ptr<Texture> decoded = DecodeJpeg(jpeg, options);
        page = LineArtConverter::Convert(*decoded, {}, {}, &pool);
        benchmark::DoNotOptimize(page.picture.get());
    }
    RequireArt(page);
    state.counters["jpeg_MB"] = static_cast<double>(jpeg.size()) / 1e6;
}

BENCHMARK_CAPTURE(BM_LineArtConvert, photo12MP, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LineArtConvert, photo12MP_1thread, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LineArtFromJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef COLOUR_MEADOW_HAS_OPENCV

// Grey, Gaussian smoothing as the converter's (sigma 2 at the working size),
// Canny with thresholds on the same scale, and a close with a 5 x 5 square.
void BM_OpenCvCannyClose(benchmark::State& state, bool atWorkingSize)
{
    const Texture& photo = Photo();
    const cv::Mat rgba(kHeight, kWidth, CV_8UC4, const_cast<Color32*>(photo.Pixels().data()));
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5));
    cv::Mat grey, small, smooth, edges, closed;
    for (auto _ : state) {
        cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
        if (atWorkingSize) {
            cv::resize(grey, small, cv::Size(1536, 1152), 0, 0, cv::INTER_AREA);
            cv::GaussianBlur(small, smooth, cv::Size(0, 0), 2.0);
        } else {
            cv::GaussianBlur(grey, smooth, cv::Size(0, 0), 2.0 * kWidth / 1536.0);
        }
        cv::Canny(smooth, edges, 40, 100);
        cv::morphologyEx(edges, closed, cv::MORPH_CLOSE, square);
        benchmark::DoNotOptimize(closed.data);
    }
}

BENCHMARK_CAPTURE(BM_OpenCvCannyClose, working, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_OpenCvCannyClose, full, false)->Unit(benchmark::kMillisecond)->UseRealTime();

#endif

}
