/*
 * Plays small text scripts through ScriptRunner and checks what reaches the host and on which
 * frame. A fake host stamps each call with its current frame number and appends it to one list,
 * which the tests compare with the expected timeline. The fixture parses a script, makes a fresh
 * runner and calls BeginFrame once per frame until the runner is finished. Tests that must change
 * something between frames, such as background work ending, drive the runner by hand and have to
 * advance the host's frame number themselves.
 */
#include "platform/run/ScriptRunner.h"

#include "platform/core/BackgroundWork.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <vector>

namespace {

// Records every call as "FRAME what", so a test reads the whole run at once.
class FakeHost : public ScriptHost {
public:
    // The primary pointer's calls read "down", the second finger's "down2",
    // the pan button's "down-pan", and so on.
    void PointerDown(Vector2 p, PointerId pointer) override { Record("down" + Suffix(pointer) + " " + Format(p)); }
    // Keeps the primary pointer's last position as raw floats too, since the recorded text is
    // rounded.
    void PointerMove(Vector2 p, PointerId pointer) override
    {
        Record("move" + Suffix(pointer) + " " + Format(p));
        if (pointer == PointerId::Primary)
            LastMove = p;
    }
    void PointerUp(PointerId pointer) override { Record("up" + Suffix(pointer)); }
    // Four characters of the number are enough here: -2 prints as "-2.000000" and is cut to
    // "-2.0".
    void Wheel(Vector2 p, float notches) override { Record("wheel " + Format(p) + " " + std::to_string(notches).substr(0, 4)); }
    // The lookup is recorded even when it finds nothing, so a test can see on which frame it was
    // made.
    std::optional<Vector2> FindTapTarget(const std::string& name) override
    {
        Record("find " + name);
        auto it = Targets.find(name);
        return it == Targets.end() ? std::nullopt : std::optional<Vector2>(it->second);
    }
    void SetPaused(bool paused) override { Record(paused ? "pause" : "resume"); }
    void RequestScreenshot(const std::string& path) override { Record("screenshot " + path); }
    void RequestDump(const std::string& path) override { Record("dump " + path); }
    // A round height makes the flip from script to engine coordinates easy to read: y 20 becomes
    // 1000 - 20 = 980.
    int WindowHeight() const override { return 1000; }
    double FrameStep() const override { return 1.0 / 60.0; }

    // Set by whoever drives the runner, before BeginFrame, so that calls carry the right number.
    int Frame = 0;
    // Grows across plays; a test that plays a second script clears it first if it compares the
    // whole list.
    std::vector<std::string> Calls;
    std::map<std::string, Vector2> Targets;
    Vector2 LastMove;

private:
    static std::string Suffix(PointerId pointer)
    {
        return pointer == PointerId::Second ? "2" : pointer == PointerId::Pan ? "-pan" : "";
    }
    static std::string Format(Vector2 p)
    {
        char text[64];
        // %g drops trailing zeros, so 10 reads "10" and 30.5 stays "30.5", but it keeps only six
        // significant digits.
        std::snprintf(text, sizeof text, "%g,%g", static_cast<double>(p.x), static_cast<double>(p.y));
        return text;
    }
    void Record(const std::string& what) { Calls.push_back(std::to_string(Frame) + " " + what); }
};

class ScriptRunnerTest : public testing::Test {
protected:
    // Plays the script until it finishes; returns the frame whose BeginFrame
    // found it finished.
    int Play(const char* text, int maxFrames = 1000)
    {
        // Returns 0 for a script that doesn't parse and -1 for one still running after maxFrames.
        // ASSERT macros need a function returning void, hence the EXPECT and the explicit return.
        auto parsed = ParseScript(text);
        EXPECT_TRUE(std::holds_alternative<Script>(parsed));
        if (!std::holds_alternative<Script>(parsed))
            return 0;
        // The runner stays in the fixture after the play, so tests can still ask it about failure
        // or quitting.
        m_runner.emplace(std::get<Script>(std::move(parsed)));
        for (m_host.Frame = 1; m_host.Frame <= maxFrames; ++m_host.Frame) {
            m_runner->BeginFrame(m_host);
            if (m_runner->IsFinished())
                return m_host.Frame;
        }
        return -1;
    }

    FakeHost m_host;
    std::optional<ScriptRunner> m_runner;
};

TEST_F(ScriptRunnerTest, PointerCommandsTakeAFrameEachInEngineCoordinates)
{
    // A tap takes two frames, down on 4 and up on 5, so the script is found finished on 6.
    int finishedAt = Play("down 10 20\nmove 30.5 999\nup\ntap 0 1000\n");
    std::vector<std::string> expected {"1 down 10,980", "2 move 30.5,1", "3 up", "4 down 0,0", "5 up"};
    EXPECT_EQ(m_host.Calls, expected);
    EXPECT_EQ(finishedAt, 6);
}

TEST_F(ScriptRunnerTest, DragMovesEvenlyAndEndsExactlyAtTheEndPoint)
{
    // The press and the release have frames of their own around the moves, so 4 steps take 6
    // frames. Each move covers a quarter of the way: 10 across and 20 down.
    Play("drag 0 0 40 80 4");
    std::vector<std::string> expected {"1 down 0,1000", "2 move 10,980", "3 move 20,960", "4 move 30,940", "5 move 40,920", "6 up"};
    EXPECT_EQ(m_host.Calls, expected);

    m_host.Calls.clear();
    Play("drag 5 5 6 6 1");
    expected = {"1 down 5,995", "2 move 6,994", "3 up"};
    EXPECT_EQ(m_host.Calls, expected);

    // Steps that do not divide the distance evenly still land on the point,
    // where from + (to - from) * 1 would miss it by a rounding step.
    Play("drag 0.3 0.7 1.85 1.85 3");
    // Compares the stored floats, because the recorded text would hide a rounding step.
    EXPECT_EQ(m_host.LastMove, (Vector2 {1.85f, 1000.0f - 1.85f}));
}

TEST_F(ScriptRunnerTest, SecondFingerPanButtonAndWheelGoToTheirOwnPointers)
{
    int finishedAt = Play("down 10 20\ndown2 30 40\nmove2 31 41\nup2\nup\nwheel 5 6 -2\nright-drag 0 0 20 40 2\n");
    std::vector<std::string> expected {"1 down 10,980", "2 down2 30,960", "3 move2 31,959", "4 up2", "5 up",
        "6 wheel 5,994 -2.0", "7 down-pan 0,1000", "8 move-pan 10,980", "9 move-pan 20,960", "10 up-pan"};
    EXPECT_EQ(m_host.Calls, expected);
    EXPECT_EQ(finishedAt, 11);
}

// Both fingers move in the same frame, level about their middle, so the
// middle and the spread follow the line exactly.
TEST_F(ScriptRunnerTest, PinchMovesBothFingersEveryFrame)
{
    // The middle goes from 100,200 to 120,220 while the spread grows from 40 to 120. Halfway the
    // middle is 110,210 and the spread 80, which puts the fingers at 70 and 150.
    int finishedAt = Play("pinch 100 200 120 220 40 120 2\n");
    std::vector<std::string> expected {"1 down 80,800", "1 down2 120,800", "2 move 70,790", "2 move2 150,790",
        "3 move 60,780", "3 move2 180,780", "4 up", "4 up2"};
    EXPECT_EQ(m_host.Calls, expected);
    EXPECT_EQ(finishedAt, 5);
}

TEST_F(ScriptRunnerTest, WaitsLastWholeFramesOfTheStep)
{
    struct Case {
        const char* Script;
        int DownFrame; // the frame of the tap after the wait
    };
    // Part of a frame counts as a whole one: 0.02 s is 1.2 frames, so the wait takes 2 and the tap
    // lands on 3. A hair above a whole number must not add a frame.
    const Case cases[] = {
        {"wait 0.5\ntap 1 1", 31},
        {"wait 1\ntap 1 1", 61},
        {"wait 4.15\ntap 1 1", 250}, // 4.15 s over 1/60 s comes out a hair above 249
        {"wait 0.01\ntap 1 1", 2},
        {"wait 0.02\ntap 1 1", 3},
        {"wait 0\ntap 1 1", 1},
        {"frames 5\ntap 1 1", 6},
        {"frames 0\ntap 1 1", 1},
        {"tap 1 1\nwait 0.05\ntap 1 1", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script);
        m_host.Calls.clear();
        Play(c.Script);
        ASSERT_FALSE(m_host.Calls.empty());
        // Each tap records a down and an up, so the last call but one is the final tap's down.
        EXPECT_EQ(m_host.Calls[m_host.Calls.size() - 2], std::to_string(c.DownFrame) + " down 1,999");
    }
}

// A settle goes on while the game's threads have work, ends five quiet
// frames after it is done, and gives up (logged) after its seconds.
TEST_F(ScriptRunnerTest, SettleWaitsForTheBackgroundWork)
{
    // The test stands in for a working thread, so it steps the frames by hand to end the work
    // partway through.
    BackgroundWork::Started();
    auto parsed = ParseScript("settle 30\ntap 1 1");
    ASSERT_TRUE(std::holds_alternative<Script>(parsed));
    m_runner.emplace(std::get<Script>(std::move(parsed)));
    for (m_host.Frame = 1; m_host.Frame <= 4; ++m_host.Frame)
        m_runner->BeginFrame(m_host);
    EXPECT_TRUE(m_host.Calls.empty()) << "the work is still running";
    BackgroundWork::Finished();
    for (; m_host.Frame <= 8; ++m_host.Frame)
        m_runner->BeginFrame(m_host);
    EXPECT_TRUE(m_host.Calls.empty()) << "four quiet frames are not enough";
    // The loop left the frame number at 9 and it isn't advanced between these two calls, so
    // whatever either of them sends is stamped 9.
    m_runner->BeginFrame(m_host);
    m_runner->BeginFrame(m_host);
    ASSERT_FALSE(m_host.Calls.empty());
    EXPECT_EQ(m_host.Calls.front(), "9 down 1,999");

    // This work doesn't finish until the play is over, so only the time limit can end the settle.
    // The log is cleared so that the search below sees just this run's lines.
    BackgroundWork::Started();
    m_host.Calls.clear();
    Debug::ClearLines();
    const int end = Play("settle 0.05\ntap 1 1");
    BackgroundWork::Finished();
    // Also catches the -1 of a play that never finished.
    EXPECT_GT(end, 1);
    EXPECT_LT(end, 100) << "a settle that cannot end goes on after its seconds";
    ASSERT_FALSE(m_host.Calls.empty());
    bool logged = false;
    for (const std::string& line : Debug::Lines())
        logged |= line.find("has not settled in") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(ScriptRunnerTest, TapObjectLooksUpItsTargetWhenItRuns)
{
    // Targets are already in engine coordinates, so 200 arrives unflipped. The lookup and the
    // press share frame 3, after the two waited frames.
    m_host.Targets["Image 3"] = {100, 200};
    int finishedAt = Play("frames 2\ntap-object Image 3\n");
    std::vector<std::string> expected {"3 find Image 3", "3 down 100,200", "4 up"};
    EXPECT_EQ(m_host.Calls, expected);
    EXPECT_EQ(finishedAt, 5);
    EXPECT_FALSE(m_runner->Failure());
}

TEST_F(ScriptRunnerTest, MissingTapTargetFailsAndStopsAtOnce)
{
    // The failure ends the script on the very frame of the lookup, so the last tap is never sent.
    // The message counts script lines from 1.
    int finishedAt = Play("tap 1 1\ntap-object Painter.BucketButton\ntap 2 2\n");
    std::vector<std::string> expected {"1 down 1,999", "2 up", "3 find Painter.BucketButton"};
    EXPECT_EQ(m_host.Calls, expected);
    EXPECT_EQ(finishedAt, 3);
    EXPECT_EQ(m_runner->Failure(), "line 2: no active object or control named 'Painter.BucketButton'");
}

TEST_F(ScriptRunnerTest, PauseSharesTheFrameButCapturesEndIt)
{
    // A capture shows the frame as the commands before it left it: the
    // input of the next command starts a frame later.
    int finishedAt = Play("pause\nscreenshot a.png\ndump d.json\nresume\ntap 5 5\nscreenshot b.png\n");
    // Pause shares frame 1 with the screenshot, which ends it; the dump then has frame 2 to
    // itself, and resume shares frame 3 with the press.
    std::vector<std::string> expected {
        "1 pause", "1 screenshot a.png", "2 dump d.json", "3 resume", "3 down 5,995", "4 up", "5 screenshot b.png"};
    EXPECT_EQ(m_host.Calls, expected);
    // The trailing screenshot's frame is drawn before the script counts as done.
    EXPECT_EQ(finishedAt, 6);
}

TEST_F(ScriptRunnerTest, QuitStopsTheScriptAfterItsFrame)
{
    auto parsed = ParseScript("tap 1 1\nscreenshot last.png\nquit\ntap 2 2\n");
    ASSERT_TRUE(std::holds_alternative<Script>(parsed));
    ScriptRunner runner(std::get<Script>(std::move(parsed)));
    // Covers the tap and the screenshot, and leaves the frame number at 4, where quit is reached.
    for (m_host.Frame = 1; m_host.Frame <= 3; ++m_host.Frame)
        runner.BeginFrame(m_host);
    EXPECT_FALSE(runner.QuitRequested());

    runner.BeginFrame(m_host);
    EXPECT_TRUE(runner.QuitRequested());
    // The quit is requested one frame before the script counts as finished.
    EXPECT_FALSE(runner.IsFinished());
    ++m_host.Frame;
    runner.BeginFrame(m_host);
    EXPECT_TRUE(runner.IsFinished());
    std::vector<std::string> expected {"1 down 1,999", "2 up", "3 screenshot last.png"};
    EXPECT_EQ(m_host.Calls, expected);
}

TEST_F(ScriptRunnerTest, EmptyScriptFinishesOnTheFirstFrame)
{
    // A script with only a comment has nothing to run, and running out of commands is not a quit
    // request.
    EXPECT_EQ(Play("# nothing\n"), 1);
    EXPECT_TRUE(m_host.Calls.empty());
    EXPECT_FALSE(m_runner->QuitRequested());
}

}
