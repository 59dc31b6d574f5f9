#pragma once

#include "platform/core/Input.h"
#include "platform/core/Math.h"
#include "platform/run/Script.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// What the runner drives: the running game, or a fake in tests.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    // Engine coords: origin bottom-left. The primary pointer is the first
    // finger or the main mouse button, Second the second finger, Pan the
    // right mouse button.
    virtual void PointerDown(Vector2 enginePos, PointerId pointer) = 0;
    virtual void PointerMove(Vector2 enginePos, PointerId pointer) = 0;
    virtual void PointerUp(PointerId pointer) = 0;
    virtual void Wheel(Vector2 enginePos, float notches) = 0;
    // Centre in engine coords of the first active object of that name, or of
    // the first active control bound to "Class.Operation"; nullopt if none.
    virtual std::optional<Vector2> FindTapTarget(const std::string& nameOrOperation) = 0;
    virtual void SetPaused(bool paused) = 0;
    virtual void RequestScreenshot(const std::string& path) = 0; // taken after this frame is drawn
    virtual void RequestDump(const std::string& path) = 0;       // taken after this frame is drawn
    // Window pixels have the origin at the top-left, engine pixels at the
    // bottom-left; the height converts one into the other.
    virtual int WindowHeight() const = 0;
    virtual double FrameStep() const = 0; // seconds per frame, for wait
};

// Plays a script one frame at a time. Frames each command uses:
//
//   down / move / up           1
//   down2 / move2 / up2        1, the second finger
//   wheel X Y NOTCHES          1
//   tap X Y                    2: down, up
//   tap-object NAME            2: down at the target's centre (looked up then), up
//   drag X1 Y1 X2 Y2 STEPS     STEPS + 2: down at 1, STEPS evenly spaced moves
//                              ending exactly at 2, up
//   right-drag X1 Y1 X2 Y2 STEPS
//                              the same with the right mouse button
//   pinch X1 Y1 X2 Y2 S1 S2 STEPS
//                              STEPS + 2: two fingers side by side, the first
//                              on the left, their middle at 1 and S1 apart,
//                              go down together; STEPS moves of both in the
//                              same frame bring the middle evenly to 2 and
//                              the spread to S2; both go up together
//   wait S                     S / FrameStep() rounded up, no input
//   frames N                   N, no input
//   pause / resume / screenshot / dump / quit
//                              0: the next command runs in the same frame
//
// quit ends the script: QuitRequested() turns true and the caller stops once
// that frame is done.
class ScriptRunner {
public:
    explicit ScriptRunner(Script script);

    // Called once per frame at the start of input processing.
    void BeginFrame(ScriptHost& host);

    // True from the BeginFrame after the last command ran (so the frame of
    // the last command completes normally), or at once on a failure.
    bool IsFinished() const { return m_finished; }
    bool QuitRequested() const { return m_quitRequested; }
    // Set when a tap-object found no target; already written to the debug
    // log. The run should end with exit status 1.
    std::optional<std::string> Failure() const { return m_failure; }

private:
    // Plays this frame's part of the command; true if it used up the frame.
    bool Step(const ScriptCommand& command, ScriptHost& host);
    void NextCommand();
    void Fail(std::string message);
    int64_t WaitFrames(const ScriptCommand& command, const ScriptHost& host);

    Script m_script;
    size_t m_index = 0;
    // Frames the current command has used so far.
    int64_t m_frameInCommand = 0;
    // Length of the current wait or frames command, fixed when it starts.
    int64_t m_waitFrames = 0;
    // A settle: when it began, and the frames in a row without background work.
    std::chrono::steady_clock::time_point m_settleStart;
    int m_quietFrames = 0;
    bool m_finished = false;
    bool m_quitRequested = false;
    bool m_warnedAboutFrameStep = false;
    std::optional<std::string> m_failure;
};
