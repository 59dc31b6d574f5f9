#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

// The environment variables the defaults depend on, passed in rather than
// read inside the parser so tests can pose as any user. An empty string
// counts as unset, as the XDG base directory rules say.
struct Environment {
    std::string Home;
    std::string XdgDataHome;
    std::string XdgPicturesDir;

    static Environment FromProcess();
};

// What the command line asked for, with every default already applied.
struct Options {
    bool headless = false;
    std::optional<int> frames;
    // Seconds the clock advances per frame; unset means real time.
    std::optional<double> fixedDt;
    std::optional<uint64_t> seed;
    std::string scriptPath, screenshotPath, dumpScenePath, dataDir, picturesDir;
    // Where to write, at exit, every frame's working time and the process's
    // processor time (JSON); empty for none.
    std::string frameStatsPath;
    int width = 540, height = 960;
    // The network is reported unreachable, so the offline paths can be tried.
    bool offline = false;
    bool help = false;
};

// Names the offending option and what it expects, ready to show the user
// above UsageText().
struct OptionsError {
    std::string message;
};

// argv[0] is the program name and is skipped. Both "--opt value" and
// "--opt=value" are accepted; unknown options, stray arguments and missing or
// malformed values are errors. Nothing is logged for an error: the caller
// shows the message and exits.
[[nodiscard]] std::variant<Options, OptionsError> ParseOptions(int argc, const char* const* argv, const Environment& env);

// The --help text, also shown after an error.
[[nodiscard]] std::string UsageText();
