// In the browser the game reads no family's pages from a folder, so it
// carries no JPEG decoder: every call says so once and reads nothing.
#include "platform/codec/Jpeg.h"

#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"

namespace {
void SayOnce()
{
    static bool said = false;
    if (!said)
        Debug::Log("JPEG pictures are not read in the browser");
    said = true;
}
}

std::optional<JpegInfo> ReadJpegInfo(std::span<const uint8_t>, std::string_view)
{
    SayOnce();
    return std::nullopt;
}

std::unique_ptr<Texture> DecodeJpeg(std::span<const uint8_t>, const JpegDecodeOptions&, std::string_view)
{
    SayOnce();
    return nullptr;
}

std::unique_ptr<Texture> LoadJpegFile(const std::string&, const JpegDecodeOptions&)
{
    SayOnce();
    return nullptr;
}

std::optional<std::vector<uint8_t>> EncodeJpeg(const Texture&, const JpegEncodeOptions&)
{
    SayOnce();
    return std::nullopt;
}
