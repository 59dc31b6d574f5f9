/*
 * Turns the command line and the environment into a filled Options or a message about the first
 * argument that does not fit. ParseOptions cuts an argument into name and value, finds its rule in
 * the table, and lets the rule's Apply function check the value and write the field. Folders and
 * the headless time step are filled in only after the last argument, so what the user gave wins
 * wherever it stands. An option given twice keeps its last value.
 */
#include "platform/run/Options.h"
#include "platform/run/TextNumbers.h"

#include "platform/core/Log.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <sstream>
#include <string_view>

namespace {

constexpr int MinSide = 64;
constexpr int MaxSide = 8192;
constexpr double DefaultHeadlessDt = 1.0 / 60.0;

bool ApplyFrames(Options& options, std::string_view value)
{
    auto frames = ParseWhole<int>(value);
    if (!frames || *frames < 1)
        return false;
    options.frames = *frames;
    return true;
}

bool ApplyFixedDt(Options& options, std::string_view value)
{
    // The test is written as !(x > 0) because a NaN compares false with everything: it is refused
    // here, where `x <= 0` would let it pass.
    auto seconds = ParseDecimal(value);
    if (!seconds || !(*seconds > 0.0) || *seconds > 1.0)
        return false;
    options.fixedDt = *seconds;
    return true;
}

bool ApplySeed(Options& options, std::string_view value)
{
    auto seed = ParseWhole<uint64_t>(value);
    if (!seed)
        return false;
    options.seed = *seed;
    return true;
}

bool ApplySize(Options& options, std::string_view value)
{
    // "540x960" is cut at index 3 into "540" and "960".
    size_t cross = value.find_first_of("xX");
    if (cross == std::string_view::npos)
        return false;
    auto width = ParseWhole<int>(value.substr(0, cross));
    auto height = ParseWhole<int>(value.substr(cross + 1));
    auto inRange = [](std::optional<int> side) { return side && *side >= MinSide && *side <= MaxSide; };
    if (!inRange(width) || !inRange(height))
        return false;
    // The interface is laid out on a fixed height, so the window's shape sets
    // the drawing area's width: narrower than 2:5 leaves no room for it beside
    // the tool and colour strips, and wider than 4:1 makes a picture too wide
    // to be stored and read back.
    if (5 * static_cast<int64_t>(*width) < 2 * static_cast<int64_t>(*height) || *width > 4 * static_cast<int64_t>(*height))
        return false;
    // Reached only when both tests hold. 540x960 passes, as 5*540 = 2700 is not below 2*960 = 1920
    // and 540 is not above 3840; 64x200 is refused, as 320 is below 400.
    options.width = *width;
    options.height = *height;
    return true;
}

// The field is a template argument, so each use becomes a plain function that fits
// OptionRule::Apply. Refusing an empty value matters beyond the message: ApplyDefaults reads an
// empty folder as "not given".
template<std::string Options::*Field>
bool ApplyPath(Options& options, std::string_view value)
{
    if (value.empty())
        return false;
    options.*Field = std::string(value);
    return true;
}

// Always succeeds, so ParseOptions never builds its "expects" message from a flag's empty Expects
// text.
template<bool Options::*Field>
bool ApplyFlag(Options& options, std::string_view)
{
    options.*Field = true;
    return true;
}

struct OptionRule {
    std::string_view Name;
    // What a value must look like, for error messages; empty for flags.
    std::string_view Expects;
    bool (*Apply)(Options&, std::string_view value);

    // The error text doubles as the switch between flag and valued option. Giving a flag a text
    // here would make it swallow the next argument.
    bool TakesValue() const { return !Expects.empty(); }
};

// The array size must match the number of entries: one too few would leave a blank rule with a
// null Apply. UsageText() is written by hand, so a new option or changed limit has to be entered
// there as well.
constexpr std::array<OptionRule, 13> Rules {{
    {"--headless", "", &ApplyFlag<&Options::headless>},
    {"--frames", "a positive whole number", &ApplyFrames},
    {"--fixed-dt", "seconds per frame, more than 0 and at most 1 (such as 0.0166667)", &ApplyFixedDt},
    {"--seed", "a whole number from 0 to 18446744073709551615", &ApplySeed},
    {"--script", "a FILE of scripted input", &ApplyPath<&Options::scriptPath>},
    {"--screenshot", "a PATH for the PNG", &ApplyPath<&Options::screenshotPath>},
    {"--dump-scene", "a PATH for the scene dump", &ApplyPath<&Options::dumpScenePath>},
    {"--frame-stats", "a PATH for the frame times", &ApplyPath<&Options::frameStatsPath>},
    {"--data-dir", "a DIR for the data folder", &ApplyPath<&Options::dataDir>},
    {"--pictures-dir", "a DIR for saved pictures", &ApplyPath<&Options::picturesDir>},
    {"--size", "WIDTHxHEIGHT with each side from 64 to 8192 and the width from 2/5 to 4 times the height (such as 540x960)", &ApplySize},
    {"--offline", "", &ApplyFlag<&Options::offline>},
    {"--help", "", &ApplyFlag<&Options::help>},
}};

const OptionRule* FindRule(std::string_view name)
{
    for (const OptionRule& rule : Rules) {
        if (rule.Name == name)
            return &rule;
    }
    return nullptr;
}

std::string Quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

// Runs once, after parsing has succeeded, and touches only fields that are still unset.
void ApplyDefaults(Options& options, const Environment& env)
{
    std::filesystem::path home = env.Home;
    // HOME matters only if some folder has neither an option nor its XDG variable. With --data-dir
    // given and XDG_PICTURES_DIR set, for example, an empty HOME causes no log line.
    bool needsHome = (options.dataDir.empty() && env.XdgDataHome.empty())
        || (options.picturesDir.empty() && env.XdgPicturesDir.empty());
    if (needsHome && home.empty()) {
        // Without a home the defaults would land in the filesystem root; the
        // working directory is the least surprising place left.
        Debug::Log("HOME is not set; default folders are made under the working directory");
        home = ".";
    }
    if (options.dataDir.empty()) {
        options.dataDir = env.XdgDataHome.empty()
            ? (home / ".local/share/colour-meadow").string()
            : (std::filesystem::path(env.XdgDataHome) / "colour-meadow").string();
    }
    // XDG_PICTURES_DIR is used as it stands, while the data folder gets a subfolder of its own
    // under XDG_DATA_HOME.
    if (options.picturesDir.empty())
        options.picturesDir = env.XdgPicturesDir.empty() ? (home / "Pictures").string() : env.XdgPicturesDir;
    // Without --headless the step stays unset, which means real time; an explicit --fixed-dt is
    // kept in both cases.
    if (options.headless && !options.fixedDt)
        options.fixedDt = DefaultHeadlessDt;
}

}

Environment Environment::FromProcess()
{
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    auto read = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::string(value) : std::string();
    };
    // Filled by position, so the order here must follow the fields of Environment.
    return {read("HOME"), read("XDG_DATA_HOME"), read("XDG_PICTURES_DIR")};
}

std::variant<Options, OptionsError> ParseOptions(int argc, const char* const* argv, const Environment& env)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        // A null entry becomes an empty string, which the "--" test then reports as an unexpected
        // argument.
        std::string_view argument = argv[i] ? argv[i] : "";
        if (argument.substr(0, 2) != "--")
            return OptionsError {"unexpected argument " + Quoted(argument) + "; options start with -- (see --help)"};

        size_t equals = argument.find('=');
        // With no '=' the npos length takes the whole argument. Only the first '=' splits, so
        // "--script=a=b" passes the value "a=b".
        std::string_view name = argument.substr(0, equals);
        const OptionRule* rule = FindRule(name);
        if (!rule)
            return OptionsError {"unknown option " + Quoted(name) + " (see --help)"};

        std::string_view value;
        if (equals != std::string_view::npos) {
            // Tests for the '=' itself rather than for text after it, so "--headless=" is an error
            // too.
            if (!rule->TakesValue())
                return OptionsError {std::string(name) + " takes no value, got " + Quoted(argument)};
            value = argument.substr(equals + 1);
        } else if (rule->TakesValue()) {
            // A following option means the value was forgotten; "--opt=--x"
            // still passes a value that starts with dashes.
            bool hasNext = i + 1 < argc && argv[i + 1] && std::string_view(argv[i + 1]).substr(0, 2) != "--";
            // Only a double dash marks an option: in "--frames -5" the "-5" is taken as the value
            // and left to ApplyFrames to refuse.
            if (!hasNext)
                return OptionsError {std::string(name) + " expects " + std::string(rule->Expects) + ", but no value was given"};
            // Advancing i consumes the value, so the loop does not read it again as an argument.
            value = argv[++i];
        }

        if (!rule->Apply(options, value))
            return OptionsError {std::string(name) + " expects " + std::string(rule->Expects) + ", got " + Quoted(value)};
    }
    // --help does not stop the loop: it just sets its flag, and a bad argument after it is still
    // reported.
    ApplyDefaults(options, env);
    return options;
}

std::string UsageText()
{
    return "Usage: colour-meadow [options]\n"
           "\n"
           "  --headless          run with no window and no sound card\n"
           "  --frames N          stop after N frames (N >= 1)\n"
           "  --fixed-dt S        advance the clock by S seconds every frame (0 < S <= 1;\n"
           "                      1/60 by default when headless, real time otherwise)\n"
           "  --seed N            seed all randomness with N (0 to 18446744073709551615)\n"
           "  --script FILE       play the scripted input in FILE\n"
           "  --screenshot PATH   write a PNG of the last frame to PATH\n"
           "  --dump-scene PATH   write the scene dump (JSON) to PATH\n"
           "  --frame-stats PATH  write every frame's working time and the processor time (JSON) to PATH\n"
           "  --data-dir DIR      keep preferences and logs in DIR\n"
           "                      (default $XDG_DATA_HOME/colour-meadow, else ~/.local/share/colour-meadow)\n"
           "  --pictures-dir DIR  save pictures under DIR (default $XDG_PICTURES_DIR, else ~/Pictures)\n"
           "  --size WxH          window size in pixels, each side 64 to 8192, the width 2/5 to 4 times\n"
           "                      the height (default 540x960)\n"
           "  --offline           report the network as unreachable\n"
           "  --help              show this text\n"
           "\n"
           "Values may also be written as --option=value.\n";
}
