// One frame of the fireworks screen, the whole frame as the game runs it
// (the screen's update, the flights' steps, the sky, the burning fuses, the
// flying fireworks with their sparks, the bursts, the interface), with no
// fireworks and with 50 in flight at every frame, at the default window and
// at a 1080 x 1920 phone screen.
//
// A single pointer cannot keep 50 fireworks in the air, so a helper in the
// scene launches a stroke whenever fewer than 50 fly, the way a release
// does: a new "Fire line " under the screen, in a random bright colour,
// given its points, checked, smoothed and launched. Each stroke is a long
// wavy scribble: a fuse of 400 points (some five screen heights of path)
// that burns for five seconds, so that the frame is mostly fuses burning
// and fireworks flying; a stroke takes off, and two bursts go off, about
// every sixth frame.
#include "ScreenSession.h"

#include "fireworks/FireworksManager.h"
#include "fireworks/Line.h"
#include "platform/core/ColorSpace.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/graphics/LineRenderer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// World units between two points of a fuse: a little over the 0.1 below
// which a line takes no point.
constexpr float kPointSpacing = 0.12f;
// Frames for the screen to fill up with flights and bursts before timing.
constexpr int kWarmUpFrames = 240;
constexpr int kFusePoints = 400;

class FlightKeeper : public ComponentOf<FlightKeeper> {
public:
    const char* TypeName() const override { return "FlightKeeper"; }

    int flights = 0;
    int fusePoints = 0;

protected:
    void Update() override
    {
        FireworksManager* screen = FireworksManager::instance;
        if (!screen || !screen->LineTemplate)
            return;
        int flying = 0;
        screen->gameObject().ForEachChild([&](GameObject& child) {
            if (!child.IsDestroyed() && child.name == "Fire line ")
                ++flying;
        });
        for (; flying < flights; ++flying)
            Launch(*screen);
    }

private:
    void Launch(FireworksManager& screen)
    {
        Engine& engine = screen.gameObject().engine();
        GameObject& copy = engine.Instantiate(*screen.LineTemplate, &screen.gameObject());
        copy.name = "Fire line ";
        Line* line = copy.GetComponent<Line>();
        auto* renderer = copy.GetComponent<LineRenderer>();
        if (!line || !renderer)
            return;
        const Color colour = HsbToRgb(m_random.Range(0.0f, 360.0f), 1, 1, 1);
        renderer->SetStartColor(colour);
        renderer->SetEndColor(colour);
        renderer->startWidth = screen.Size;
        renderer->endWidth = screen.Size;

        // Upwards from near the bottom, swaying from side to side; the
        // drawing plane is 10 units high, centred on the origin.
        const Vector3 size = screen.myRenderer ? screen.myRenderer->bounds().size : Vector3 {5.6f, 10, 0};
        const float x0 = m_random.Range(-0.35f, 0.35f) * size.x, sway = m_random.Range(0.3f, 1.2f);
        const float phase = m_random.Range(0.0f, 6.2831853f);
        Vector3 at {x0, -0.45f * size.y, 0};
        for (int i = 0; i < fusePoints; ++i) {
            line->UpdateLine(at, true, screen.Scale);
            const float heading = 1.5707964f + 0.9f * std::sin(phase + static_cast<float>(i) * 0.08f * sway);
            at = at + Vector3 {std::cos(heading), std::sin(heading) * 0.75f, 0} * kPointSpacing;
            if (std::fabs(at.y) > 0.45f * size.y)
                at.y = std::copysign(0.45f * size.y, at.y);
        }
        line->Check();
        line->BezierInterpolate();
        line->FireWorksSetting(screen.Speed, colour);
    }

    Random m_random {99};
};

std::unique_ptr<ScreenSession> FireworksInFlight(int width, int height, int flights, int fusePoints)
{
    auto session = std::make_unique<ScreenSession>(width, height);
    if (!session->OpenScreen("GameManager._FireWorksButton"))
        return nullptr;
    if (flights > 0) {
        GameObject& keeper = session->engine().CreateObject("FlightKeeper");
        FlightKeeper& k = keeper.AddComponent<FlightKeeper>();
        k.flights = flights;
        k.fusePoints = fusePoints;
        session->RunFrames(kWarmUpFrames);
    }
    return session;
}

void BM_FireworksFrame(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const int flights = static_cast<int>(state.range(2));
    const std::string key = "fireworks " + std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(flights);
    ScreenSession* session = SharedSession(key, [&] { return FireworksInFlight(width, height, flights, kFusePoints); });
    if (!session) {
        state.SkipWithError("the home screen has no fireworks button to open the fireworks screen with");
        return;
    }
    session->MeasureFrames(state);
}

void FireworksSizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h", "flights"});
    for (auto size : {std::pair {540, 960}, std::pair {1080, 1920}}) {
        for (int flights : {0, 50})
            b->Args({size.first, size.second, flights});
    }
}
BENCHMARK(BM_FireworksFrame)->Apply(FireworksSizes)->Iterations(600)->UseManualTime()->Unit(benchmark::kMillisecond);

}
