#pragma once

#include "imaging/ResampleRows.h"
#include "platform/core/Math.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

class Texture;

// Texture resampling: in place by point or bilinear sampling, with the
// destination rows split into bands computed on one thread per processor, or
// as a scaled copy with a nearest, bilinear or box-average filter.
//
// The in-place resize keeps its working state class-wide, so resizes run one
// at a time; a second caller waits for the first to finish.
//
// Sampling, with (x, y) a destination pixel and w x h the source size:
//   Point     source (trunc(x * w / newWidth), trunc(y * h / newHeight)).
//   Bilinear  the four pixels around (x, y) * (w - 1, h - 1) / (newWidth, newHeight),
//             so the last destination column and row stay inside the source.
// A scaled copy places destination pixel x at x * w / newWidth source pixels
// (and rows alike): Nearest rounds that, exact halves to even; Biliner blends
// the pixels either side of it; Average takes the exact mean of the source
// pixels within half a destination pixel of it.
// Neighbours past the last source column or row (one-pixel-wide or
// one-pixel-high sources, enlarged copies) take the edge pixel.
class TextureScale {
public:
    // The rows [start, end) of the destination that one band worker computes.
    struct ThreadData {
        int start;
        int end;

        ThreadData(int s, int e) : start(s), end(e) {}
        bool operator==(const ThreadData&) const = default;
    };

    enum class ImageFilterMode : int { Nearest = 0, Biliner = 1, Average = 2 };

    // Sizes past this are refused: no texture of the game comes near it, and
    // it keeps every pixel index inside an int.
    static constexpr int kMaxSide = 16384;

    // Resize `tex` in place to newWidth x newHeight; its format stays. Sizes
    // below 1 or above kMaxSide, or an empty source, are logged and leave the
    // texture as it was.
    static void Point(Texture& tex, int newWidth, int newHeight);
    static void Bilinear(Texture& tex, int newWidth, int newHeight);
    static void ThreadedScale(Texture& tex, int newWidth, int newHeight, bool useBilinear);

    // c1 + (c2 - c1) * value per channel; value is not clamped.
    static Color ColorLerpUnclamped(Color c1, Color c2, float value);

    // A new RGBA32 texture of round(size * pScale) per side (exact halves to
    // even, at least 1), filtered by pFilterMode; pSource is not changed. An
    // unknown filter gives a transparent black copy. An empty source, or a
    // scale that is not a positive finite number or gives a side above
    // kMaxSide, is logged and gives null.
    [[nodiscard]] static std::unique_ptr<Texture> ResizeTexture(const Texture& pSource, ImageFilterMode pFilterMode,
        float pScale);

    // The bands of an in-place resize: one per processor but never more than
    // rows, equal slices with the remainder in the last band, which the
    // calling thread computes itself.
    static std::vector<ThreadData> Bands(int processorCount, int newHeight);
    // The device's processor count (at least 1), or the count set by
    // OverrideProcessorCount; 0 there goes back to the device's.
    static int ProcessorCount();
    static void OverrideProcessorCount(int count);

private:
    static void PointScale(ThreadData obj);
    static void BilinearScale(ThreadData obj);
    static void BilinearScaleByPixel(ThreadData obj);
    static void FinishBand();
    static int FinishedBands();

    // Source pixels (w wide, row 0 at the bottom) and destination pixels (w2
    // wide) while a resize runs; empty otherwise. The texture's own pixel
    // type, so reading and writing the texture are plain copies.
    // The source is read in place: the texture keeps its pixels until the
    // resize hands it the new ones.
    static std::span<const Color32> texColors;
    static std::vector<Color32> newColors;
    static int w;
    static float ratioX;
    static float ratioY;
    static int w2;
    // Where each destination column reads its source row, worked out once a
    // resize for every band: the bilinear pairs and weights, or the point
    // columns.
    static ResampleRows::BilinearColumns m_bilinearColumns;
    static std::vector<int32_t> m_pointColumns;
    static int finishCount;
    // Guards finishCount; made on the first resize and kept.
    static std::unique_ptr<std::mutex> mutex;

    // Serialises whole in-place resizes, since they share the state above.
    static std::mutex m_resizeLock;
    static std::atomic<int> m_processorCountOverride;
};
