#include "platform/codec/Png.h"

#include "platform/codec/PngFastEncode.h"
#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <string_view>

// libpng reports errors by longjmp. Every function below that calls setjmp is
// plain C in spirit: it holds no object with a destructor, because the jump
// back into it would skip that destructor. The C++ side (textures, vectors,
// logging) lives in the callers, which never call setjmp themselves.

static_assert(PngFilter::None == PNG_FILTER_NONE && PngFilter::Sub == PNG_FILTER_SUB && PngFilter::Up == PNG_FILTER_UP
        && PngFilter::Average == PNG_FILTER_AVG && PngFilter::Paeth == PNG_FILTER_PAETH
        && PngFilter::All == PNG_ALL_FILTERS,
    "PngFilter mirrors libpng's filter bits");
static_assert(sizeof(Color32) == 4, "texture pixels are read and written as packed RGBA8");

namespace {

// Ancillary chunks are never needed to show a picture; these caps stop a
// hostile file from making libpng allocate much for them anyway.
constexpr png_alloc_size_t kMaxChunkBytes = 1024 * 1024;
constexpr png_uint_32 kMaxCachedChunks = 64;

// Deflate turns one input byte into at most 1032 output bytes, which bounds
// how large an image a file of a given size can really hold.
constexpr uint64_t kMaxDeflateRatio = 1032;

// An uncompressed (zlib level 0) PNG of the largest allowed size is a little
// over 1 GiB; no real picture file is bigger.
constexpr uint64_t kMaxPngFileBytes = uint64_t { kMaxPngDimension } * (uint64_t { kMaxPngDimension } * 4 + 1) * 101 / 100;

constexpr size_t kSignatureSize = 8;
constexpr size_t kHeaderEnd = kSignatureSize + 8 + 13 + 4; // signature, IHDR length and type, IHDR data, CRC

struct PngErrorText {
    char text[192];
};

void OnPngError(png_structp png, png_const_charp message)
{
    auto* error = static_cast<PngErrorText*>(png_get_error_ptr(png));
    std::snprintf(error->text, sizeof error->text, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

// Warnings (odd but harmless chunks, sRGB profile notes) are common in
// pictures from elsewhere and say nothing the player can act on.
void OnPngWarning(png_structp, png_const_charp) { }

std::string Describe(png_uint_32 width, png_uint_32 height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// ---- Reading ----

struct MemorySource {
    const uint8_t* data;
    size_t size;
    size_t offset;
    bool truncated;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (length > source->size - source->offset) {
        source->truncated = true;
        png_error(png, "truncated data: the file ends before the image does");
    }
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

struct DecodedLayout {
    png_uint_32 width;
    png_uint_32 height;
    size_t rowBytes;
    int channels;
    int bitDepth;
};

// Reads up to the first image data and sets the conversions to RGBA8.
// False after a libpng error.
bool ReadHeaderAndConvert(png_structp png, png_infop info, DecodedLayout* layout)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    int colorType = png_get_color_type(png, info);
    int bitDepth = png_get_bit_depth(png, info);
    bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (hasTransparency)
        png_set_tRNS_to_alpha(png);
    // Scaling rounds 16-bit samples to the nearest 8-bit value; stripping would truncate.
    if (bitDepth == 16)
        png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTransparency)
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    layout->width = png_get_image_width(png, info);
    layout->height = png_get_image_height(png, info);
    layout->rowBytes = png_get_rowbytes(png, info);
    layout->channels = png_get_channels(png, info);
    layout->bitDepth = png_get_bit_depth(png, info);
    return true;
}

// Reads every pass of the image into the rows, then the chunks after it up to
// IEND, so a file cut short anywhere is caught. False after a libpng error.
bool ReadRows(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

class ReadStruct {
public:
    ReadStruct(PngErrorText* error)
        : m_png(png_create_read_struct(PNG_LIBPNG_VER_STRING, error, OnPngError, OnPngWarning))
        , m_info(m_png ? png_create_info_struct(m_png) : nullptr)
    {
    }
    ~ReadStruct() { png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr); }
    ReadStruct(const ReadStruct&) = delete;
    ReadStruct& operator=(const ReadStruct&) = delete;

    png_structp Png() const { return m_png; }
    png_infop Info() const { return m_info; }

private:
    png_structp m_png;
    png_infop m_info;
};

uint32_t ReadBigEndian32(const uint8_t* p)
{
    return (uint32_t { p[0] } << 24) | (uint32_t { p[1] } << 16) | (uint32_t { p[2] } << 8) | uint32_t { p[3] };
}

int ChannelsOf(int colorType)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 0;
    }
}

// Checks the signature and the header by hand before libpng sees the data, so
// the reason for a refusal is precise and no pixel memory is ever allocated
// for a size we would refuse. Returns the reason to refuse, or empty.
std::string CheckHeader(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        return "no data";
    size_t signatureBytes = bytes.size() < kSignatureSize ? bytes.size() : kSignatureSize;
    if (png_sig_cmp(bytes.data(), 0, signatureBytes) != 0)
        return "not a PNG (bad signature)";
    if (bytes.size() < kHeaderEnd)
        return "truncated data: " + std::to_string(bytes.size()) + " bytes end inside the header";
    const uint8_t* ihdr = bytes.data() + kSignatureSize;
    if (ReadBigEndian32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0)
        return "not a PNG (the first chunk is not a valid IHDR)";
    png_uint_32 width = ReadBigEndian32(ihdr + 8);
    png_uint_32 height = ReadBigEndian32(ihdr + 12);
    if (width == 0 || height == 0 || width > kMaxPngDimension || height > kMaxPngDimension)
        return "the header declares " + Describe(width, height) + " pixels, outside 1 to "
            + std::to_string(kMaxPngDimension) + " a side";
    int bitDepth = ihdr[16];
    int channels = ChannelsOf(ihdr[17]);
    uint64_t leastImageBytes = uint64_t { width } * height * static_cast<uint64_t>(channels * bitDepth) / 8;
    if (leastImageBytes > kMaxDeflateRatio * bytes.size())
        return "truncated data: " + std::to_string(bytes.size()) + " bytes cannot hold the " + Describe(width, height)
            + " image the header declares";
    return {};
}

std::unique_ptr<Texture> Refuse(std::string_view source, std::string_view reason)
{
    Debug::Log("PNG: cannot decode " + std::string(source) + ": " + std::string(reason));
    return nullptr;
}

// ---- Reading smaller ----

// The region of a scaled decode, clipped to the image, with rows counted from
// the top as the file stores them, and the size it shrinks to.
struct ReductionPlan {
    int left;
    int top;
    int width;
    int height;
    int outWidth;
    int outHeight;
};

ReductionPlan PlanReduction(int imageWidth, int imageHeight, const PngScaledDecode& scaled)
{
    auto clip = [](int64_t v, int limit) { return static_cast<int>(std::clamp<int64_t>(v, 0, limit)); };
    int x0 = clip(scaled.regionX, imageWidth);
    int x1 = clip(int64_t { scaled.regionX } + scaled.regionWidth, imageWidth);
    int y0 = clip(scaled.regionY, imageHeight);
    int y1 = clip(int64_t { scaled.regionY } + scaled.regionHeight, imageHeight);
    if (x1 <= x0 || y1 <= y0) {
        x0 = 0;
        y0 = 0;
        x1 = imageWidth;
        y1 = imageHeight;
    }
    ReductionPlan plan { x0, imageHeight - y1, x1 - x0, y1 - y0, 0, 0 };
    double scale = 1;
    if (scaled.maxWidth > 0)
        scale = std::min(scale, static_cast<double>(scaled.maxWidth) / plan.width);
    if (scaled.maxHeight > 0)
        scale = std::min(scale, static_cast<double>(scaled.maxHeight) / plan.height);
    auto shrink = [scale](int side, int bound) {
        int out = static_cast<int>(std::lround(side * scale));
        if (bound > 0)
            out = std::min(out, bound);
        return std::clamp(out, 1, side);
    };
    plan.outWidth = shrink(plan.width, scaled.maxWidth);
    plan.outHeight = shrink(plan.height, scaled.maxHeight);
    return plan;
}

// Sums of the region pixels that fall on one result row, a row at a time.
// Plain data: it is filled inside the setjmp function below.
struct Reduction {
    ReductionPlan plan;
    // outWidth + 1 region columns: result column c sums the region's columns
    // from columnStart[c] up to columnStart[c + 1].
    const int* columnStart;
    // Seven sums per result column: red, green and blue weighted by alpha,
    // alpha, and the plain red, green and blue of the pixels with no alpha
    // (all a block with no alpha at all has to show).
    uint64_t* sums;
    // The result's pixels, row 0 at the bottom.
    Color32* out;
    // The result row being summed, or -1, and how many image rows it has.
    int pendingRow;
    int pendingRows;
};

constexpr int kSumsPerColumn = 7;

uint8_t RoundedShare(uint64_t sum, uint64_t count) { return static_cast<uint8_t>((sum + count / 2) / count); }

void FlushReducedRow(Reduction* r)
{
    if (r->pendingRow < 0)
        return;
    Color32* row = r->out + static_cast<size_t>(r->plan.outHeight - 1 - r->pendingRow) * static_cast<size_t>(r->plan.outWidth);
    for (int c = 0; c < r->plan.outWidth; ++c) {
        uint64_t* s = r->sums + static_cast<size_t>(c) * kSumsPerColumn;
        uint64_t count = static_cast<uint64_t>(r->columnStart[c + 1] - r->columnStart[c]) * static_cast<uint64_t>(r->pendingRows);
        Color32& o = row[c];
        if (s[3] > 0) {
            o.r = RoundedShare(s[0], s[3]);
            o.g = RoundedShare(s[1], s[3]);
            o.b = RoundedShare(s[2], s[3]);
        } else {
            o.r = RoundedShare(s[4], count);
            o.g = RoundedShare(s[5], count);
            o.b = RoundedShare(s[6], count);
        }
        o.a = RoundedShare(s[3], count);
        std::fill(s, s + kSumsPerColumn, uint64_t { 0 });
    }
    r->pendingRow = -1;
    r->pendingRows = 0;
}

// Adds one row of the image (RGBA8, counted from the top) to the sums.
void AddImageRow(Reduction* r, const uint8_t* pixels, int imageRow)
{
    int regionRow = imageRow - r->plan.top;
    if (regionRow < 0 || regionRow >= r->plan.height)
        return;
    int outRow = static_cast<int>(int64_t { regionRow } * r->plan.outHeight / r->plan.height);
    if (outRow != r->pendingRow) {
        FlushReducedRow(r);
        r->pendingRow = outRow;
    }
    ++r->pendingRows;
    const uint8_t* p = pixels + static_cast<size_t>(r->plan.left) * 4;
    for (int c = 0; c < r->plan.outWidth; ++c) {
        // One row of a block: at most kMaxPngDimension pixels of at most
        // 255 * 255 each, which 32 bits hold.
        uint32_t red = 0, green = 0, blue = 0, alpha = 0, clearRed = 0, clearGreen = 0, clearBlue = 0;
        for (int x = r->columnStart[c]; x < r->columnStart[c + 1]; ++x, p += 4) {
            uint32_t a = p[3];
            red += p[0] * a;
            green += p[1] * a;
            blue += p[2] * a;
            alpha += a;
            if (a == 0) {
                clearRed += p[0];
                clearGreen += p[1];
                clearBlue += p[2];
            }
        }
        uint64_t* s = r->sums + static_cast<size_t>(c) * kSumsPerColumn;
        s[0] += red;
        s[1] += green;
        s[2] += blue;
        s[3] += alpha;
        s[4] += clearRed;
        s[5] += clearGreen;
        s[6] += clearBlue;
    }
}

// Reads the rows of a non-interlaced image one by one into the sums, then
// the chunks after them up to IEND. False after a libpng error.
bool ReadRowsReduced(png_structp png, png_bytep row, png_uint_32 height, Reduction* reduction)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, row, nullptr);
        AddImageRow(reduction, row, static_cast<int>(y));
    }
    FlushReducedRow(reduction);
    png_read_end(png, nullptr);
    return true;
}

// One decode: libpng set up with our limits over the bytes, read up to the
// first image data, with the conversions to RGBA8 in place.
class Decoder {
public:
    Decoder(std::span<const uint8_t> bytes, std::string_view source)
        : m_source(source)
        , m_read(&m_error)
        , m_memory { bytes.data(), bytes.size(), 0, false }
        , m_problem(CheckHeader(bytes))
    {
        if (!m_problem.empty())
            return;
        if (!m_read.Png() || !m_read.Info()) {
            m_problem = "libpng could not set up a reader";
            return;
        }
        png_structp png = m_read.Png();
        png_set_read_fn(png, &m_memory, ReadFromMemory);
        png_set_user_limits(png, kMaxPngDimension, kMaxPngDimension);
        png_set_chunk_cache_max(png, kMaxCachedChunks);
        png_set_chunk_malloc_max(png, kMaxChunkBytes);
        // Ancillary chunks other than tRNS are skipped unparsed: only the
        // pixels matter here, and whatever a hostile file hides in them never
        // reaches libpng's chunk parsers.
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
        if (!ReadHeaderAndConvert(png, m_read.Info(), &m_layout)) {
            m_problem = LibpngProblem();
            return;
        }
        if (m_layout.channels != 4 || m_layout.bitDepth != 8 || m_layout.rowBytes != size_t { m_layout.width } * 4)
            m_problem = "libpng did not convert the image to 8-bit RGBA";
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    std::unique_ptr<Texture> ReadWhole()
    {
        if (!m_problem.empty())
            return Refuse(m_source, m_problem);
        int width = static_cast<int>(m_layout.width);
        int height = static_cast<int>(m_layout.height);
        std::unique_ptr<Texture> texture;
        std::vector<png_bytep> rows;
        try {
            texture = std::make_unique<Texture>(width, height, TextureFormat::RGBA32);
            rows.resize(static_cast<size_t>(height));
        } catch (const std::bad_alloc&) {
            return Refuse(m_source, "out of memory for " + Describe(m_layout.width, m_layout.height) + " pixels");
        }
        // PNG rows run top-down, texture rows bottom-up.
        Color32* pixels = texture->Pixels().data();
        for (int y = 0; y < height; ++y) {
            size_t textureRow = static_cast<size_t>(height - 1 - y);
            rows[static_cast<size_t>(y)] = reinterpret_cast<png_bytep>(pixels + textureRow * static_cast<size_t>(width));
        }
        if (!ReadRows(m_read.Png(), rows.data()))
            return Refuse(m_source, LibpngProblem());
        return texture;
    }

    std::unique_ptr<Texture> ReadReduced(const PngScaledDecode& scaled)
    {
        if (!m_problem.empty())
            return Refuse(m_source, m_problem);
        int width = static_cast<int>(m_layout.width);
        int height = static_cast<int>(m_layout.height);
        ReductionPlan plan = PlanReduction(width, height, scaled);
        std::unique_ptr<Texture> result;
        std::vector<int> columnStart;
        std::vector<uint64_t> sums;
        std::vector<uint8_t> row;
        try {
            result = std::make_unique<Texture>(plan.outWidth, plan.outHeight, TextureFormat::RGBA32);
            columnStart.resize(static_cast<size_t>(plan.outWidth) + 1);
            sums.assign(static_cast<size_t>(plan.outWidth) * kSumsPerColumn, 0);
        } catch (const std::bad_alloc&) {
            return Refuse(m_source, "out of memory for " + Describe(m_layout.width, m_layout.height) + " pixels");
        }
        // Region column x goes to result column x * outWidth / width, rounded
        // down, so each result column starts at the first x that reaches it.
        for (int c = 0; c <= plan.outWidth; ++c)
            columnStart[static_cast<size_t>(c)] = static_cast<int>((int64_t { c } * plan.width + plan.outWidth - 1) / plan.outWidth);
        Reduction reduction { plan, columnStart.data(), sums.data(), result->Pixels().data(), -1, 0 };

        if (png_get_interlace_type(m_read.Png(), m_read.Info()) != PNG_INTERLACE_NONE) {
            // Every pass fills in rows of the whole image, so it is read whole.
            std::unique_ptr<Texture> whole = ReadWhole();
            if (!whole)
                return nullptr;
            const Color32* pixels = whole->Pixels().data();
            for (int y = 0; y < height; ++y) {
                const Color32* textureRow = pixels + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width);
                AddImageRow(&reduction, reinterpret_cast<const uint8_t*>(textureRow), y);
            }
            FlushReducedRow(&reduction);
            return result;
        }
        try {
            row.resize(m_layout.rowBytes);
        } catch (const std::bad_alloc&) {
            return Refuse(m_source, "out of memory for a row of " + std::to_string(m_layout.width) + " pixels");
        }
        if (!ReadRowsReduced(m_read.Png(), row.data(), m_layout.height, &reduction))
            return Refuse(m_source, LibpngProblem());
        return result;
    }

private:
    std::string LibpngProblem() const
    {
        return m_memory.truncated ? std::string(m_error.text) : "libpng error: " + std::string(m_error.text);
    }

    std::string_view m_source;
    PngErrorText m_error {};
    ReadStruct m_read;
    MemorySource m_memory;
    std::string m_problem;
    DecodedLayout m_layout {};
};

std::unique_ptr<Texture> DecodeFrom(std::span<const uint8_t> bytes, std::string_view source)
{
    return Decoder(bytes, source).ReadWhole();
}

std::unique_ptr<Texture> DecodeScaledFrom(std::span<const uint8_t> bytes, std::string_view source, const PngScaledDecode& scaled)
{
    return Decoder(bytes, source).ReadReduced(scaled);
}

// The whole of a file, with the checks every file read makes; std::nullopt
// (logged) when it cannot be had.
std::optional<std::vector<uint8_t>> ReadPngFileBytes(const std::string& path)
{
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) {
        Debug::Log("PNG: cannot open " + path + ", no such file");
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(status)) {
        Debug::Log("PNG: cannot open " + path + ", it is not a regular file");
        return std::nullopt;
    }
    uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        Debug::Log("PNG: cannot tell the size of " + path + ": " + error.message());
        return std::nullopt;
    }
    if (size > kMaxPngFileBytes) {
        Debug::Log("PNG: " + path + " is " + std::to_string(size) + " bytes, larger than any picture we can show");
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        Debug::Log("PNG: out of memory reading " + path + " (" + std::to_string(size) + " bytes)");
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        Debug::Log("PNG: cannot read " + path);
        return std::nullopt;
    }
    return bytes;
}

// ---- Writing ----

struct MemorySink {
    std::vector<uint8_t>* bytes;
};

void WriteToMemory(png_structp png, png_bytep data, size_t length)
{
    auto* sink = static_cast<MemorySink*>(png_get_io_ptr(png));
    bool outOfMemory = false;
    try {
        sink->bytes->insert(sink->bytes->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }
    // Jump only once the try block is left, never from inside a handler.
    if (outOfMemory)
        png_error(png, "out of memory for the encoded bytes");
}

void FlushNothing(png_structp) { }

struct EncodeJob {
    png_uint_32 width;
    png_uint_32 height;
    png_bytepp rows;
    int compressionLevel;
    int filter;
};

// False after a libpng error.
bool WriteImage(png_structp png, png_infop info, const EncodeJob* job)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, job->width, job->height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, job->compressionLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, job->filter);
    png_write_info(png, info);
    png_write_image(png, job->rows);
    png_write_end(png, nullptr);
    return true;
}

class WriteStruct {
public:
    WriteStruct(PngErrorText* error)
        : m_png(png_create_write_struct(PNG_LIBPNG_VER_STRING, error, OnPngError, OnPngWarning))
        , m_info(m_png ? png_create_info_struct(m_png) : nullptr)
    {
    }
    ~WriteStruct() { png_destroy_write_struct(&m_png, m_info ? &m_info : nullptr); }
    WriteStruct(const WriteStruct&) = delete;
    WriteStruct& operator=(const WriteStruct&) = delete;

    png_structp Png() const { return m_png; }
    png_infop Info() const { return m_info; }

private:
    png_structp m_png;
    png_infop m_info;
};

bool IsValidFilterSet(int filter) { return filter != 0 && (filter & ~PngFilter::All) == 0; }

// Logs and returns false for a texture no PNG can hold.
bool IsEncodable(const Texture& texture)
{
    int width = texture.Width();
    int height = texture.Height();
    if (width > 0 && height > 0 && width <= kMaxPngDimension && height <= kMaxPngDimension)
        return true;
    Debug::Log("PNG: cannot encode a " + std::to_string(width) + " x " + std::to_string(height)
        + " texture; each side must be 1 to " + std::to_string(kMaxPngDimension));
    return false;
}

int NonNegativeOption(int value, const char* name)
{
    if (value >= 0)
        return value;
    Debug::Log("PNG: " + std::string(name) + " " + std::to_string(value) + " is negative; using 0 (automatic)");
    return 0;
}

}

std::optional<std::vector<uint8_t>> EncodePng(const Texture& texture, const PngEncodeOptions& options)
{
    if (options.fast) {
        const Texture* const single[] = { &texture };
        std::vector<std::optional<std::vector<uint8_t>>> results = EncodePngs(single, options);
        if (results.empty())
            return std::nullopt;
        return std::move(results.front());
    }
    if (!IsEncodable(texture))
        return std::nullopt;
    int width = texture.Width();
    int height = texture.Height();
    PngEncodeOptions defaults;
    EncodeJob job { static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), nullptr,
        options.compressionLevel, options.filter };
    if (job.compressionLevel < 0 || job.compressionLevel > 9) {
        Debug::Log("PNG: compression level " + std::to_string(job.compressionLevel) + " is outside 0 to 9; using "
            + std::to_string(defaults.compressionLevel));
        job.compressionLevel = defaults.compressionLevel;
    }
    if (!IsValidFilterSet(job.filter)) {
        Debug::Log("PNG: filter set " + std::to_string(job.filter) + " is not a set of PngFilter bits; using the default");
        job.filter = defaults.filter;
    }

    std::vector<uint8_t> bytes;
    std::vector<png_bytep> rows;
    try {
        rows.resize(static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        Debug::Log("PNG: out of memory while encoding");
        return std::nullopt;
    }
    // libpng copies each row before filtering it, so the texture is only read
    // even though the row pointers are not const.
    const Color32* pixels = texture.Pixels().data();
    for (int y = 0; y < height; ++y) {
        size_t textureRow = static_cast<size_t>(height - 1 - y);
        rows[static_cast<size_t>(y)]
            = const_cast<png_bytep>(reinterpret_cast<const png_byte*>(pixels + textureRow * static_cast<size_t>(width)));
    }
    job.rows = rows.data();

    PngErrorText error {};
    WriteStruct write(&error);
    if (!write.Png() || !write.Info()) {
        Debug::Log("PNG: cannot encode, libpng could not set up a writer");
        return std::nullopt;
    }
    MemorySink sink { &bytes };
    png_set_write_fn(write.Png(), &sink, WriteToMemory, FlushNothing);
    if (!WriteImage(write.Png(), write.Info(), &job)) {
        Debug::Log("PNG: cannot encode, libpng error: " + std::string(error.text));
        return std::nullopt;
    }
    return bytes;
}

std::vector<std::optional<std::vector<uint8_t>>> EncodePngs(
    std::span<const Texture* const> textures, const PngEncodeOptions& options)
{
    std::vector<std::optional<std::vector<uint8_t>>> results;
    std::vector<const Texture*> encodable;
    std::vector<size_t> slots;
    std::vector<std::optional<std::vector<uint8_t>>> encoded;
    try {
        results.resize(textures.size());
        for (size_t i = 0; i < textures.size(); ++i) {
            if (!textures[i]) {
                Debug::Log("PNG: cannot encode picture " + std::to_string(i + 1) + " of "
                    + std::to_string(textures.size()) + ", no texture was given");
                continue;
            }
            if (!IsEncodable(*textures[i]))
                continue;
            encodable.push_back(textures[i]);
            slots.push_back(i);
        }
        encoded.resize(encodable.size());
    } catch (const std::bad_alloc&) {
        Debug::Log("PNG: cannot encode " + std::to_string(textures.size()) + " pictures, out of memory");
        return results;
    }
    if (encodable.empty())
        return results;

    int threads = PngThreadCount(NonNegativeOption(options.threads, "thread count"));
    if (options.fast) {
        EncodePngsFast(encodable, threads, NonNegativeOption(options.bandRows, "band height"), encoded);
    } else {
        std::atomic<size_t> next { 0 };
        auto work = [&]() {
            for (size_t i = next.fetch_add(1); i < encodable.size(); i = next.fetch_add(1)) {
                try {
                    encoded[i] = EncodePng(*encodable[i], options);
                } catch (const std::exception& error) {
                    Debug::Log("PNG: cannot encode picture " + std::to_string(slots[i] + 1) + ": " + error.what());
                }
            }
        };
        RunOnPngThreads(static_cast<int>(std::min(static_cast<size_t>(threads), encodable.size())), work);
    }
    for (size_t i = 0; i < encodable.size(); ++i)
        results[slots[i]] = std::move(encoded[i]);
    return results;
}

std::unique_ptr<Texture> DecodePng(std::span<const uint8_t> bytes)
{
    return DecodeFrom(bytes, "data");
}

std::unique_ptr<Texture> LoadPngFile(const std::string& path)
{
    std::optional<std::vector<uint8_t>> bytes = ReadPngFileBytes(path);
    return bytes ? DecodeFrom(*bytes, path) : nullptr;
}

std::optional<PngSize> PeekPngSize(std::span<const uint8_t> bytes)
{
    if (bytes.size() < kHeaderEnd || png_sig_cmp(bytes.data(), 0, kSignatureSize) != 0)
        return std::nullopt;
    const uint8_t* ihdr = bytes.data() + kSignatureSize;
    if (ReadBigEndian32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0)
        return std::nullopt;
    png_uint_32 width = ReadBigEndian32(ihdr + 8);
    png_uint_32 height = ReadBigEndian32(ihdr + 12);
    if (width == 0 || height == 0 || width > kMaxPngDimension || height > kMaxPngDimension)
        return std::nullopt;
    return PngSize { static_cast<int>(width), static_cast<int>(height) };
}

std::optional<PngSize> PeekPngFileSize(const std::string& path)
{
    uint8_t header[kHeaderEnd];
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(header), static_cast<std::streamsize>(sizeof header)))
        return std::nullopt;
    return PeekPngSize(header);
}

std::unique_ptr<Texture> DecodePngScaled(std::span<const uint8_t> bytes, const PngScaledDecode& scaled)
{
    return DecodeScaledFrom(bytes, "data", scaled);
}

std::unique_ptr<Texture> LoadPngFileScaled(const std::string& path, const PngScaledDecode& scaled)
{
    std::optional<std::vector<uint8_t>> bytes = ReadPngFileBytes(path);
    return bytes ? DecodeScaledFrom(*bytes, path, scaled) : nullptr;
}

bool SavePngFile(const std::string& path, const Texture& texture)
{
    std::optional<std::vector<uint8_t>> bytes = EncodePng(texture);
    if (!bytes)
        return false;

    std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        Debug::Log("PNG: cannot open " + temporary + " for writing");
        return false;
    }
    bool written = std::fwrite(bytes->data(), 1, bytes->size(), file) == bytes->size();
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    std::error_code ignored;
    if (!written) {
        Debug::Log("PNG: cannot write " + temporary + " (disk full?)");
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    std::error_code renameError;
    std::filesystem::rename(temporary, path, renameError);
    if (renameError) {
        Debug::Log("PNG: cannot move " + temporary + " to " + path + ": " + renameError.message());
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    return true;
}
