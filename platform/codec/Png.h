#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class Texture;

// Widths and heights above this are refused on decode (before any pixel
// memory is allocated) and on encode, so a hostile header cannot ask for
// gigabytes and every saved picture can be read back.
constexpr int kMaxPngDimension = 16384;

// Row filter sets for PngEncodeOptions::filter, the same bits as libpng's
// PNG_FILTER_* masks so callers need not include png.h. Several bits let the
// encoder pick per row; one bit forces that filter on every row.
namespace PngFilter {
constexpr int None = 0x08;
constexpr int Sub = 0x10;
constexpr int Up = 0x20;
constexpr int Average = 0x40;
constexpr int Paeth = 0x80;
constexpr int All = None | Sub | Up | Average | Paeth;
}

// The most threads the encoders start, whatever is asked; no phone has more
// big cores than this.
constexpr int kMaxPngThreads = 8;

struct PngEncodeOptions {
    // zlib level, 0 (store) to 9 (smallest); out-of-range values fall back to 6.
    int compressionLevel = 6;
    // A non-empty set of PngFilter bits; anything else falls back to the default.
    int filter = PngFilter::Sub | PngFilter::Up | PngFilter::Paeth;
    // The fast path, made for large flat pictures such as stored colourings.
    // Each row is filtered Sub or Up, whichever leaves fewer non-zero bytes,
    // and bands of rows are run-length deflated on parallel threads, then
    // joined into one zlib stream. compressionLevel and filter are ignored.
    // On a 1080 x 1920 colouring that is several times faster than the
    // default even on one thread, and a few percent larger. The bytes do not
    // depend on the thread count.
    bool fast = false;
    // Threads for the fast path and for EncodePngs: 0 is one per hardware
    // thread; every value is capped at kMaxPngThreads. Negative values are
    // logged and taken as 0.
    int threads = 0;
    // Rows per band on the fast path; 0 picks just under 64 KiB of filtered
    // data per band (15 rows at 1080 pixels wide). Negative values are logged
    // and taken as 0.
    int bandRows = 0;
};

// Writes the texture as an 8-bit RGBA PNG, all four channels exactly as
// stored, top row first. std::nullopt (logged) for an empty or oversized
// texture or a libpng or zlib failure.
[[nodiscard]] std::optional<std::vector<uint8_t>> EncodePng(const Texture& texture, const PngEncodeOptions& options = {});

// Encodes several textures at once, result i holding what EncodePng would
// give for textures[i] (a null pointer is logged and gives std::nullopt).
// On the fast path the bands of all textures share one set of threads, which
// stay busy until the last band of any texture is done; otherwise each
// texture is encoded whole on a thread of its own.
[[nodiscard]] std::vector<std::optional<std::vector<uint8_t>>> EncodePngs(
    std::span<const Texture* const> textures, const PngEncodeOptions& options = {});

// Reads any standard PNG (gray, gray + alpha, palette, tRNS transparency,
// 1 to 16 bits, interlaced) into an RGBA32 texture with row 0 at the bottom.
// Colours are taken as stored: gamma and colour-profile chunks are ignored.
// nullptr on any failure, with exactly one log line naming the reason.
[[nodiscard]] std::unique_ptr<Texture> DecodePng(std::span<const uint8_t> bytes);

// DecodePng on a file's contents; a missing or unreadable file is logged and
// gives nullptr.
[[nodiscard]] std::unique_ptr<Texture> LoadPngFile(const std::string& path);

// The size a PNG declares, in pixels.
struct PngSize {
    int width = 0;
    int height = 0;
};

// The size in the header (the signature and the IHDR chunk, the first 33
// bytes), read without decoding anything, so that a caller can refuse a
// picture before paying for it. std::nullopt, with nothing logged, when the
// bytes do not begin a PNG of 1 to kMaxPngDimension pixels a side; decoding
// them says why.
[[nodiscard]] std::optional<PngSize> PeekPngSize(std::span<const uint8_t> bytes);
// PeekPngSize on the first bytes of a file; std::nullopt, with nothing
// logged, when the file cannot be read.
[[nodiscard]] std::optional<PngSize> PeekPngFileSize(const std::string& path);

// A smaller decode: one rectangle of the image, averaged down while the rows
// arrive, so that memory holds a row of the image and the small result, never
// the whole picture (an interlaced image, whose passes need it all, is the
// exception: it is decoded whole first).
struct PngScaledDecode {
    // The part kept, in image pixels with row 0 at the bottom as in a
    // texture. Clipped to the image; a region with no area keeps it all.
    int regionX = 0;
    int regionY = 0;
    int regionWidth = 0;
    int regionHeight = 0;
    // The kept part shrinks, keeping its aspect, to fit inside this many
    // pixels; it is never enlarged. 0 sets no bound that way.
    int maxWidth = 0;
    int maxHeight = 0;
};

// Each result pixel is the average of the block of region pixels that falls
// on it (the blocks split the region evenly, a pixel or so apart in size),
// weighted by alpha so that transparent pixels lend no colour. At full size
// the pixels are exactly DecodePng's. Failures as DecodePng.
[[nodiscard]] std::unique_ptr<Texture> DecodePngScaled(std::span<const uint8_t> bytes, const PngScaledDecode& scaled);
// DecodePngScaled on a file's contents, with LoadPngFile's file checks.
[[nodiscard]] std::unique_ptr<Texture> LoadPngFileScaled(const std::string& path, const PngScaledDecode& scaled);

// Encodes and writes the file through a temporary next to it, renamed into
// place, so a crash mid-write never leaves a half-written picture behind.
// false (logged) on failure; the previous file, if any, is then untouched.
[[nodiscard]] bool SavePngFile(const std::string& path, const Texture& texture);
