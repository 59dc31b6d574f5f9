/*
 * Loops over write until the span is used up; empty data succeeds without a system call.
 */
#include "platform/services/WriteAll.h"

#include <cerrno>
#include <unistd.h>

bool WriteAll(int fd, std::span<const uint8_t> data)
{
    size_t written = 0;
    while (written < data.size()) {
        ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero fails too, since retrying without progress could loop forever.
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}
