/*
 * Drives a whole headless game from a benchmark: it queues pointer events, runs the frames that
 * take them in, finds controls to tap and times single frames. Positions come in as window pixels
 * and pass through ToEngine, which flips y, on their way to the input queue. A queued event waits
 * until a frame runs, so the tap and stroke methods pair each event with one frame. Opening a
 * screen and settling run untimed frames and belong before a measurement.
 */
#include "ScreenSession.h"

#include "platform/core/BackgroundWork.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/ui/SceneDump.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {
// The screen transitions take about two seconds; a little more lets the
// fade and the opening shakes settle.
constexpr int kTransitionFrames = 180;
}

ScreenSession::ScreenSession(int width, int height)
    : m_width(width)
    , m_height(height)
{
    Debug::SetEchoToStderr(false);
    char folder[] = "/tmp/colour-meadow-bench-XXXXXX";
    // mkdtemp writes the final name over the Xs, so the template has to be a writable array and
    // not a literal.
    m_dataDir = mkdtemp(folder) ? folder : "/tmp";
    // Seeded before the game is built, so that random draws made during its start repeat from run
    // to run too.
    Random::Global().Seed(7);
    HeadlessGame::Setup setup;
    setup.Width = width;
    setup.Height = height;
    setup.NotificationsFile = m_dataDir + "/notifications.json";
    setup.Online = false;
    m_game = std::make_unique<HeadlessGame>(setup);
}

ScreenSession::~ScreenSession()
{
    // The game was given the path of this file, so it goes first; rmdir then needs the folder
    // empty.
    m_game.reset();
    std::remove((m_dataDir + "/notifications.json").c_str());
    rmdir(m_dataDir.c_str());
}

void ScreenSession::Tap(Vector2 at)
{
    engine().input().QueuePointerDown(ToEngine(at));
    RunFrames(1);
    // The release waits for a second frame, so that one whole frame runs with the pointer down.
    engine().input().QueuePointerUp(ToEngine(at));
    RunFrames(1);
}

void ScreenSession::Stroke(const std::vector<Vector2>& path)
{
    if (path.empty())
        return;
    engine().input().QueuePointerDown(ToEngine(path.front()));
    RunFrames(1);
    for (size_t i = 1; i < path.size(); ++i) {
        engine().input().QueuePointerMove(ToEngine(path[i]));
        RunFrames(1);
    }
    engine().input().QueuePointerUp(ToEngine(path.back()));
    RunFrames(1);
}

bool ScreenSession::OpenScreen(const std::string& operation)
{
    // Past the home screen's own opening first.
    RunFrames(kTransitionFrames);
    auto centre = FindTapTarget(operation, m_width, m_height);
    if (!centre)
        return false;
    // The target is measured from the bottom and Tap takes window pixels from the top. At height
    // 1920 a centre at y 500 becomes 1420 here, and ToEngine turns it back into 500.
    Tap({centre->x, static_cast<float>(m_height) - centre->y});
    RunFrames(kTransitionFrames);
    return true;
}

void ScreenSession::MeasureFrames(benchmark::State& state) { MeasureFrames(state, nullptr); }

void ScreenSession::MeasureFrames(benchmark::State& state, const std::function<void(int)>& beforeFrame)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> frameMs;
    frameMs.reserve(static_cast<size_t>(state.max_iterations));
    int frame = 0;
    for (auto _ : state) {
        if (beforeFrame)
            beforeFrame(frame++);
        const auto start = Clock::now();
        m_game->session().RunFrame();
        const std::chrono::duration<double> took = Clock::now() - start;
        // In seconds; the library uses these times only for benchmarks registered with
        // UseManualTime.
        state.SetIterationTime(took.count());
        frameMs.push_back(took.count() * 1000);
    }
    if (frameMs.empty())
        return;
    std::sort(frameMs.begin(), frameMs.end());
    // Picks the nearest rank in the sorted times: for 200 frames the median is index 100 and the
    // 99th percentile index 197.
    auto at = [&](double share) { return frameMs[static_cast<size_t>(share * static_cast<double>(frameMs.size() - 1) + 0.5)]; };
    state.counters["median_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
}

bool ScreenSession::TapObject(const std::string& name)
{
    auto centre = FindTapTarget(name, m_width, m_height);
    if (!centre)
        return false;
    Tap({centre->x, static_cast<float>(m_height) - centre->y});
    return true;
}

void ScreenSession::Settle(double seconds)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    int quiet = 0;
    // Five idle frames in a row are needed, and one with work running starts the count again. The
    // time limit is checked between frames, so the last frame may overrun it.
    while (quiet < 5 && std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
        RunFrames(1);
        quiet = BackgroundWork::Running() == 0 ? quiet + 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

void ScreenSession::QueueDown(Vector2 at) { engine().input().QueuePointerDown(ToEngine(at)); }
void ScreenSession::QueueMove(Vector2 at) { engine().input().QueuePointerMove(ToEngine(at)); }
void ScreenSession::QueueUp(Vector2 at) { engine().input().QueuePointerUp(ToEngine(at)); }
