/*
 * Joins relative art names to one process-wide directory, which is worked out from the running
 * executable on first use unless a non-empty one was set before.
 */
#include "platform/services/ContentPaths.h"

#include <climits>
#include <unistd.h>

namespace {
std::string& Stored()
{
    static std::string dir;
    return dir;
}

std::string ProgramDirectory()
{
    char buf[PATH_MAX];
    // readlink writes no terminator, so its returned count sets the string's length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    std::string path(buf, static_cast<size_t>(n));
    auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}
}

namespace ContentPaths {
const std::string& Directory()
{
    if (Stored().empty())
        Stored() = ProgramDirectory() + "/content";
    return Stored();
}

void SetDirectory(std::string directory) { Stored() = std::move(directory); }

std::string Resolve(const std::string& relative) { return Directory() + "/" + relative; }
}
