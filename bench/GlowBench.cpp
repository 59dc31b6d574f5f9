// One frame of the glow screen, the whole frame as the game runs it (input,
// the screen's update, the sky, the strokes through the glow camera and its
// bloom, the interface), with no strokes and with 200 finished strokes, at
// the default window and at a 1080 x 1920 phone screen. The strokes are
// drawn through the pointer, as a child draws them, in the gradient the
// screen opens with.
#include "ScreenSession.h"

#include "platform/core/Random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Where strokes go, as shares of the window from its top-left: clear of the
// icon row along the top and the colour list down the right.
constexpr float kLeft = 0.06f, kRight = 0.72f, kTop = 0.14f, kBottom = 0.96f;
constexpr int kMovesPerStroke = 8;

// A curved scribble a fifth to a half of the window wide, drawn in eight
// moves of one frame each.
std::vector<Vector2> Scribble(Random& random, int width, int height)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const Vector2 start {random.Range(kLeft, kRight) * w, random.Range(kTop, kBottom) * h};
    const float angle = random.Range(0.0f, 6.2831853f);
    const float length = random.Range(0.2f, 0.5f) * w;
    const float bend = random.Range(-0.25f, 0.25f) * length;
    const Vector2 along {std::cos(angle), std::sin(angle)}, across {-along.y, along.x};
    std::vector<Vector2> path;
    for (int i = 0; i <= kMovesPerStroke; ++i) {
        const float t = static_cast<float>(i) / kMovesPerStroke;
        Vector2 p = start + along * (t * length) + across * (std::sin(t * 3.1415927f) * bend);
        p.x = std::clamp(p.x, kLeft * w, kRight * w);
        p.y = std::clamp(p.y, kTop * h, kBottom * h);
        path.push_back(p);
    }
    return path;
}

std::unique_ptr<ScreenSession> GlowWithStrokes(int width, int height, int strokes)
{
    auto session = std::make_unique<ScreenSession>(width, height);
    if (!session->OpenScreen("GameManager._GlowButton"))
        return nullptr;
    Random random(2024);
    for (int i = 0; i < strokes; ++i)
        session->Stroke(Scribble(random, width, height));
    // The last stroke's finish effect dies away.
    session->RunFrames(120);
    return session;
}

void BM_GlowFrame(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const int strokes = static_cast<int>(state.range(2));
    const std::string key = "glow " + std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(strokes);
    ScreenSession* session = SharedSession(key, [&] { return GlowWithStrokes(width, height, strokes); });
    if (!session) {
        state.SkipWithError("the home screen has no glow button to open the glow screen with");
        return;
    }
    session->MeasureFrames(state);
}

void GlowSizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h", "strokes"});
    for (auto size : {std::pair {540, 960}, std::pair {1080, 1920}}) {
        for (int strokes : {0, 200})
            b->Args({size.first, size.second, strokes});
    }
}
BENCHMARK(BM_GlowFrame)->Apply(GlowSizes)->Iterations(600)->UseManualTime()->Unit(benchmark::kMillisecond);

}

