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

std::unique_ptr<Texture> DecodeFrom(std::span<const uint8_t> bytes, std::string_view source)
{
    std::string headerProblem = CheckHeader(bytes);
    if (!headerProblem.empty())
        return Refuse(source, headerProblem);

    PngErrorText error {};
    ReadStruct read(&error);
    if (!read.Png() || !read.Info())
        return Refuse(source, "libpng could not set up a reader");
    MemorySource memory { bytes.data(), bytes.size(), 0, false };
    png_set_read_fn(read.Png(), &memory, ReadFromMemory);
    png_set_user_limits(read.Png(), kMaxPngDimension, kMaxPngDimension);
    png_set_chunk_cache_max(read.Png(), kMaxCachedChunks);
    png_set_chunk_malloc_max(read.Png(), kMaxChunkBytes);
    // Ancillary chunks other than tRNS are skipped unparsed: only the pixels
    // matter here, and whatever a hostile file hides in them never reaches
    // libpng's chunk parsers.
    png_set_keep_unknown_chunks(read.Png(), PNG_HANDLE_CHUNK_NEVER, nullptr, -1);

    auto failure = [&]() {
        return Refuse(source, memory.truncated ? std::string(error.text) : "libpng error: " + std::string(error.text));
    };

    DecodedLayout layout {};
    if (!ReadHeaderAndConvert(read.Png(), read.Info(), &layout))
        return failure();
    if (layout.channels != 4 || layout.bitDepth != 8 || layout.rowBytes != size_t { layout.width } * 4)
        return Refuse(source, "libpng did not convert the image to 8-bit RGBA");

    int width = static_cast<int>(layout.width);
    int height = static_cast<int>(layout.height);
    std::unique_ptr<Texture> texture;
    std::vector<png_bytep> rows;
    try {
        texture = std::make_unique<Texture>(width, height, TextureFormat::RGBA32);
        rows.resize(static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        return Refuse(source, "out of memory for " + Describe(layout.width, layout.height) + " pixels");
    }
    // PNG rows run top-down, texture rows bottom-up.
    Color32* pixels = texture->Pixels().data();
    for (int y = 0; y < height; ++y) {
        size_t textureRow = static_cast<size_t>(height - 1 - y);
        rows[static_cast<size_t>(y)] = reinterpret_cast<png_bytep>(pixels + textureRow * static_cast<size_t>(width));
    }
    if (!ReadRows(read.Png(), rows.data()))
        return failure();
    return texture;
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
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) {
        Debug::Log("PNG: cannot open " + path + ", no such file");
        return nullptr;
    }
    if (!std::filesystem::is_regular_file(status)) {
        Debug::Log("PNG: cannot open " + path + ", it is not a regular file");
        return nullptr;
    }
    uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        Debug::Log("PNG: cannot tell the size of " + path + ": " + error.message());
        return nullptr;
    }
    if (size > kMaxPngFileBytes) {
        Debug::Log("PNG: " + path + " is " + std::to_string(size) + " bytes, larger than any picture we can show");
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        Debug::Log("PNG: out of memory reading " + path + " (" + std::to_string(size) + " bytes)");
        return nullptr;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        Debug::Log("PNG: cannot read " + path);
        return nullptr;
    }
    return DecodeFrom(bytes, path);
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
