#pragma once

#include "platform/core/Math.h"

#include <cstdint>
#include <vector>

// The row loops of TextureScale's in-place resizes. A bilinear row is made in
// two steps: each source row it needs is blended across into floats once
// (BlendAcross), and the destination row is the blend up between two of those
// (BlendUp), so destination rows that share source rows share that work.
//
// The floats are the channels (bytes / 255) times 2^24. Scaling by a power of
// two changes no rounding, so every sum and product here has exactly the bits
// of the same operation on the unscaled channels (Color(Color32) and
// TextureScale::ColorLerpUnclamped, made bytes by Color32(Color)), and the
// bytes come out the same; in this scale a channel converts from its byte
// without a division.
//
// Each loop has a portable body, an SSE2 one (also the web build's, through
// its 128-bit vectors) and, on x86 processors that have them, AVX2 and
// AVX-512 ones; all give the same bytes.
namespace ResampleRows {

// Where each destination column of a bilinear resize reads a source row: the
// pixels `first` and `next`, blended by the weight toward `next`.
struct BilinearColumns {
    std::vector<int32_t> first;
    std::vector<int32_t> next;
    // Column x's weight four times over, once per channel, from index 4x.
    std::vector<float> weights;
    // The leading columns whose `next` is `first` + 1, so both pixels can be
    // read at once; only the last few columns of a row can be otherwise.
    int adjacentCount = 0;

    int Count() const { return static_cast<int>(first.size()); }
};

// Destination column x samples x * step source columns in, in float as the
// in-place bilinear resize defines it; neighbours past the last source
// column take the last one.
BilinearColumns SampleBilinearColumns(int sourceWidth, int newWidth, float step);
// trunc(x * step) for each destination column x, at most the last column.
std::vector<int32_t> SamplePointColumns(int sourceWidth, int newWidth, float step);

// Four floats a destination column (r, g, b, a in the scale above): the
// source row's pixels first[x] and next[x] blended by the column's weight.
void BlendAcross(const Color32* row, const BilinearColumns& columns, float* out);
// low + (high - low) * weight per channel, made bytes, for `count` columns.
void BlendUp(const float* low, const float* high, float weight, int count, Color32* out);
// `low` alone made bytes: the blend up with a weight of 0.
void ToBytes(const float* low, int count, Color32* out);
// out[x] = row[columns[x]].
void PointRow(const Color32* row, const int32_t* columns, int count, Color32* out);

// Which bodies the loops may run: the best the processor has, or none better
// than the one named (the processor's best if that is less). Tests hold them
// to each in turn to check they agree.
enum class Kernels { Best, Avx2, Sse2, Portable };
void UseKernels(Kernels kernels);

}
