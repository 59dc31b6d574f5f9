/*
 * Checks how script text becomes a list of commands, and how bad text becomes an error that names
 * its line. ParseScript and LoadScriptFile both return a variant holding a Script or a
 * ScriptError, so a test first asserts which one it got and then reads it. Small builder functions
 * make the expected commands for a table, and each parsed command is compared with its row field
 * by field. The file loading test works on real paths inside a scratch directory that lives as
 * long as the test.
 */
#include "platform/run/Script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// One row of the table: a single script line and the one command it must parse to.
struct CommandCase {
    const char* Line;
    ScriptCommand Expected; // Line number is always 1 here
};

// Fields without a parameter here (text, spread, notches, seconds, frames) keep the defaults of
// ScriptCommand. Comparing them later therefore also checks that the parser leaves alone what a
// command does not use: 'up' must come back with default points and steps.
ScriptCommand Make(ScriptCommandKind kind, Vector2 from = {}, Vector2 to = {}, int steps = 0)
{
    ScriptCommand command;
    command.Kind = kind;
    command.Line = 1;
    command.From = from;
    command.To = to;
    command.Steps = steps;
    return command;
}

// For commands whose argument is the rest of the line, kept as one string even when it contains
// spaces.
ScriptCommand WithText(ScriptCommandKind kind, const char* text)
{
    ScriptCommand command = Make(kind);
    command.Text = text;
    return command;
}

// The two points are the middle between the fingers at the start and at the end. Spread holds the
// finger distance at the start in its first component and at the end in its second, so {40, 120}
// moves the fingers apart.
ScriptCommand Pinching(Vector2 from, Vector2 to, Vector2 spread, int steps)
{
    ScriptCommand command = Make(ScriptCommandKind::Pinch, from, to, steps);
    command.Spread = spread;
    return command;
}

// The position goes into From, while To and Steps keep their defaults. The sign of the notches is
// the direction, positive zooming in, and fractions such as -0.5 are valid.
ScriptCommand Wheeling(Vector2 at, float notches)
{
    ScriptCommand command = Make(ScriptCommandKind::Wheel, at);
    command.Notches = notches;
    return command;
}

// Takes a double because waits may be fractions of a second, while Counting takes whole frames.
ScriptCommand Waiting(double seconds)
{
    ScriptCommand command = Make(ScriptCommandKind::Wait);
    command.Seconds = seconds;
    return command;
}

ScriptCommand Counting(int frames)
{
    ScriptCommand command = Make(ScriptCommandKind::Frames);
    command.Frames = frames;
    return command;
}

TEST(ScriptTest, ParsesEveryCommand)
{
    using K = ScriptCommandKind;
    // The rows also pin down the number and spacing rules. Digits may be missing on one side of
    // the point ('.5', '7.'), tabs and repeated spaces separate like one space, and a trailing
    // carriage return or comment is dropped. Free text keeps its inner spaces but loses the blanks
    // around it, so 'Image 3' stays whole and the name before '# the bucket' ends at its last
    // letter. Zero is valid for wait, frames and both pinch spreads.
    const CommandCase cases[] = {
        {"down 10 20", Make(K::Down, {10, 20})},
        {"move 1.5 -2.25", Make(K::Move, {1.5f, -2.25f})},
        {"up", Make(K::Up)},
        {"tap .5 7.", Make(K::Tap, {0.5f, 7})},
        {"  tap\t3  4   # trailing comment", Make(K::Tap, {3, 4})},
        {"tap 3 4\r", Make(K::Tap, {3, 4})},
        {"drag 0 0 100.5 50 4", Make(K::Drag, {0, 0}, {100.5f, 50}, 4)},
        {"drag 1 2 3 4 1", Make(K::Drag, {1, 2}, {3, 4}, 1)},
        {"down2 10 20", Make(K::Down2, {10, 20})},
        {"move2 -1 2.5", Make(K::Move2, {-1, 2.5f})},
        {"up2", Make(K::Up2)},
        {"right-drag 1 2 30 40 5", Make(K::RightDrag, {1, 2}, {30, 40}, 5)},
        {"pinch 270 400 280 410 40 120 10", Pinching({270, 400}, {280, 410}, {40, 120}, 10)},
        {"pinch 1 2 1 2 0 0 1", Pinching({1, 2}, {1, 2}, {0, 0}, 1)},
        {"wheel 100 200 3", Wheeling({100, 200}, 3)},
        {"wheel 100 200 -0.5", Wheeling({100, 200}, -0.5f)},
        {"tap-object Image 3", WithText(K::TapObject, "Image 3")},
        {"tap-object   Painter.BucketButton  # the bucket", WithText(K::TapObject, "Painter.BucketButton")},
        {"wait 0.5", Waiting(0.5)},
        {"wait 0", Waiting(0)},
        {"frames 12", Counting(12)},
        {"frames 0", Counting(0)},
        {"pause", Make(K::Pause)},
        {"resume", Make(K::Resume)},
        {"screenshot out/shot 1.png", WithText(K::Screenshot, "out/shot 1.png")},
        {"dump scene.json", WithText(K::Dump, "scene.json")},
        {"quit", Make(K::Quit)},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.Line);
        auto result = ParseScript(c.Line);
        // The streamed message is evaluated only when the assertion fails, so
        // std::get<ScriptError> does not throw on a successful parse.
        ASSERT_TRUE(std::holds_alternative<Script>(result)) << std::get<ScriptError>(result).message;
        const auto& commands = std::get<Script>(result).Commands;
        // Must stop the test on failure, since the next line indexes the first element.
        ASSERT_EQ(commands.size(), 1u);
        const ScriptCommand& got = commands[0];
        EXPECT_EQ(got.Kind, c.Expected.Kind);
        EXPECT_EQ(got.Line, 1);
        EXPECT_EQ(got.From, c.Expected.From);
        EXPECT_EQ(got.To, c.Expected.To);
        EXPECT_EQ(got.Steps, c.Expected.Steps);
        EXPECT_EQ(got.Seconds, c.Expected.Seconds);
        EXPECT_EQ(got.Frames, c.Expected.Frames);
        EXPECT_EQ(got.Text, c.Expected.Text);
        EXPECT_EQ(got.Spread, c.Expected.Spread);
        EXPECT_EQ(got.Notches, c.Expected.Notches);
    }
}

TEST(ScriptTest, SkipsCommentsAndBlankLinesButKeepsLineNumbers)
{
    auto result = ParseScript("\xEF\xBB\xBF# start on the home screen\n"
                              "\n"
                              "tap 1 2\r\n"
                              "   \t\n"
                              "# wait for the panel\n"
                              "wait 1 # a second\n"
                              "quit");
    ASSERT_TRUE(std::holds_alternative<Script>(result)) << std::get<ScriptError>(result).message;
    const auto& commands = std::get<Script>(result).Commands;
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].Kind, ScriptCommandKind::Tap);
    EXPECT_EQ(commands[0].Line, 3);
    EXPECT_EQ(commands[1].Kind, ScriptCommandKind::Wait);
    EXPECT_EQ(commands[1].Line, 6);
    EXPECT_EQ(commands[2].Kind, ScriptCommandKind::Quit);
    EXPECT_EQ(commands[2].Line, 7);

    // A script without commands is a success with an empty list, not an error.
    auto empty = ParseScript("# nothing to do\n\n");
    ASSERT_TRUE(std::holds_alternative<Script>(empty));
    EXPECT_TRUE(std::get<Script>(empty).Commands.empty());
}

// Compares the whole message, so a change to the wording or to the list of command names in the
// parser has to be repeated here.
TEST(ScriptTest, MalformedLinesReportTheFirstBadLine)
{
    struct Case {
        const char* Text;
        int Line;
        const char* Message;
    };
    const Case cases[] = {
        {"# header\n\nup\ntap 10\n", 4, "line 4: 'tap' expects X Y in window pixels, got 'tap 10'"},
        {"tap 10 20 30", 1, "line 1: 'tap' expects X Y in window pixels, got 'tap 10 20 30'"},
        {"down x 5", 1, "line 1: 'down' expects X Y in window pixels, got 'down x 5'"},
        {"move 1,5 2", 1, "line 1: 'move' expects X Y in window pixels, got 'move 1,5 2'"},
        {"tap 1e3 2", 1, "line 1: 'tap' expects X Y in window pixels, got 'tap 1e3 2'"},
        {"drag 0 0 10 10 0", 1, "line 1: 'drag' expects X1 Y1 X2 Y2 in window pixels and STEPS, a whole number of 1 or more, got 'drag 0 0 10 10 0'"},
        {"drag 0 0 10 10 2.5", 1, "line 1: 'drag' expects X1 Y1 X2 Y2 in window pixels and STEPS, a whole number of 1 or more, got 'drag 0 0 10 10 2.5'"},
        {"drag 0 0 10 10", 1, "line 1: 'drag' expects X1 Y1 X2 Y2 in window pixels and STEPS, a whole number of 1 or more, got 'drag 0 0 10 10'"},
        {"tap-object   # nothing left", 1, "line 1: 'tap-object' expects the NAME of an object or a Class.Operation, got 'tap-object'"},
        {"wait -1", 1, "line 1: 'wait' expects SECONDS, a number of 0 or more, got 'wait -1'"},
        {"wait", 1, "line 1: 'wait' expects SECONDS, a number of 0 or more, got 'wait'"},
        {"wait 1 2", 1, "line 1: 'wait' expects SECONDS, a number of 0 or more, got 'wait 1 2'"},
        {"frames -2", 1, "line 1: 'frames' expects N, a whole number of 0 or more, got 'frames -2'"},
        {"frames 1.5", 1, "line 1: 'frames' expects N, a whole number of 0 or more, got 'frames 1.5'"},
        {"up 3", 1, "line 1: 'up' takes nothing after it, got 'up 3'"},
        {"up2 1 1", 1, "line 1: 'up2' takes nothing after it, got 'up2 1 1'"},
        {"down2 4", 1, "line 1: 'down2' expects X Y in window pixels, got 'down2 4'"},
        {"right-drag 0 0 10 10 0", 1, "line 1: 'right-drag' expects X1 Y1 X2 Y2 in window pixels and STEPS, a whole number of 1 or more, got 'right-drag 0 0 10 10 0'"},
        {"wheel 1 2 0", 1, "line 1: 'wheel' expects X Y in window pixels and NOTCHES, a number other than 0 (positive zooms in), got 'wheel 1 2 0'"},
        {"wheel 1 2", 1, "line 1: 'wheel' expects X Y in window pixels and NOTCHES, a number other than 0 (positive zooms in), got 'wheel 1 2'"},
        {"pinch 1 2 3 4 -5 6 7", 1, "line 1: 'pinch' expects X1 Y1 X2 Y2 (the fingers' middle) in window pixels, SPREAD1 SPREAD2 (their distance apart) in pixels of 0 or more, and STEPS, a whole number of 1 or more, got 'pinch 1 2 3 4 -5 6 7'"},
        {"pinch 1 2 3 4 5 6 0", 1, "line 1: 'pinch' expects X1 Y1 X2 Y2 (the fingers' middle) in window pixels, SPREAD1 SPREAD2 (their distance apart) in pixels of 0 or more, and STEPS, a whole number of 1 or more, got 'pinch 1 2 3 4 5 6 0'"},
        {"pinch 1 2 3 4 5 6", 1, "line 1: 'pinch' expects X1 Y1 X2 Y2 (the fingers' middle) in window pixels, SPREAD1 SPREAD2 (their distance apart) in pixels of 0 or more, and STEPS, a whole number of 1 or more, got 'pinch 1 2 3 4 5 6'"},
        {"quit now", 1, "line 1: 'quit' takes nothing after it, got 'quit now'"},
        {"screenshot", 1, "line 1: 'screenshot' expects a PATH for the PNG, got 'screenshot'"},
        {"dump   ", 1, "line 1: 'dump' expects a PATH for the scene dump, got 'dump'"},
        {"tap 1 2\nTap 1 2\njump", 2,
            "line 2: unknown command 'Tap' in 'Tap 1 2'; the commands are down, move, up, down2, move2, up2, tap, drag, right-drag, pinch, wheel, tap-object, wait, frames, settle, pause, resume, screenshot, dump, quit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        auto result = ParseScript(c.Text);
        ASSERT_TRUE(std::holds_alternative<ScriptError>(result));
        EXPECT_EQ(std::get<ScriptError>(result).line, c.Line);
        EXPECT_EQ(std::get<ScriptError>(result).message, c.Message);
    }
}

// Gives a test a real directory to load scripts from and removes it with its contents afterwards.
class ScriptFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        m_dir = std::filesystem::temp_directory_path() / ("colour-meadow-script-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
};

TEST_F(ScriptFileTest, LoadsAFileAndReportsUnreadableOnesAsLineZero)
{
    std::string path = (m_dir / "demo.txt").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(path) << "tap 1 2\nquit\n";
    auto loaded = LoadScriptFile(path);
    ASSERT_TRUE(std::holds_alternative<Script>(loaded)) << std::get<ScriptError>(loaded).message;
    EXPECT_EQ(std::get<Script>(loaded).Commands.size(), 2u);

    // Two different failures: a path that does not exist, and a directory, which exists but cannot
    // be read as a file.
    for (const std::string& bad : {(m_dir / "missing.txt").string(), m_dir.string()}) {
        SCOPED_TRACE(bad);
        auto result = LoadScriptFile(bad);
        ASSERT_TRUE(std::holds_alternative<ScriptError>(result));
        // Script lines count from 1, so 0 tells a caller that the file itself failed and not one
        // of its lines.
        EXPECT_EQ(std::get<ScriptError>(result).line, 0);
        EXPECT_NE(std::get<ScriptError>(result).message.find("'" + bad + "'"), std::string::npos);
    }
}

}
