#include "platform/codec/Jpeg.h"

#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

// libjpeg reports errors through a callback that must not return; ours jumps
// back with longjmp. As in the PNG codec, every function below that calls
// setjmp is plain C in spirit and holds no object with a destructor, because
// the jump would skip it; the C++ side (textures, vectors, logging) lives in
// callers that never call setjmp themselves.

static_assert(sizeof(Color32) == 4, "texture pixels are read and written as packed RGBA8");

namespace {

// A file made of thousands of tiny scans keeps the decoder busy for minutes;
// real progressive files have about ten.
constexpr int kMaxProgressiveScans = 500;

// Recoverable damage (stray bytes, a bad Huffman code) is common in photos
// from elsewhere; this many warnings means the data is mostly noise.
constexpr int kMaxWarnings = 100;

// Huffman coding spends at least one bit on every 8 x 8 block of every
// component, so a file holds at most 8 blocks per byte; a header declaring
// far more (here eight times that) belongs to a file made to make the decoder
// allocate a huge picture from a few bytes.
constexpr uint64_t kMaxBlocksPerByte = 64;

// libjpeg's own working memory (a progressive picture keeps all its
// coefficients) is capped, whatever the header says.
constexpr long kMaxDecoderMemory = 1L << 30;

// The largest file read whole: a 16384 x 16384 photo at the highest quality
// is well under this.
constexpr uintmax_t kMaxJpegFileBytes = uintmax_t { 1 } << 30;

struct ErrorManager {
    jpeg_error_mgr pub; // first, so libjpeg's pointer to it is a pointer to this
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX + 64];
    int warnings;
};

[[noreturn]] void JumpBack(j_common_ptr info)
{
    auto* error = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(error->jump, 1);
}

[[noreturn]] void OnJpegError(j_common_ptr info)
{
    auto* error = reinterpret_cast<ErrorManager*>(info->err);
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    std::snprintf(error->text, sizeof error->text, "libjpeg error: %s", message);
    JumpBack(info);
}

// Level -1 is a warning, higher levels are trace messages.
void OnJpegMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    auto* error = reinterpret_cast<ErrorManager*>(info->err);
    if (info->err->msg_code == JWRN_JPEG_EOF) {
        // libjpeg would pad the rest of the picture with grey and carry on.
        std::snprintf(error->text, sizeof error->text, "truncated data: the file ends before the picture does");
        JumpBack(info);
    }
    if (++error->warnings > kMaxWarnings) {
        std::snprintf(error->text, sizeof error->text, "corrupt data: more than %d damaged places", kMaxWarnings);
        JumpBack(info);
    }
}

struct ScanGuard {
    jpeg_progress_mgr pub; // first, as above
};

void OnJpegProgress(j_common_ptr info)
{
    if (!info->is_decompressor)
        return;
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxProgressiveScans) {
        auto* error = reinterpret_cast<ErrorManager*>(info->err);
        std::snprintf(error->text, sizeof error->text, "more than %d progressive scans", kMaxProgressiveScans);
        JumpBack(info);
    }
}

// Everything a decode needs, in one plain struct the setjmp functions share.
struct DecodeState {
    jpeg_decompress_struct info;
    ErrorManager error;
    ScanGuard scans;
    bool created;
};

void PrepareErrors(ErrorManager* error)
{
    jpeg_std_error(&error->pub);
    error->pub.error_exit = OnJpegError;
    error->pub.emit_message = OnJpegMessage;
    error->text[0] = '\0';
    error->warnings = 0;
}

// Creates the decompressor and reads every marker up to the first scan,
// keeping APP1 (EXIF) for the orientation. False after a libjpeg error.
bool ReadHeader(DecodeState* state, const uint8_t* data, size_t size)
{
    PrepareErrors(&state->error);
    state->info.err = &state->error.pub;
    if (setjmp(state->error.jump))
        return false;
    jpeg_create_decompress(&state->info);
    state->created = true;
    state->info.mem->max_memory_to_use = kMaxDecoderMemory;
    state->scans.pub.progress_monitor = OnJpegProgress;
    state->info.progress = &state->scans.pub;
    jpeg_mem_src(&state->info, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&state->info, JPEG_APP0 + 1, 0xffff);
    if (jpeg_read_header(&state->info, TRUE) != JPEG_HEADER_OK) {
        std::snprintf(state->error.text, sizeof state->error.text, "the file holds tables but no picture");
        return false;
    }
    return true;
}

// Sets the output colour space and scale and works out the output size.
bool PlanOutput(DecodeState* state, unsigned scaleNum)
{
    if (setjmp(state->error.jump))
        return false;
    J_COLOR_SPACE stored = state->info.jpeg_color_space;
    state->info.out_color_space = stored == JCS_CMYK || stored == JCS_YCCK ? JCS_CMYK : JCS_EXT_RGBA;
    state->info.scale_num = scaleNum;
    state->info.scale_denom = 8;
    jpeg_calc_output_dimensions(&state->info);
    return true;
}

// Decodes every row into `rows` (output_height pointers to rows of
// output_width four-byte pixels). False after a libjpeg error.
bool DecodeRows(DecodeState* state, JSAMPROW* rows)
{
    if (setjmp(state->error.jump))
        return false;
    jpeg_start_decompress(&state->info);
    if (state->info.output_components != 4) {
        std::snprintf(state->error.text, sizeof state->error.text, "libjpeg gave %d channels instead of 4",
            state->info.output_components);
        return false;
    }
    while (state->info.output_scanline < state->info.output_height) {
        JDIMENSION line = state->info.output_scanline;
        jpeg_read_scanlines(&state->info, rows + line, state->info.output_height - line);
    }
    jpeg_finish_decompress(&state->info);
    return true;
}

class Decompressor {
public:
    Decompressor() { std::memset(&m_state, 0, sizeof m_state); }
    ~Decompressor()
    {
        if (m_state.created)
            jpeg_destroy_decompress(&m_state.info);
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    DecodeState* State() { return &m_state; }
    const jpeg_decompress_struct& Info() const { return m_state.info; }
    std::string Error() const { return m_state.error.text; }

private:
    DecodeState m_state;
};

// ---- EXIF orientation ----

uint32_t ReadTiff(const uint8_t* p, bool bigEndian, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint32_t { p[bigEndian ? i : bytes - 1 - i] } << (8 * (bytes - 1 - i));
    return value;
}

// The orientation tag (0x0112) of IFD0 in an APP1 "Exif" segment, or 1.
// Every offset is checked against the segment, which comes from the file.
int OrientationFromExif(const uint8_t* data, size_t size)
{
    static const uint8_t kExif[] = { 'E', 'x', 'i', 'f', 0, 0 };
    if (size < sizeof kExif + 8 || std::memcmp(data, kExif, sizeof kExif) != 0)
        return 1;
    const uint8_t* tiff = data + sizeof kExif;
    size_t length = size - sizeof kExif;
    bool bigEndian;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else if (tiff[0] == 'I' && tiff[1] == 'I')
        bigEndian = false;
    else
        return 1;
    if (ReadTiff(tiff + 2, bigEndian, 2) != 42)
        return 1;
    uint64_t ifd = ReadTiff(tiff + 4, bigEndian, 4);
    if (ifd + 2 > length)
        return 1;
    uint32_t entries = ReadTiff(tiff + ifd, bigEndian, 2);
    for (uint32_t i = 0; i < entries; ++i) {
        uint64_t entry = ifd + 2 + uint64_t { i } * 12;
        if (entry + 12 > length)
            return 1;
        if (ReadTiff(tiff + entry, bigEndian, 2) != 0x0112)
            continue;
        // SHORT, one value, held in the first two bytes of the value field.
        if (ReadTiff(tiff + entry + 2, bigEndian, 2) != 3 || ReadTiff(tiff + entry + 4, bigEndian, 4) != 1)
            return 1;
        uint32_t orientation = ReadTiff(tiff + entry + 8, bigEndian, 2);
        return orientation >= 1 && orientation <= 8 ? static_cast<int>(orientation) : 1;
    }
    return 1;
}

int OrientationOf(const jpeg_decompress_struct& info)
{
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1)
            continue;
        int orientation = OrientationFromExif(marker->data, marker->data_length);
        if (orientation != 1)
            return orientation;
    }
    return 1;
}

bool TurnsAQuarter(int orientation)
{
    return orientation >= 5;
}

// ---- Checks ----

uint64_t CeilDiv(uint64_t a, uint64_t b)
{
    return (a + b - 1) / b;
}

// The 8 x 8 blocks of every component that the header declares.
uint64_t DeclaredBlocks(const jpeg_decompress_struct& info)
{
    uint64_t blocks = 0;
    int maxH = std::max(1, info.max_h_samp_factor);
    int maxV = std::max(1, info.max_v_samp_factor);
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        uint64_t width = CeilDiv(uint64_t { info.image_width } * static_cast<uint64_t>(component.h_samp_factor),
            static_cast<uint64_t>(maxH));
        uint64_t height = CeilDiv(uint64_t { info.image_height } * static_cast<uint64_t>(component.v_samp_factor),
            static_cast<uint64_t>(maxV));
        blocks += CeilDiv(width, 8) * CeilDiv(height, 8);
    }
    return blocks;
}

std::string Describe(uint64_t width, uint64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// The reason to refuse the header libjpeg has read, or empty.
std::string CheckDeclaredSize(const jpeg_decompress_struct& info, size_t bytes)
{
    uint64_t width = info.image_width;
    uint64_t height = info.image_height;
    if (width == 0 || height == 0 || width > kMaxJpegDimension || height > kMaxJpegDimension)
        return "the header declares " + Describe(width, height) + " pixels, outside 1 to "
            + std::to_string(kMaxJpegDimension) + " a side";
    if (DeclaredBlocks(info) > kMaxBlocksPerByte * bytes)
        return "truncated data: " + std::to_string(bytes) + " bytes cannot hold the " + Describe(width, height)
            + " picture the header declares";
    return {};
}

std::string CheckSignature(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        return "no data";
    if (bytes.size() < 2 || bytes[0] != 0xff || bytes[1] != 0xd8)
        return "not a JPEG (bad signature)";
    return {};
}

void Refuse(std::string_view source, std::string_view reason)
{
    Debug::Log("JPEG: cannot decode " + std::string(source) + ": " + std::string(reason));
}

JpegInfo InfoOf(const jpeg_decompress_struct& info)
{
    JpegInfo result;
    result.storedWidth = static_cast<int>(info.image_width);
    result.storedHeight = static_cast<int>(info.image_height);
    result.components = info.num_components;
    result.progressive = info.progressive_mode != 0;
    result.orientation = OrientationOf(info);
    result.width = TurnsAQuarter(result.orientation) ? result.storedHeight : result.storedWidth;
    result.height = TurnsAQuarter(result.orientation) ? result.storedWidth : result.storedHeight;
    return result;
}

// Reads and checks the header; false (logged) when the data is refused.
bool OpenChecked(Decompressor& decompressor, std::span<const uint8_t> bytes, std::string_view source)
{
    std::string problem = CheckSignature(bytes);
    if (!problem.empty()) {
        Refuse(source, problem);
        return false;
    }
    if (!ReadHeader(decompressor.State(), bytes.data(), bytes.size())) {
        Refuse(source, decompressor.Error());
        return false;
    }
    problem = CheckDeclaredSize(decompressor.Info(), bytes.size());
    if (!problem.empty()) {
        Refuse(source, problem);
        return false;
    }
    return true;
}

// Adobe writes CMYK inverted (255 is no ink), which is what libjpeg hands
// back for both CMYK and YCCK files; plain CMYK is rare enough to ignore.
void CmykToRgb(std::span<Color32> pixels)
{
    for (Color32& p : pixels) {
        unsigned k = p.a;
        p = Color32(static_cast<uint8_t>(p.r * k / 255), static_cast<uint8_t>(p.g * k / 255),
            static_cast<uint8_t>(p.b * k / 255), 255);
    }
}

// Copies the upright picture into the texture (row 0 at the bottom) from the
// decoded rows, which run top-down as stored.
void Orient(const std::vector<Color32>& stored, int width, int height, int orientation, Texture& texture)
{
    const int outWidth = texture.Width();
    const int outHeight = texture.Height();
    std::span<Color32> out = texture.Pixels();
    for (int y = 0; y < outHeight; ++y) {
        // (x, y) of the upright picture counts rows from the top.
        Color32* row = out.data() + static_cast<size_t>(outHeight - 1 - y) * static_cast<size_t>(outWidth);
        for (int x = 0; x < outWidth; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
            case 2: sx = width - 1 - x; sy = y; break;
            case 3: sx = width - 1 - x; sy = height - 1 - y; break;
            case 4: sx = x; sy = height - 1 - y; break;
            case 5: sx = y; sy = x; break;
            case 6: sx = y; sy = height - 1 - x; break;
            case 7: sx = width - 1 - y; sy = height - 1 - x; break;
            case 8: sx = width - 1 - y; sy = x; break;
            default: break;
            }
            row[x] = stored[static_cast<size_t>(sx) + static_cast<size_t>(sy) * static_cast<size_t>(width)];
        }
    }
}

// The scale numerator over 8 for DecodeJpeg's minimumLongestSide.
unsigned ScaleFor(const jpeg_decompress_struct& info, int minimumLongestSide)
{
    if (minimumLongestSide <= 0)
        return 8;
    uint64_t longest = std::max(info.image_width, info.image_height);
    for (unsigned num = 1; num < 8; ++num)
        if (CeilDiv(longest * num, 8) >= static_cast<uint64_t>(minimumLongestSide))
            return num;
    return 8;
}

// ---- Writing ----

struct EncodeState {
    jpeg_compress_struct info;
    ErrorManager error;
    bool created;
    unsigned char* output;
    unsigned long outputSize;
};

bool WriteJpeg(EncodeState* state, JSAMPROW* rows, int width, int height, int quality, bool progressive)
{
    PrepareErrors(&state->error);
    state->info.err = &state->error.pub;
    if (setjmp(state->error.jump))
        return false;
    jpeg_create_compress(&state->info);
    state->created = true;
    jpeg_mem_dest(&state->info, &state->output, &state->outputSize);
    state->info.image_width = static_cast<JDIMENSION>(width);
    state->info.image_height = static_cast<JDIMENSION>(height);
    state->info.input_components = 4;
    state->info.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&state->info);
    jpeg_set_quality(&state->info, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&state->info);
    jpeg_start_compress(&state->info, TRUE);
    while (state->info.next_scanline < state->info.image_height) {
        JDIMENSION line = state->info.next_scanline;
        jpeg_write_scanlines(&state->info, rows + line, state->info.image_height - line);
    }
    jpeg_finish_compress(&state->info);
    return true;
}

std::unique_ptr<Texture> DecodeFrom(std::span<const uint8_t> bytes, const JpegDecodeOptions& options,
    std::string_view source)
{
    Decompressor decompressor;
    if (!OpenChecked(decompressor, bytes, source))
        return nullptr;
    const int orientation = OrientationOf(decompressor.Info());
    if (!PlanOutput(decompressor.State(), ScaleFor(decompressor.Info(), options.minimumLongestSide))) {
        Refuse(source, decompressor.Error());
        return nullptr;
    }
    const int width = static_cast<int>(decompressor.Info().output_width);
    const int height = static_cast<int>(decompressor.Info().output_height);
    const bool cmyk = decompressor.Info().out_color_space == JCS_CMYK;
    const bool upright = orientation == 1;

    std::unique_ptr<Texture> texture;
    std::vector<Color32> stored;
    std::vector<JSAMPROW> rows;
    try {
        texture = std::make_unique<Texture>(TurnsAQuarter(orientation) ? height : width,
            TurnsAQuarter(orientation) ? width : height, TextureFormat::RGBA32);
        if (!upright)
            stored.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        rows.resize(static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        Refuse(source, "out of memory for " + Describe(static_cast<uint64_t>(width), static_cast<uint64_t>(height))
                + " pixels");
        return nullptr;
    }
    // JPEG rows run top-down; an upright picture goes straight into the
    // texture, whose rows run bottom-up.
    Color32* target = upright ? texture->Pixels().data() : stored.data();
    for (int y = 0; y < height; ++y) {
        size_t row = upright ? static_cast<size_t>(height - 1 - y) : static_cast<size_t>(y);
        rows[static_cast<size_t>(y)] = reinterpret_cast<JSAMPROW>(target + row * static_cast<size_t>(width));
    }
    if (!DecodeRows(decompressor.State(), rows.data())) {
        Refuse(source, decompressor.Error());
        return nullptr;
    }
    if (cmyk)
        CmykToRgb(upright ? texture->Pixels() : std::span<Color32>(stored));
    if (!upright)
        Orient(stored, width, height, orientation, *texture);
    return texture;
}

}

std::optional<JpegInfo> ReadJpegInfo(std::span<const uint8_t> bytes, std::string_view source)
{
    Decompressor decompressor;
    if (!OpenChecked(decompressor, bytes, source))
        return std::nullopt;
    return InfoOf(decompressor.Info());
}

std::unique_ptr<Texture> DecodeJpeg(std::span<const uint8_t> bytes, const JpegDecodeOptions& options,
    std::string_view source)
{
    return DecodeFrom(bytes, options, source);
}

std::unique_ptr<Texture> LoadJpegFile(const std::string& path, const JpegDecodeOptions& options)
{
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) {
        Debug::Log("JPEG: cannot open " + path + ", no such file");
        return nullptr;
    }
    if (!std::filesystem::is_regular_file(status)) {
        Debug::Log("JPEG: cannot open " + path + ", it is not a regular file");
        return nullptr;
    }
    uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        Debug::Log("JPEG: cannot tell the size of " + path + ": " + error.message());
        return nullptr;
    }
    if (size > kMaxJpegFileBytes) {
        Debug::Log("JPEG: " + path + " is " + std::to_string(size) + " bytes, larger than any picture we can show");
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        Debug::Log("JPEG: out of memory reading " + path + " (" + std::to_string(size) + " bytes)");
        return nullptr;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        Debug::Log("JPEG: cannot read " + path);
        return nullptr;
    }
    return DecodeFrom(bytes, options, path);
}

std::optional<std::vector<uint8_t>> EncodeJpeg(const Texture& texture, const JpegEncodeOptions& options)
{
    const int width = texture.Width();
    const int height = texture.Height();
    if (width <= 0 || height <= 0 || width > kMaxJpegDimension || height > kMaxJpegDimension) {
        Debug::Log("JPEG: cannot encode a " + Describe(static_cast<uint64_t>(std::max(width, 0)),
                       static_cast<uint64_t>(std::max(height, 0)))
            + " texture; each side must be 1 to " + std::to_string(kMaxJpegDimension));
        return std::nullopt;
    }
    std::vector<JSAMPROW> rows;
    try {
        rows.resize(static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        Debug::Log("JPEG: out of memory while encoding");
        return std::nullopt;
    }
    // libjpeg only reads the rows, though their type is not const.
    const Color32* pixels = texture.Pixels().data();
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] = const_cast<JSAMPROW>(
            reinterpret_cast<const JSAMPLE*>(pixels + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width)));

    EncodeState state;
    std::memset(&state, 0, sizeof state);
    bool written = WriteJpeg(&state, rows.data(), width, height, std::clamp(options.quality, 1, 100),
        options.scans == JpegScans::Progressive);
    std::optional<std::vector<uint8_t>> bytes;
    if (written) {
        try {
            bytes.emplace(state.output, state.output + state.outputSize);
        } catch (const std::bad_alloc&) {
            Debug::Log("JPEG: out of memory for the encoded bytes");
        }
    } else {
        Debug::Log("JPEG: cannot encode: " + std::string(state.error.text));
    }
    if (state.created)
        jpeg_destroy_compress(&state.info);
    std::free(state.output);
    return bytes;
}
