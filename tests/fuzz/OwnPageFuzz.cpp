// One file in the family's pages folder, whatever its bytes: the folder is
// listed and the page turned into line art. A page is listed or skipped,
// and its line art, if any, is a black-on-white picture of the size the
// converter promises; nothing reads or writes outside memory.
#include "imaging/OwnPages.h"
#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = [] {
        Debug::SetEchoToStderr(false);
        char name[] = "/tmp/own-page-fuzz-XXXXXX";
        if (!mkdtemp(name))
            std::abort();
        fs::create_directories(std::string(name) + "/pages");
        return std::string(name);
    }();
    // Small working sizes: the decoders and every step of the conversion
    // still run, in a fraction of the time.
    LineArtStyle style;
    style.workingSide = 96;
    style.smallestSide = 32;
    std::error_code error;
    fs::remove_all(folder + "/pages-cache", error);
    {
        std::ofstream file(folder + "/pages/page", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    OwnPages pages(folder, style);
    for (const OwnPage& page : pages.Prepare()) {
        std::unique_ptr<Texture> art = pages.LineArt(page);
        if (!art)
            continue;
        int width = 0, height = 0;
        LineArtConverter::WorkingSize(page.width, page.height, style, &width, &height);
        if (art->Width() != width || art->Height() != height)
            std::abort();
        for (Color32 p : art->Pixels())
            if (!(p == Color32(0, 0, 0, 255) || p == Color32(255, 255, 255, 255)))
                std::abort();
    }
    Debug::ClearLines();
    return 0;
}
