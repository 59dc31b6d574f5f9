// The stored lock list: any text parses into numbers and skipped pieces, and
// a parsed list written back parses into the same numbers.
#include "app/GameManager.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string stored(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> skipped;
    std::vector<int32_t> ids = GameManager::ParseLockList(stored, &skipped);
    if (GameManager::ParseLockList(GameManager::FormatLockList(ids)) != ids)
        std::abort();
    return 0;
}
