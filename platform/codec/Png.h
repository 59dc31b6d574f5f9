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

struct PngEncodeOptions {
    // zlib level, 0 (store) to 9 (smallest); out-of-range values fall back to 6.
    int compressionLevel = 6;
    // A non-empty set of PngFilter bits; anything else falls back to the default.
    int filter = PngFilter::Sub | PngFilter::Up | PngFilter::Paeth;
};

// Writes the texture as an 8-bit RGBA PNG, all four channels exactly as
// stored, top row first. std::nullopt (logged) for an empty or oversized
// texture or a libpng failure.
[[nodiscard]] std::optional<std::vector<uint8_t>> EncodePng(const Texture& texture, const PngEncodeOptions& options = {});

// Reads any standard PNG (gray, gray + alpha, palette, tRNS transparency,
// 1 to 16 bits, interlaced) into an RGBA32 texture with row 0 at the bottom.
// Colours are taken as stored: gamma and colour-profile chunks are ignored.
// nullptr on any failure, with exactly one log line naming the reason.
[[nodiscard]] std::unique_ptr<Texture> DecodePng(std::span<const uint8_t> bytes);

// DecodePng on a file's contents; a missing or unreadable file is logged and
// gives nullptr.
[[nodiscard]] std::unique_ptr<Texture> LoadPngFile(const std::string& path);

// Encodes and writes the file through a temporary next to it, renamed into
// place, so a crash mid-write never leaves a half-written picture behind.
// false (logged) on failure; the previous file, if any, is then untouched.
[[nodiscard]] bool SavePngFile(const std::string& path, const Texture& texture);
