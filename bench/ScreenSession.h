#pragma once

#include "platform/core/Math.h"
#include "support/HeadlessGame.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace benchmark {
class State;
}

// The whole game headless at a given window size on the fixed 1/60 s step,
// offline, with in-memory services, for benchmarks of what a screen costs a
// frame. One at a time: the engine, the screen size and the services are
// global.
class ScreenSession {
public:
    ScreenSession(int width, int height);
    ~ScreenSession();
    ScreenSession(const ScreenSession&) = delete;
    ScreenSession& operator=(const ScreenSession&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Engine& engine() { return m_game->engine(); }
    void RunFrames(int count) { m_game->RunFrames(count); }

    // Pointer input in window pixels from the top-left, one frame each step.
    void Tap(Vector2 at);
    // Down at the first point, a move to each of the others, up.
    void Stroke(const std::vector<Vector2>& path);
    // Taps the active control bound to `operation` (such as
    // "GameManager._GlowButton") and lets the screen transition finish.
    // False when there is no such control.
    [[nodiscard]] bool OpenScreen(const std::string& operation);

    // Runs one frame for each iteration of `state`, timing only the frame,
    // and reports the median and the 99th percentile of the frame times
    // ("median_ms", "p99_ms").
    void MeasureFrames(benchmark::State& state);
    // The same, calling `beforeFrame(n)` untimed before the n-th frame (from
    // 0), to queue that frame's input.
    void MeasureFrames(benchmark::State& state, const std::function<void(int)>& beforeFrame);

    // Taps the centre of the active object or control `name` (as
    // FindTapTarget finds it) and runs the two frames of the tap; false when
    // there is none on screen.
    [[nodiscard]] bool TapObject(const std::string& name);
    // Runs frames at a real window's pace until the game's own threads have
    // had nothing to do for a few frames, or `seconds` have passed.
    void Settle(double seconds);
    // Queue one pointer event for the next frame, window pixels.
    void QueueDown(Vector2 at);
    void QueueMove(Vector2 at);
    void QueueUp(Vector2 at);

private:
    Vector2 ToEngine(Vector2 window) const { return {window.x, static_cast<float>(m_height) - window.y}; }

    int m_width;
    int m_height;
    std::string m_dataDir;
    std::unique_ptr<HeadlessGame> m_game;
};

// Keeps one ScreenSession alive across the repetitions of a benchmark: a new
// benchmark (another key) lets the old session go first. `make` builds and
// prepares a session for the key; null when it could not.
template <class Make>
ScreenSession* SharedSession(const std::string& key, Make&& make)
{
    static std::string current;
    static std::unique_ptr<ScreenSession> session;
    if (!session || current != key) {
        session.reset();
        session = make();
        current = key;
    }
    return session.get();
}
