#include "platform/run/ScriptRunner.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>
#include <string>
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
        host.PointerDown(ToEngine(command.From, host));
        NextCommand();
        return true;
    case ScriptCommandKind::Move:
        host.PointerMove(ToEngine(command.From, host));
        NextCommand();
        return true;
    case ScriptCommandKind::Up:
        host.PointerUp();
        NextCommand();
        return true;
    case ScriptCommandKind::Tap:
        if (frame == 0) {
            host.PointerDown(ToEngine(command.From, host));
        } else {
            host.PointerUp();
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
            host.PointerDown(*target);
        } else {
            host.PointerUp();
            NextCommand();
        }
        return true;
    case ScriptCommandKind::Drag:
        if (frame == 0) {
            host.PointerDown(ToEngine(command.From, host));
        } else if (frame < command.Steps) {
            float t = static_cast<float>(frame) / static_cast<float>(command.Steps);
            Vector2 at {Mathf::Lerp(command.From.x, command.To.x, t), Mathf::Lerp(command.From.y, command.To.y, t)};
            host.PointerMove(ToEngine(at, host));
        } else if (frame == command.Steps) {
            // Exactly the end point, with no rounding left over from the steps.
            host.PointerMove(ToEngine(command.To, host));
        } else {
            host.PointerUp();
            NextCommand();
        }
        return true;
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
