#include "platform/codec/AnimatedPng.h"

#include "platform/codec/Png.h"
#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

// An APNG is a PNG whose IHDR is followed by an acTL chunk (frame and play
// counts); each frame has an fcTL chunk (its rectangle, delay, and how it is
// laid over the one before) and then its image data: the first frame in
// IDAT chunks, as any PNG decoder reads it, the others in fdAT chunks, which
// are IDAT data behind a sequence number. Every frame rectangle is encoded
// as a PNG of its own by the fast encoder, and its IDAT data is moved over.

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// A frame is left as it is for the next (dispose none) and replaces what is
// under its rectangle (blend source): each one holds the changed pixels whole.
constexpr uint8_t kDisposeNone = 0;
constexpr uint8_t kBlendSource = 0;

void PutBigEndian32(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

void PutBigEndian16(uint8_t* out, uint16_t value)
{
    out[0] = static_cast<uint8_t>(value >> 8);
    out[1] = static_cast<uint8_t>(value);
}

uint32_t GetBigEndian32(const uint8_t* in)
{
    return static_cast<uint32_t>(in[0]) << 24 | static_cast<uint32_t>(in[1]) << 16 | static_cast<uint32_t>(in[2]) << 8 | in[3];
}

// `prefix` (the sequence number of an fdAT, or nothing) and `data` as one chunk.
void AppendChunk(std::vector<uint8_t>& out, const char* type, std::span<const uint8_t> prefix, std::span<const uint8_t> data)
{
    const size_t length = prefix.size() + data.size();
    const size_t at = out.size();
    out.resize(at + 12 + length);
    uint8_t* chunk = out.data() + at;
    PutBigEndian32(chunk, static_cast<uint32_t>(length));
    std::memcpy(chunk + 4, type, 4);
    if (!prefix.empty())
        std::memcpy(chunk + 8, prefix.data(), prefix.size());
    if (!data.empty())
        std::memcpy(chunk + 8 + prefix.size(), data.data(), data.size());
    const uLong crc = crc32(0, chunk + 4, static_cast<uInt>(length + 4));
    PutBigEndian32(chunk + 8 + length, static_cast<uint32_t>(crc));
}

// The image data of a PNG file: its IDAT chunks' contents, end to end. Empty
// when the file is not laid out as the encoder writes it.
std::vector<uint8_t> ImageData(std::span<const uint8_t> png)
{
    std::vector<uint8_t> data;
    if (png.size() < sizeof kSignature || std::memcmp(png.data(), kSignature, sizeof kSignature) != 0)
        return {};
    size_t at = sizeof kSignature;
    while (at + 12 <= png.size()) {
        const size_t length = GetBigEndian32(png.data() + at);
        if (length > png.size() - at - 12)
            return {};
        if (std::memcmp(png.data() + at + 4, "IDAT", 4) == 0)
            data.insert(data.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        at += 12 + length;
    }
    return data;
}

bool IsDelay(AnimatedPngWriter::Delay delay) { return delay.numerator > 0 && delay.denominator > 0; }
}

AnimatedPngWriter::AnimatedPngWriter(int width, int height)
    : m_width(std::clamp(width, 0, kMaxPngDimension))
    , m_height(std::clamp(height, 0, kMaxPngDimension))
{
    if (m_width != width || m_height != height)
        Debug::Log("APNG: a film of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is too large; it is cut to "
            + std::to_string(m_width) + " x " + std::to_string(m_height));
}

AnimatedPngWriter::~AnimatedPngWriter() = default;

bool AnimatedPngWriter::AddFrame(std::span<const Color32> pixels, Delay delay)
{
    const size_t count = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    if (count == 0 || pixels.size() != count) {
        Debug::Log("APNG: a frame of " + std::to_string(pixels.size()) + " pixels does not fit a film of " + std::to_string(m_width)
            + " x " + std::to_string(m_height) + "; it is left out");
        return false;
    }
    if (!IsDelay(delay) || FrameCount() >= kMaxFrames) {
        Debug::Log("APNG: frame " + std::to_string(FrameCount() + 1) + ", shown " + std::to_string(delay.numerator) + "/"
            + std::to_string(delay.denominator) + " s, is left out (a frame shows for some time, at most " + std::to_string(kMaxFrames)
            + " frames)");
        return false;
    }
    const size_t w = static_cast<size_t>(m_width);
    // The rows and columns that differ from the frame before, texture rows
    // bottom-up; the first frame is whole.
    int bottom = 0, top = m_height - 1, left = 0, right = m_width - 1;
    if (!m_frames.empty()) {
        auto rowDiffers = [&](int y) {
            return std::memcmp(&pixels[static_cast<size_t>(y) * w], &m_previous[static_cast<size_t>(y) * w], w * sizeof(Color32)) != 0;
        };
        while (bottom < m_height && !rowDiffers(bottom))
            ++bottom;
        if (bottom == m_height) {
            // Nothing changed: one pixel, drawn as it is, keeps the frame.
            bottom = top = left = right = 0;
        } else {
            while (!rowDiffers(top))
                --top;
            left = m_width;
            right = -1;
            for (int y = bottom; y <= top; ++y) {
                const Color32* now = &pixels[static_cast<size_t>(y) * w];
                const Color32* before = &m_previous[static_cast<size_t>(y) * w];
                auto same = [](Color32 a, Color32 b) { return std::memcmp(&a, &b, sizeof a) == 0; };
                int x = 0;
                while (x < left && same(now[x], before[x]))
                    ++x;
                left = std::min(left, x);
                x = m_width - 1;
                while (x > right && same(now[x], before[x]))
                    --x;
                right = std::max(right, x);
            }
        }
    }
    try {
        const int partWidth = right - left + 1, partHeight = top - bottom + 1;
        Frame frame;
        frame.part = std::make_unique<Texture>(partWidth, partHeight);
        auto part = frame.part->Pixels();
        for (int y = 0; y < partHeight; ++y)
            std::memcpy(&part[static_cast<size_t>(y) * static_cast<size_t>(partWidth)],
                &pixels[static_cast<size_t>(bottom + y) * w + static_cast<size_t>(left)], static_cast<size_t>(partWidth) * sizeof(Color32));
        frame.left = left;
        frame.top = m_height - 1 - top;
        frame.delay = delay;
        m_previous.assign(pixels.begin(), pixels.end());
        m_frames.push_back(std::move(frame));
    } catch (const std::bad_alloc&) {
        Debug::Log("APNG: out of memory for frame " + std::to_string(FrameCount() + 1) + "; it is left out");
        return false;
    }
    return true;
}

std::optional<std::vector<uint8_t>> AnimatedPngWriter::Finish(int plays) const
{
    if (m_frames.empty()) {
        Debug::Log("APNG: a film needs at least one frame");
        return std::nullopt;
    }
    std::vector<const Texture*> parts;
    parts.reserve(m_frames.size());
    for (const Frame& frame : m_frames)
        parts.push_back(frame.part.get());
    PngEncodeOptions options;
    options.fast = true;
    std::vector<std::optional<std::vector<uint8_t>>> encoded = EncodePngs(parts, options);
    try {
        std::vector<uint8_t> out(kSignature, kSignature + sizeof kSignature);
        uint8_t header[13] = {};
        PutBigEndian32(header, static_cast<uint32_t>(m_width));
        PutBigEndian32(header + 4, static_cast<uint32_t>(m_height));
        header[8] = 8; // bits per sample
        header[9] = 6; // RGBA, as the fast encoder writes every frame
        AppendChunk(out, "IHDR", {}, header);
        uint8_t control[8];
        PutBigEndian32(control, static_cast<uint32_t>(m_frames.size()));
        PutBigEndian32(control + 4, static_cast<uint32_t>(std::max(plays, 0)));
        AppendChunk(out, "acTL", {}, control);

        uint32_t sequence = 0;
        for (size_t i = 0; i < m_frames.size(); ++i) {
            const Frame& frame = m_frames[i];
            std::vector<uint8_t> data = encoded[i] ? ImageData(*encoded[i]) : std::vector<uint8_t> {};
            if (data.empty()) {
                Debug::Log("APNG: frame " + std::to_string(i + 1) + " could not be encoded; the film is not made");
                return std::nullopt;
            }
            uint8_t fctl[26] = {};
            PutBigEndian32(fctl, sequence++);
            PutBigEndian32(fctl + 4, static_cast<uint32_t>(frame.part->Width()));
            PutBigEndian32(fctl + 8, static_cast<uint32_t>(frame.part->Height()));
            PutBigEndian32(fctl + 12, static_cast<uint32_t>(frame.left));
            PutBigEndian32(fctl + 16, static_cast<uint32_t>(frame.top));
            PutBigEndian16(fctl + 20, frame.delay.numerator);
            PutBigEndian16(fctl + 22, frame.delay.denominator);
            fctl[24] = kDisposeNone;
            fctl[25] = kBlendSource;
            AppendChunk(out, "fcTL", {}, fctl);
            if (i == 0) {
                AppendChunk(out, "IDAT", {}, data);
            } else {
                uint8_t number[4];
                PutBigEndian32(number, sequence++);
                AppendChunk(out, "fdAT", number, data);
            }
        }
        AppendChunk(out, "IEND", {}, {});
        return out;
    } catch (const std::bad_alloc&) {
        Debug::Log("APNG: out of memory while joining " + std::to_string(m_frames.size()) + " frames; the film is not made");
        return std::nullopt;
    }
}
