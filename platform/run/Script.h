#pragma once

#include "platform/core/Math.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

enum class ScriptCommandKind {
    Down,       // From
    Move,       // From
    Up,
    Down2,      // From: the second finger
    Move2,      // From
    Up2,
    Tap,        // From
    Drag,       // From, To, Steps
    RightDrag,  // From, To, Steps: with the right mouse button
    Pinch,      // From, To (the fingers' middle), Spread, Steps
    Wheel,      // From, Notches
    TapObject,  // Text: an object name or "Class.Operation"
    Wait,       // Seconds
    Frames,     // Frames
    Settle,     // Seconds: at most, of real time
    Pause,
    Resume,
    Screenshot, // Text: path
    Dump,       // Text: path
    Quit,
};

// One line of a script. Points stay in window pixels (origin top-left) as
// written; the runner converts them when it plays them, against the window
// height of that moment.
struct ScriptCommand {
    ScriptCommandKind Kind = ScriptCommandKind::Up;
    int Line = 0;
    Vector2 From;
    Vector2 To;
    int Steps = 0;
    // The fingers' distance apart at the start and at the end, in pixels.
    Vector2 Spread;
    // Positive turns the wheel away from the user.
    float Notches = 0;
    double Seconds = 0;
    int Frames = 0;
    std::string Text;
};

struct Script {
    std::vector<ScriptCommand> Commands;
};

// The first malformed line; message starts with "line N: " and quotes the
// line. Line 0 means the file itself could not be read.
struct ScriptError {
    int line = 0;
    std::string message;
};

// Nothing is logged here: a bad script stops the run before its first frame,
// and the caller reports the message.
[[nodiscard]] std::variant<Script, ScriptError> ParseScript(std::string_view text);
[[nodiscard]] std::variant<Script, ScriptError> LoadScriptFile(const std::string& path);
