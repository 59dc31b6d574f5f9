#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class Texture;

// Widths and heights above this are refused from the header, before any
// pixel memory is allocated, like PNG's kMaxPngDimension.
constexpr int kMaxJpegDimension = 16384;

// What a JPEG's header says, read without decoding any pixels.
struct JpegInfo {
    // The picture as it is meant to be seen: width and height are swapped
    // when the camera's orientation tag turns it a quarter.
    int width = 0;
    int height = 0;
    // As stored, before the orientation is applied.
    int storedWidth = 0;
    int storedHeight = 0;
    int components = 0;
    bool progressive = false;
    // The EXIF orientation, 1 (as stored) to 8; 1 when there is none or it
    // makes no sense.
    int orientation = 1;
};

struct JpegDecodeOptions {
    // 0 decodes at full size. Otherwise libjpeg scales while decoding, by the
    // smallest of its factors 1/8 .. 8/8 whose result still has a longer side
    // of at least this many pixels (never enlarging), which is several times
    // faster than decoding a 12-megapixel photo whole and shrinking it.
    int minimumLongestSide = 0;
};

// Reads the header: signature, size, components and orientation. nullopt,
// with exactly one log line naming `source` and the reason, for data that is
// not a JPEG, ends inside its header, declares no pixels, more than
// kMaxJpegDimension a side, or far more than its bytes could hold (a "bomb").
[[nodiscard]] std::optional<JpegInfo> ReadJpegInfo(std::span<const uint8_t> bytes, std::string_view source = "data");

// Decodes baseline, progressive and arithmetic-coded JPEGs (grey, YCbCr,
// RGB, CMYK and YCCK) into an opaque RGBA32 texture with row 0 at the
// bottom, turned upright by the orientation tag. Refused, with exactly one
// log line naming `source`: everything ReadJpegInfo refuses, data that ends
// before the picture does, more than 500 progressive scans (a file made to
// keep the decoder busy), and any libjpeg error. Harmless damage that libjpeg
// recovers from (stray bytes before a marker) is accepted.
[[nodiscard]] std::unique_ptr<Texture> DecodeJpeg(std::span<const uint8_t> bytes, const JpegDecodeOptions& options = {},
    std::string_view source = "data");

// DecodeJpeg on a file's contents; a missing, unreadable or oversized file
// is logged (one line naming it) and gives nullptr.
[[nodiscard]] std::unique_ptr<Texture> LoadJpegFile(const std::string& path, const JpegDecodeOptions& options = {});

enum class JpegScans { Baseline, Progressive };

struct JpegEncodeOptions {
    // 1 (smallest) to 100 (best); values outside are clamped.
    int quality = 90;
    JpegScans scans = JpegScans::Baseline;
};

// A JPEG of the texture's colours (alpha is dropped), YCbCr 4:2:0, top row
// first. For tools and tests: the game itself keeps its pictures as PNG.
// nullopt (logged) for an empty or oversized texture.
[[nodiscard]] std::optional<std::vector<uint8_t>> EncodeJpeg(const Texture& texture, const JpegEncodeOptions& options = {});
