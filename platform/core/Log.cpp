/*
 * Keeps log lines in memory and copies them to stderr and an optional file. One shared LogState
 * holds the lines, the file and the echo switch, and the functions that change it hold its mutex.
 * Log works before a file is set; SetLogFile then writes the lines held so far, and later ones go
 * straight to the file.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <mutex>

namespace {
struct LogState {
    std::mutex mutex;
    std::FILE* file = nullptr;
    std::vector<std::string> lines;
    bool echo = true;
};

// Built on first use, so logging also works while other globals are being initialised.
LogState& State()
{
    static LogState state;
    return state;
}
}

namespace Debug {

void Log(std::string_view line)
{
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.lines.emplace_back(line);
    // The view need not end in a null byte, so its length is passed as the precision.
    if (s.echo)
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    if (s.file) {
        std::fprintf(s.file, "%.*s\n", static_cast<int>(line.size()), line.data());
        // Flushed per line, so a reader or a later crash finds the line already handed to the
        // system.
        std::fflush(s.file);
    }
}

void SetLogFile(const std::string& path)
{
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file)
        std::fclose(s.file);
    s.file = std::fopen(path.c_str(), "a");
    // The file stays null here, and Log then skips the file branch.
    if (!s.file) {
        std::fprintf(stderr, "Cannot open the debug log %s; logging to stderr only\n", path.c_str());
        return;
    }
    for (auto& l : s.lines)
        std::fprintf(s.file, "%s\n", l.c_str());
    std::fflush(s.file);
}

void CloseLogFile()
{
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file)
        std::fclose(s.file);
    s.file = nullptr;
}

const std::vector<std::string>& Lines() { return State().lines; }

void ClearLines()
{
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.lines.clear();
}

void SetEchoToStderr(bool echo)
{
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.echo = echo;
}

}
