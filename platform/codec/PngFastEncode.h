#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class Texture;

// The codec's own plumbing behind PngEncodeOptions::fast and EncodePngs;
// callers outside platform/codec use Png.h.

// The thread count for a requested one (0 = one per hardware thread),
// within 1 to kMaxPngThreads.
int PngThreadCount(int requested);

// Runs work on `threads` threads, the calling one included, and returns once
// every copy has returned. work must pull its jobs from a shared queue and
// must not throw: a thread that cannot be started is logged, and the copies
// that did start then do its share.
void RunOnPngThreads(int threads, const std::function<void()>& work);

// Encodes every texture on the fast path into results[i]; a failure is
// logged and leaves results[i] empty. The textures must be non-null and of
// an encodable size (1 to kMaxPngDimension a side); bandRows 0 picks the
// band height from the row size.
void EncodePngsFast(std::span<const Texture* const> textures, int threads, int bandRows,
    std::span<std::optional<std::vector<uint8_t>>> results);
