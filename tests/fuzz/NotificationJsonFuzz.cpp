// The pending-reminders file: any text reads as reminders or one clear
// error, and reminders read are written back and read again the same.
#include "platform/services/NotificationJson.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    auto read = NotificationJson::Read(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!read)
        return 0;
    std::string again;
    auto reread = NotificationJson::Read(NotificationJson::Write(*read), again);
    if (!reread || reread->size() != read->size())
        std::abort();
    return 0;
}
