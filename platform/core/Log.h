#pragma once

#include <string>
#include <string_view>
#include <vector>

// The debug log: every line goes to stderr and, once a data folder is known,
// to "debug.log" inside it, where tests read what the game reported.
namespace Debug {
void Log(std::string_view line);
// Opens (appending) the log file; lines logged before this are kept in memory
// and written first, so nothing of start-up is lost.
void SetLogFile(const std::string& path);
void CloseLogFile();
// Lines of this run, for tests that check what was reported.
const std::vector<std::string>& Lines();
void ClearLines();
// Mutes the stderr copy (unit tests that provoke many warnings).
void SetEchoToStderr(bool echo);
}
