#include "platform/run/ScriptRunner.h"

#include "platform/core/BackgroundWork.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <utility>

namespace {

constexpr double FallbackFrameStep = 1.0 / 60.0;
// Seconds over a frame step are rarely whole in binary (0.5 / (1/60) comes
// out a hair above 30), so a sliver is forgiven before rounding up.
constexpr double WaitRoundingSlack = 1e-6;
// Keeps absurd waits finite; at 60 frames a second this is over 500 years.
constexpr double MaxWaitFrames = 1e12;

Vector2 ToEngine(Vector2 windowPos, const ScriptHost& host)
{
    return {windowPos.x, static_cast<float>(host.WindowHeight()) - windowPos.y};
}

Vector2 LerpPoint(Vector2 from, Vector2 to, float t) { return {Mathf::Lerp(from.x, to.x, t), Mathf::Lerp(from.y, to.y, t)}; }

// The drag's point at `frame` of STEPS moves: exactly the end at the last,
// with no rounding left over from the steps.
Vector2 DragPoint(const ScriptCommand& command, int64_t frame)
{
    if (frame >= command.Steps)
        return command.To;
    return LerpPoint(command.From, command.To, static_cast<float>(frame) / static_cast<float>(command.Steps));
}

// The two fingers of a pinch at `frame` (0 the press, Steps the last move),
// on a level line about their middle, the first on the left.
std::pair<Vector2, Vector2> PinchFingers(const ScriptCommand& command, int64_t frame)
{
    float t = frame >= command.Steps ? 1.0f : static_cast<float>(frame) / static_cast<float>(command.Steps);
    Vector2 middle = frame >= command.Steps ? command.To : LerpPoint(command.From, command.To, t);
    float half = (frame >= command.Steps ? command.Spread.y : Mathf::Lerp(command.Spread.x, command.Spread.y, t)) * 0.5f;
    return {{middle.x - half, middle.y}, {middle.x + half, middle.y}};
}

}

ScriptRunner::ScriptRunner(Script script)
    : m_script(std::move(script))
{
}

void ScriptRunner::BeginFrame(ScriptHost& host)
{
    if (m_finished)
        return;
    if (m_index >= m_script.Commands.size()) {
        m_finished = true;
        return;
    }
    while (m_index < m_script.Commands.size() && !m_finished) {
        if (Step(m_script.Commands[m_index], host))
            return;
    }
}

bool ScriptRunner::Step(const ScriptCommand& command, ScriptHost& host)
{
    int64_t frame = m_frameInCommand++;
    switch (command.Kind) {
    case ScriptCommandKind::Down:
    case ScriptCommandKind::Down2:
        host.PointerDown(ToEngine(command.From, host), command.Kind == ScriptCommandKind::Down ? PointerId::Primary : PointerId::Second);
        NextCommand();
        return true;
    case ScriptCommandKind::Move:
    case ScriptCommandKind::Move2:
        host.PointerMove(ToEngine(command.From, host), command.Kind == ScriptCommandKind::Move ? PointerId::Primary : PointerId::Second);
        NextCommand();
        return true;
    case ScriptCommandKind::Up:
    case ScriptCommandKind::Up2:
        host.PointerUp(command.Kind == ScriptCommandKind::Up ? PointerId::Primary : PointerId::Second);
        NextCommand();
        return true;
    case ScriptCommandKind::Wheel:
        host.Wheel(ToEngine(command.From, host), command.Notches);
        NextCommand();
        return true;
    case ScriptCommandKind::Tap:
        if (frame == 0) {
            host.PointerDown(ToEngine(command.From, host), PointerId::Primary);
        } else {
            host.PointerUp(PointerId::Primary);
            NextCommand();
        }
        return true;
    case ScriptCommandKind::TapObject:
        if (frame == 0) {
            // Looked up only now: the object may appear during earlier commands.
            std::optional<Vector2> target = host.FindTapTarget(command.Text);
            if (!target) {
                Fail("line " + std::to_string(command.Line) + ": no active object or control named '" + command.Text + "'");
                return true;
            }
            host.PointerDown(*target, PointerId::Primary);
        } else {
            host.PointerUp(PointerId::Primary);
            NextCommand();
        }
        return true;
    case ScriptCommandKind::Drag:
    case ScriptCommandKind::RightDrag: {
        const PointerId pointer = command.Kind == ScriptCommandKind::Drag ? PointerId::Primary : PointerId::Pan;
        if (frame == 0) {
            host.PointerDown(ToEngine(command.From, host), pointer);
        } else if (frame <= command.Steps) {
            host.PointerMove(ToEngine(DragPoint(command, frame), host), pointer);
        } else {
            host.PointerUp(pointer);
            NextCommand();
        }
        return true;
    }
    case ScriptCommandKind::Pinch: {
        if (frame > command.Steps) {
            host.PointerUp(PointerId::Primary);
            host.PointerUp(PointerId::Second);
            NextCommand();
            return true;
        }
        auto [first, second] = PinchFingers(command, frame);
        if (frame == 0) {
            host.PointerDown(ToEngine(first, host), PointerId::Primary);
            host.PointerDown(ToEngine(second, host), PointerId::Second);
        } else {
            host.PointerMove(ToEngine(first, host), PointerId::Primary);
            host.PointerMove(ToEngine(second, host), PointerId::Second);
        }
        return true;
    }
    case ScriptCommandKind::Wait:
    case ScriptCommandKind::Frames:
        if (frame == 0)
            m_waitFrames = WaitFrames(command, host);
        if (frame >= m_waitFrames) {
            NextCommand(); // only reached by a wait of zero frames
            return false;
        }
        if (frame + 1 == m_waitFrames)
            NextCommand();
        return true;
    case ScriptCommandKind::Settle: {
        // Frame by frame, at about the pace of a real window so that the
        // game's clock keeps to the threads', until the background work has
        // been done for a few frames in a row: the frame loop takes a result
        // and may hand out more work from it.
        constexpr int kQuietFramesNeeded = 5;
        const auto now = std::chrono::steady_clock::now();
        if (frame == 0) {
            m_settleStart = now;
            m_quietFrames = 0;
        }
        m_quietFrames = BackgroundWork::Running() == 0 ? m_quietFrames + 1 : 0;
        if (m_quietFrames >= kQuietFramesNeeded) {
            NextCommand();
            return true;
        }
        if (std::chrono::duration<double>(now - m_settleStart).count() >= command.Seconds) {
            Debug::Log("line " + std::to_string(command.Line) + ": the background work has not settled in "
                + std::to_string(command.Seconds) + " s; going on");
            NextCommand();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        return true;
    }
    case ScriptCommandKind::Pause:
        host.SetPaused(true);
        NextCommand();
        return false;
    case ScriptCommandKind::Resume:
        host.SetPaused(false);
        NextCommand();
        return false;
    // Both are taken when the frame ends; the next command waits for the
    // frame after, so that its input is not in the picture.
    case ScriptCommandKind::Screenshot:
        host.RequestScreenshot(command.Text);
        NextCommand();
        return true;
    case ScriptCommandKind::Dump:
        host.RequestDump(command.Text);
        NextCommand();
        return true;
    case ScriptCommandKind::Quit:
        m_quitRequested = true;
        m_index = m_script.Commands.size();
        m_frameInCommand = 0;
        return false;
    }
    // Unreachable with a valid kind; skipping keeps a corrupt command from
    // stalling the run forever.
    NextCommand();
    return false;
}

void ScriptRunner::NextCommand()
{
    ++m_index;
    m_frameInCommand = 0;
}

void ScriptRunner::Fail(std::string message)
{
    Debug::Log(message);
    m_failure = std::move(message);
    m_finished = true;
}

int64_t ScriptRunner::WaitFrames(const ScriptCommand& command, const ScriptHost& host)
{
    if (command.Kind == ScriptCommandKind::Frames)
        return command.Frames;
    double step = host.FrameStep();
    if (!(step > 0.0) || !std::isfinite(step)) {
        if (!m_warnedAboutFrameStep) {
            Debug::Log("Script wait: the frame step " + std::to_string(step) + " is not a positive number of seconds; counting waits at 1/60 s");
            m_warnedAboutFrameStep = true;
        }
        step = FallbackFrameStep;
    }
    double frames = std::ceil(command.Seconds / step - WaitRoundingSlack);
    if (!(frames > 0.0))
        return 0;
    return static_cast<int64_t>(std::min(frames, MaxWaitFrames));
}
