/*
 * Turns the text of an input script into a list of ScriptCommand, or into an error for the first
 * line that does not fit; it plays nothing itself. LoadScriptFile reads the whole file and hands
 * it to ParseScript, which strips comments, looks up a line's first word in the table and lets
 * that rule's parser fill the command. The pieces passed along are views into the script text, so
 * that text must outlive the parse. One bad line rejects the whole script, so a caller never gets
 * half of one.
 */
#include "platform/run/Script.h"
#include "platform/run/TextNumbers.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <locale>
#include <optional>
#include <sstream>
#include <system_error>

namespace {

// '\r' counts as a blank so scripts saved with Windows line ends read the same.
constexpr std::string_view Blanks = " \t\r";

std::string_view Trim(std::string_view text)
{
    size_t first = text.find_first_not_of(Blanks);
    // Text of nothing but blanks has no first character to keep, and substr would throw if it were
    // given npos as its start.
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(Blanks);
    return text.substr(first, last - first + 1);
}

// Runs of blanks count as one separator, so "10   20" gives two words and no empty ones. The words
// point into `text` and are valid only as long as it is.
std::vector<std::string_view> Split(std::string_view text)
{
    std::vector<std::string_view> words;
    size_t at = text.find_first_not_of(Blanks);
    while (at != std::string_view::npos) {
        size_t end = text.find_first_of(Blanks, at);
        words.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        // `at` becomes npos, ending the loop, both when the word ran to the end of the text and
        // when only blanks follow it.
        at = end == std::string_view::npos ? end : text.find_first_not_of(Blanks, end);
    }
    return words;
}

std::optional<Vector2> ParsePoint(std::string_view x, std::string_view y)
{
    auto px = ParseDecimal(x);
    auto py = ParseDecimal(y);
    if (!px || !py)
        return std::nullopt;
    return Vector2 {static_cast<float>(*px), static_cast<float>(*py)};
}

// Each parser fills the command from the words after the command name (and,
// for names and paths, the whole rest of the line) and says whether they fit.
using ArgumentParser = bool (*)(ScriptCommand&, std::string_view rest, const std::vector<std::string_view>& words);

// Makes trailing words an error, so "up 10 20" is refused rather than having its numbers ignored.
bool NoArguments(ScriptCommand&, std::string_view, const std::vector<std::string_view>& words)
{
    return words.empty();
}

bool OnePoint(ScriptCommand& command, std::string_view, const std::vector<std::string_view>& words)
{
    // The count is checked before any word is indexed; the other parsers that read `words` keep
    // the same order.
    if (words.size() != 2)
        return false;
    auto point = ParsePoint(words[0], words[1]);
    if (!point)
        return false;
    command.From = *point;
    return true;
}

// "10 20 300 400 5" gives From (10, 20), To (300, 400) and Steps 5. The command is written only
// once all of it fits. Both drag commands share this parser and differ only in Kind.
bool DragArguments(ScriptCommand& command, std::string_view, const std::vector<std::string_view>& words)
{
    if (words.size() != 5)
        return false;
    auto from = ParsePoint(words[0], words[1]);
    auto to = ParsePoint(words[2], words[3]);
    auto steps = ParseWhole<int>(words[4]);
    if (!from || !to || !steps || *steps < 1)
        return false;
    command.From = *from;
    command.To = *to;
    command.Steps = *steps;
    return true;
}

// Spread is not a position: its x is the fingers' distance at the start and its y the distance at
// the end. "270 480 270 480 100 200 10" keeps the middle at (270, 480) while the distance goes
// from 100 to 200 in 10 steps. A distance of 0 is allowed, a negative one is not.
bool PinchArguments(ScriptCommand& command, std::string_view, const std::vector<std::string_view>& words)
{
    if (words.size() != 7)
        return false;
    auto from = ParsePoint(words[0], words[1]);
    auto to = ParsePoint(words[2], words[3]);
    auto spread = ParsePoint(words[4], words[5]);
    auto steps = ParseWhole<int>(words[6]);
    if (!from || !to || !spread || spread->x < 0 || spread->y < 0 || !steps || *steps < 1)
        return false;
    command.From = *from;
    command.To = *to;
    command.Spread = *spread;
    command.Steps = *steps;
    return true;
}

bool WheelArguments(ScriptCommand& command, std::string_view, const std::vector<std::string_view>& words)
{
    if (words.size() != 3)
        return false;
    auto at = ParsePoint(words[0], words[1]);
    auto notches = ParseDecimal(words[2]);
    if (!at || !notches || *notches == 0)
        return false;
    command.From = *at;
    command.Notches = static_cast<float>(*notches);
    return true;
}

// Object names and paths may hold spaces, so they are the rest of the line.
bool RestOfLine(ScriptCommand& command, std::string_view rest, const std::vector<std::string_view>&)
{
    // ParseScript has already trimmed `rest`, so blanks inside a name survive while those around
    // it do not.
    if (rest.empty())
        return false;
    command.Text = std::string(rest);
    return true;
}

// Serves both "wait" and "settle", which ParseScript tells apart by Kind. A wrong word count and
// an unreadable number both end up as an empty optional, so one test refuses them.
bool WaitArguments(ScriptCommand& command, std::string_view, const std::vector<std::string_view>& words)
{
    auto seconds = words.size() == 1 ? ParseDecimal(words[0]) : std::nullopt;
    if (!seconds || *seconds < 0)
        return false;
    command.Seconds = *seconds;
    return true;
}

bool FramesArguments(ScriptCommand& command, std::string_view, const std::vector<std::string_view>& words)
{
    auto frames = words.size() == 1 ? ParseWhole<int>(words[0]) : std::nullopt;
    if (!frames || *frames < 0)
        return false;
    command.Frames = *frames;
    return true;
}

struct CommandRule {
    std::string_view Name;
    // Set on the command by ParseScript before Parse runs, which lets several names share one
    // parser.
    ScriptCommandKind Kind;
    // What follows the name, for error messages; empty when nothing may.
    std::string_view Expects;
    ArgumentParser Parse;
};

// The size must match the number of entries: one too few would leave a blank rule with a null
// Parse, and an empty name in the list KnownCommands() builds.
constexpr std::array<CommandRule, 20> Rules {{
    {"down", ScriptCommandKind::Down, "X Y in window pixels", &OnePoint},
    {"move", ScriptCommandKind::Move, "X Y in window pixels", &OnePoint},
    {"up", ScriptCommandKind::Up, "", &NoArguments},
    {"down2", ScriptCommandKind::Down2, "X Y in window pixels", &OnePoint},
    {"move2", ScriptCommandKind::Move2, "X Y in window pixels", &OnePoint},
    {"up2", ScriptCommandKind::Up2, "", &NoArguments},
    {"tap", ScriptCommandKind::Tap, "X Y in window pixels", &OnePoint},
    {"drag", ScriptCommandKind::Drag, "X1 Y1 X2 Y2 in window pixels and STEPS, a whole number of 1 or more", &DragArguments},
    {"right-drag", ScriptCommandKind::RightDrag, "X1 Y1 X2 Y2 in window pixels and STEPS, a whole number of 1 or more", &DragArguments},
    {"pinch", ScriptCommandKind::Pinch,
        "X1 Y1 X2 Y2 (the fingers' middle) in window pixels, SPREAD1 SPREAD2 (their distance apart) in pixels of 0 or "
        "more, and STEPS, a whole number of 1 or more",
        &PinchArguments},
    {"wheel", ScriptCommandKind::Wheel, "X Y in window pixels and NOTCHES, a number other than 0 (positive zooms in)", &WheelArguments},
    {"tap-object", ScriptCommandKind::TapObject, "the NAME of an object or a Class.Operation", &RestOfLine},
    {"wait", ScriptCommandKind::Wait, "SECONDS, a number of 0 or more", &WaitArguments},
    {"frames", ScriptCommandKind::Frames, "N, a whole number of 0 or more", &FramesArguments},
    {"settle", ScriptCommandKind::Settle, "SECONDS, a number of 0 or more", &WaitArguments},
    {"pause", ScriptCommandKind::Pause, "", &NoArguments},
    {"resume", ScriptCommandKind::Resume, "", &NoArguments},
    {"screenshot", ScriptCommandKind::Screenshot, "a PATH for the PNG", &RestOfLine},
    {"dump", ScriptCommandKind::Dump, "a PATH for the scene dump", &RestOfLine},
    {"quit", ScriptCommandKind::Quit, "", &NoArguments},
}};

// The whole name must match, case included, so "down2" is not mistaken for "down" and "Tap" is
// unknown.
const CommandRule* FindRule(std::string_view name)
{
    for (const CommandRule& rule : Rules) {
        if (rule.Name == name)
            return &rule;
    }
    return nullptr;
}

// Built from the table, so the error for an unknown command lists new ones without further work.
std::string KnownCommands()
{
    std::string names;
    for (const CommandRule& rule : Rules) {
        if (!names.empty())
            names += ", ";
        names += rule.Name;
    }
    return names;
}

ScriptError ErrorAt(int line, const std::string& message)
{
    return {line, "line " + std::to_string(line) + ": " + message};
}

}

std::variant<Script, ScriptError> ParseScript(std::string_view text)
{
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    // Left in place, the mark would stick to the first word and make it an unknown command.
    if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark)
        text.remove_prefix(ByteOrderMark.size());

    Script script;
    int lineNumber = 0;
    while (!text.empty()) {
        // Counted before blank and comment lines are skipped, so the number agrees with what a
        // text editor shows.
        ++lineNumber;
        size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // A last line without '\n' uses up the remaining text, which ends the loop.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);

        // Everything from the first '#' is dropped, so "tap 10 20 # start" becomes "tap 10 20".
        // This holds inside names and paths too: they cannot contain a '#'.
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty())
            continue;

        size_t nameEnd = line.find_first_of(Blanks);
        std::string_view name = line.substr(0, nameEnd);
        // A bare command such as "up" has no blank after its name; substr(npos) would throw, so
        // its rest is set to empty instead.
        std::string_view rest = nameEnd == std::string_view::npos ? std::string_view {} : Trim(line.substr(nameEnd));
        std::string quotedLine = "'" + std::string(line) + "'";

        const CommandRule* rule = FindRule(name);
        if (!rule)
            return ErrorAt(lineNumber, "unknown command '" + std::string(name) + "' in " + quotedLine + "; the commands are " + KnownCommands());

        // A new command for each line, so no argument carries over from the line before.
        ScriptCommand command;
        command.Kind = rule->Kind;
        command.Line = lineNumber;
        // The parser gets the rest both whole and split, since names and paths need their inner
        // blanks and numbers do not.
        if (!rule->Parse(command, rest, Split(rest))) {
            std::string quotedName = "'" + std::string(rule->Name) + "'";
            if (rule->Expects.empty())
                return ErrorAt(lineNumber, quotedName + " takes nothing after it, got " + quotedLine);
            return ErrorAt(lineNumber, quotedName + " expects " + std::string(rule->Expects) + ", got " + quotedLine);
        }
        script.Commands.push_back(std::move(command));
    }
    return script;
}

std::variant<Script, ScriptError> LoadScriptFile(const std::string& path)
{
    std::error_code error;
    // On some systems a folder opens like a file and fails only when read, so it is caught here.
    // With the error_code overload a missing path gives false instead of an exception, and the
    // open below reports it.
    if (std::filesystem::is_directory(path, error))
        return ScriptError {0, "cannot read script '" + path + "': it is a folder, not a file"};
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return ScriptError {0, "cannot open script '" + path + "': " + std::generic_category().message(errno)};
    std::ostringstream contents;
    contents << file.rdbuf();
    // An empty file sets the fail bit on `contents`, not the bad bit on `file`, so it passes and
    // gives a script with no commands.
    if (file.bad())
        return ScriptError {0, "cannot read script '" + path + "'"};
    // The temporary string lives until the call has returned, which keeps ParseScript's views
    // valid.
    return ParseScript(contents.str());
}
