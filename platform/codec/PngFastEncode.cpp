#include "platform/codec/PngFastEncode.h"

#include "platform/codec/Png.h"
#include "platform/core/Log.h"
#include "platform/core/Processors.h"
#include "platform/core/WorkerPool.h"
#include "platform/graphics/Texture.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <thread>

// A stored colouring is mostly large flat areas. Filtering each row Sub or Up
// turns those into long runs of zero bytes, which zlib's run-length strategy
// codes nearly as tightly as its full match search, at a fraction of the
// time. The picture is cut into bands of rows that are filtered and deflated
// independently on several threads; each band but the last ends with a sync
// flush, which byte-aligns it, so the bands laid end to end form one valid
// deflate stream. Each band becomes one IDAT chunk, and the Adler-32 of the
// whole stream is combined from the bands' own.

static_assert(sizeof(Color32) == 4, "texture pixels are read as packed RGBA8");

namespace {

constexpr uint8_t kFilterSub = 1;
constexpr uint8_t kFilterUp = 2;

// Below two 32 KiB windows less zlib's lookahead, a band never fills the
// window, so zlib never slides it and its hash tables; that slide took over a
// quarter of the time in bigger bands. A 1080 x 1920 layer then makes 128
// bands, plenty to balance eight threads, and restarting the coder at every
// band edge costs about 2% in size.
constexpr size_t kBandBytes = 2 * 32768 - 262 - 1;

// The inner loops run over fixed-size blocks in a local buffer so that the
// compiler vectorises them at -O2, where it leaves alone loops that need a
// scalar remainder or a check that input and output do not overlap.
constexpr size_t kBlock = 16;

unsigned CountNonZero(const uint8_t (&block)[kBlock])
{
    unsigned count = 0;
    for (size_t k = 0; k < kBlock; ++k)
        count += block[k] != 0;
    return count;
}

// zlib stream header: deflate with a 32 KiB window, "fastest" level hint.
constexpr uint8_t kZlibHeader[2] = { 0x78, 0x01 };

constexpr size_t kChunkOverhead = 12; // length, type, CRC

void PutBigEndian32(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

// Writes row minus the pixel to its left into out and returns how many of
// the written bytes are not zero.
size_t FilterSub(const uint8_t* row, size_t rowBytes, uint8_t* out)
{
    size_t nonZero = 0;
    for (size_t i = 0; i < 4; ++i) {
        out[i] = row[i];
        nonZero += row[i] != 0;
    }
    size_t i = 4;
    for (; i + kBlock <= rowBytes; i += kBlock) {
        uint8_t block[kBlock];
        for (size_t k = 0; k < kBlock; ++k)
            block[k] = static_cast<uint8_t>(row[i + k] - row[i + k - 4]);
        nonZero += CountNonZero(block);
        std::memcpy(out + i, block, kBlock);
    }
    for (; i < rowBytes; ++i) {
        auto value = static_cast<uint8_t>(row[i] - row[i - 4]);
        out[i] = value;
        nonZero += value != 0;
    }
    return nonZero;
}

// Writes row minus the row above into out and returns how many of the
// written bytes are not zero.
size_t FilterUp(const uint8_t* row, const uint8_t* above, size_t rowBytes, uint8_t* out)
{
    size_t nonZero = 0;
    size_t i = 0;
    for (; i + kBlock <= rowBytes; i += kBlock) {
        uint8_t block[kBlock];
        for (size_t k = 0; k < kBlock; ++k)
            block[k] = static_cast<uint8_t>(row[i + k] - above[i + k]);
        nonZero += CountNonZero(block);
        std::memcpy(out + i, block, kBlock);
    }
    for (; i < rowBytes; ++i) {
        auto value = static_cast<uint8_t>(row[i] - above[i]);
        out[i] = value;
        nonZero += value != 0;
    }
    return nonZero;
}

// One band of PNG rows (top row first), compressed into one IDAT chunk.
struct Band {
    size_t image = 0;
    int firstRow = 0;
    int endRow = 0;
    bool isFirst = false;
    bool isLast = false;
    // The complete chunk: length, type, data, CRC.
    std::vector<uint8_t> chunk;
    // Adler-32 and length of the band's filtered bytes, for the stream trailer.
    uint32_t adler = 1;
    size_t filteredBytes = 0;
    // Why the band could not be compressed, or null.
    const char* failure = nullptr;
};

// A raw deflate stream reused for every band one thread compresses, with the
// scratch rows for the filter candidates.
class BandCompressor {
public:
    BandCompressor()
    {
        // Raw deflate: the zlib header and trailer are written once for the
        // whole picture. The level is irrelevant under Z_RLE, except that 0
        // would mean "store".
        m_ready = deflateInit2(&m_stream, 1, Z_DEFLATED, -15, 7, Z_RLE) == Z_OK;
    }
    ~BandCompressor()
    {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    BandCompressor(const BandCompressor&) = delete;
    BandCompressor& operator=(const BandCompressor&) = delete;

    void Compress(const Texture& texture, Band& band)
    {
        if (!m_ready) {
            band.failure = "zlib could not set up a compressor";
            return;
        }
        try {
            if (!CompressRows(texture, band))
                band.failure = "zlib failed while compressing";
        } catch (const std::bad_alloc&) {
            band.failure = "out of memory";
        }
        if (band.failure)
            band.chunk = {};
    }

private:
    bool CompressRows(const Texture& texture, Band& band)
    {
        size_t width = static_cast<size_t>(texture.Width());
        int height = texture.Height();
        size_t rowBytes = width * 4;
        size_t lineBytes = rowBytes + 1;
        m_sub.resize(lineBytes);
        m_up.resize(lineBytes);
        m_sub[0] = kFilterSub;
        m_up[0] = kFilterUp;

        // Flat pictures shrink twenty-fold or more; the buffer grows for the rest.
        size_t rows = static_cast<size_t>(band.endRow - band.firstRow);
        std::vector<uint8_t>& out = band.chunk;
        out.resize(kChunkOverhead + sizeof kZlibHeader + rows * lineBytes / 16 + 1024);
        size_t used = 8;
        if (band.isFirst) {
            std::memcpy(out.data() + used, kZlibHeader, sizeof kZlibHeader);
            used += sizeof kZlibHeader;
        }

        if (deflateReset(&m_stream) != Z_OK)
            return false;
        // PNG rows run top-down, texture rows bottom-up.
        const auto* pixels = reinterpret_cast<const uint8_t*>(texture.Pixels().data());
        auto textureRow = [&](int pngRow) { return pixels + static_cast<size_t>(height - 1 - pngRow) * rowBytes; };
        uint32_t adler = 1;
        for (int y = band.firstRow; y < band.endRow; ++y) {
            // A row equal to the one above, common in flat pictures, needs no second try.
            const uint8_t* row = textureRow(y);
            const uint8_t* line = m_sub.data();
            if (y == 0) {
                FilterSub(row, rowBytes, m_sub.data() + 1);
            } else {
                size_t upNonZero = FilterUp(row, textureRow(y - 1), rowBytes, m_up.data() + 1);
                if (upNonZero == 0 || upNonZero <= FilterSub(row, rowBytes, m_sub.data() + 1))
                    line = m_up.data();
            }
            adler = libdeflate_adler32(adler, line, lineBytes);
            m_stream.next_in = const_cast<Bytef*>(line); // zlib only reads through next_in
            m_stream.avail_in = static_cast<uInt>(lineBytes);
            if (!Deflate(Z_NO_FLUSH, out, used))
                return false;
        }
        if (!Deflate(band.isLast ? Z_FINISH : Z_SYNC_FLUSH, out, used))
            return false;

        out.resize(used + 4);
        PutBigEndian32(out.data(), static_cast<uint32_t>(used - 8));
        std::memcpy(out.data() + 4, "IDAT", 4);
        PutBigEndian32(out.data() + used, static_cast<uint32_t>(crc32(0, out.data() + 4, static_cast<uInt>(used - 4))));
        band.adler = adler;
        band.filteredBytes = rows * lineBytes;
        return true;
    }

    // Runs deflate until it has taken all the input and, for a flush, has
    // written everything out; out grows as needed. False on a zlib error.
    bool Deflate(int flush, std::vector<uint8_t>& out, size_t& used)
    {
        constexpr size_t kMinFree = 4096;
        for (;;) {
            if (out.size() - used < kMinFree)
                out.resize(std::max(out.size() * 2, used + kMinFree));
            m_stream.next_out = out.data() + used;
            m_stream.avail_out = static_cast<uInt>(out.size() - used);
            int result = deflate(&m_stream, flush);
            used = out.size() - m_stream.avail_out;
            if (result == Z_STREAM_ERROR)
                return false;
            bool done = flush == Z_FINISH ? result == Z_STREAM_END : m_stream.avail_in == 0 && m_stream.avail_out != 0;
            if (done)
                return true;
        }
    }

    z_stream m_stream {};
    bool m_ready = false;
    std::vector<uint8_t> m_sub;
    std::vector<uint8_t> m_up;
};

void AppendChunk(std::vector<uint8_t>& png, const char* type, const uint8_t* data, size_t length)
{
    size_t at = png.size();
    png.resize(at + kChunkOverhead + length);
    uint8_t* out = png.data() + at;
    PutBigEndian32(out, static_cast<uint32_t>(length));
    std::memcpy(out + 4, type, 4);
    if (length > 0)
        std::memcpy(out + 8, data, length);
    PutBigEndian32(out + 8 + length, static_cast<uint32_t>(crc32(0, out + 4, static_cast<uInt>(length + 4))));
}

// Lays the bands of one picture out as a PNG file. The zlib trailer goes at
// the end of the last band's chunk, whose length and CRC are redone for it.
std::vector<uint8_t> Assemble(const Texture& texture, std::span<const Band> bands)
{
    constexpr uint8_t kSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    size_t total = sizeof kSignature + kChunkOverhead + 13 + 4 + kChunkOverhead;
    for (const Band& band : bands)
        total += band.chunk.size();
    std::vector<uint8_t> png;
    png.reserve(total);
    png.insert(png.end(), kSignature, kSignature + sizeof kSignature);

    uint8_t header[13] = {};
    PutBigEndian32(header, static_cast<uint32_t>(texture.Width()));
    PutBigEndian32(header + 4, static_cast<uint32_t>(texture.Height()));
    header[8] = 8; // bits per sample
    header[9] = 6; // RGBA; compression, filter method and interlace stay 0
    AppendChunk(png, "IHDR", header, sizeof header);

    uint32_t adler = bands.front().adler;
    for (size_t i = 1; i < bands.size(); ++i) {
        auto length = static_cast<z_off_t>(bands[i].filteredBytes);
        adler = static_cast<uint32_t>(adler32_combine(adler, bands[i].adler, length));
    }
    for (size_t i = 0; i + 1 < bands.size(); ++i)
        png.insert(png.end(), bands[i].chunk.begin(), bands[i].chunk.end());

    const std::vector<uint8_t>& last = bands.back().chunk;
    size_t lastData = last.size() - kChunkOverhead;
    std::vector<uint8_t> tail(last.begin() + 8, last.begin() + 8 + static_cast<std::ptrdiff_t>(lastData));
    tail.resize(lastData + 4);
    PutBigEndian32(tail.data() + lastData, adler);
    AppendChunk(png, "IDAT", tail.data(), tail.size());
    AppendChunk(png, "IEND", nullptr, 0);
    return png;
}

std::string Describe(const Texture& texture)
{
    return std::to_string(texture.Width()) + " x " + std::to_string(texture.Height());
}

}

int PngThreadCount(int requested)
{
    int threads = requested > 0 ? requested : UsableProcessorCount();
    return std::clamp(threads, 1, kMaxPngThreads);
}

void RunOnPngThreads(int threads, const std::function<void()>& work)
{
    WorkerPool::Shared().Run(threads, [&](int) { work(); }, threads);
}

void EncodePngsFast(std::span<const Texture* const> textures, int threads, int bandRows,
    std::span<std::optional<std::vector<uint8_t>>> results)
{
    std::vector<Band> bands;
    try {
        for (size_t image = 0; image < textures.size(); ++image) {
            const Texture& texture = *textures[image];
            size_t lineBytes = static_cast<size_t>(texture.Width()) * 4 + 1;
            int rows = bandRows > 0 ? bandRows : static_cast<int>(std::max<size_t>(1, kBandBytes / lineBytes));
            for (int first = 0; first < texture.Height(); first = bands.back().endRow) {
                Band band;
                band.image = image;
                band.firstRow = first;
                band.endRow = first + std::min(rows, texture.Height() - first);
                band.isFirst = first == 0;
                band.isLast = band.endRow == texture.Height();
                bands.push_back(std::move(band));
            }
        }
    } catch (const std::bad_alloc&) {
        Debug::Log("PNG: cannot encode, out of memory while planning the bands");
        return;
    }

    std::atomic<size_t> next { 0 };
    auto work = [&]() {
        BandCompressor compressor;
        for (size_t i = next.fetch_add(1); i < bands.size(); i = next.fetch_add(1))
            compressor.Compress(*textures[bands[i].image], bands[i]);
    };
    RunOnPngThreads(static_cast<int>(std::min(static_cast<size_t>(threads), bands.size())), work);

    auto firstBand = bands.begin();
    for (size_t image = 0; image < textures.size(); ++image) {
        auto endBand = std::find_if(firstBand, bands.end(), [image](const Band& band) { return band.image != image; });
        std::span<const Band> imageBands(&*firstBand, static_cast<size_t>(endBand - firstBand));
        firstBand = endBand;
        const Texture& texture = *textures[image];
        auto failed = std::find_if(
            imageBands.begin(), imageBands.end(), [](const Band& band) { return band.failure != nullptr; });
        if (failed != imageBands.end()) {
            Debug::Log("PNG: cannot encode a " + Describe(texture) + " texture: " + failed->failure);
            continue;
        }
        try {
            results[image] = Assemble(texture, imageBands);
        } catch (const std::bad_alloc&) {
            Debug::Log("PNG: cannot encode a " + Describe(texture) + " texture: out of memory");
        }
    }
}
