/*
 * Logs a failed check with its place, then either returns false so the caller can refuse the call,
 * or aborts the program.
 */
#include "platform/core/Verify.h"

#include "platform/core/Log.h"

#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace {
std::string Where(const char* file, int line) { return std::string(file) + ":" + std::to_string(line); }
}

bool VerifyFailed(const char* message, const char* file, int line)
{
    // A refused call in a loop must not flood the log: once per place.
    static std::mutex mutex;
    static std::set<std::pair<std::string, int>> reported;
    bool first;
    {
        std::lock_guard lock(mutex);
        // The insertion reports whether the file and line were new, so later failures here still
        // return false but log nothing. The lock ends before logging starts.
        first = reported.emplace(file, line).second;
    }
    if (first)
        Debug::Log(std::string("Refused: ") + message + " (" + Where(file, line) + ")");
    return false;
}

void VerifyFatal(const char* message, const char* file, int line)
{
    Debug::Log(std::string("Stopped: ") + message + " (" + Where(file, line) + ")");
    std::abort();
}
