#pragma once

#include "platform/core/Math.h"
#include "support/HeadlessGame.h"

#include <chrono>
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
