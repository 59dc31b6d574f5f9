// A scripted-input file: any text is either a script or one clear error.
#include "platform/run/Script.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto result = ParseScript(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)result;
    return 0;
}
