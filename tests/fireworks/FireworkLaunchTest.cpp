/*
 * Launches fireworks from ready-made strokes and follows them frame by frame. StrokeWith builds a
 * started line with given points, FireWorksSetting launches it, and Frames moves time on in exact
 * steps, so each test knows on which frame something happens. Lines and bursts are children of the
 * same manager object and are told apart by name, while the flying firework is a child of its
 * line. Tests that run several cases in one scene clear the bursts in between, since bursts
 * outlive their line.
 */
#include "fireworks/Line.h"

#include "fireworks/FireworksScene.h"

#include "content/scene/FireworksScreen.h"
#include "content/scene/SceneBuilder.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/LineLayer.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/ParticleRenderer.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Sprite.h"
#include "platform/graphics/WorldRenderer.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "sound/SoundManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// Steps of 1/64 s and pauses of four steps, both exact in binary, so a
// pause always ends after exactly four frames.
constexpr double kStep = 1.0 / 64.0;
constexpr float kPause = 4.0f / 64.0f;
constexpr int kFramesPerPause = 4;
const Color kRed {1, 0, 0, 1};

class FireworkLaunchTest : public FireworksScene {
protected:
    FireworkLaunchTest() : FireworksScene(kStep, 3, false) {}

    // A started stroke line holding `points`, as a release leaves it.
    Line& StrokeWith(std::vector<Vector3> points)
    {
        // The line is made under the manager's object, as Bursts expects, and the name, trailing
        // space included, is what keeps it out of that list. A frame runs before the points go in,
        // so the line has started by the time it is launched. An empty list leaves the line's
        // points untouched.
        Line& line = *engine.Instantiate(*manager->LineTemplate, &manager->gameObject()).GetComponent<Line>();
        line.gameObject().name = "Fire line ";
        engine.RunFrame();
        if (!points.empty())
            line.points = std::move(points);
        return line;
    }

    static std::vector<Vector3> Row(int n)
    {
        std::vector<Vector3> points;
        for (int i = 0; i < n; ++i)
            points.push_back({static_cast<float>(i) * 0.5f, 1, 0});
        return points;
    }

    // The bursts under the screen: every child but the stroke lines.
    std::vector<GameObject*> Bursts() const
    {
        // An object already marked destroyed may still be listed as a child, so it is skipped
        // here.
        std::vector<GameObject*> out;
        manager->gameObject().ForEachChild([&out](GameObject& child) {
            if (child.name != "Fire line " && !child.IsDestroyed())
                out.push_back(&child);
        });
        return out;
    }

    void ClearBursts()
    {
        // Bursts returns a list of its own, so destroying children does not disturb this loop. The
        // frame afterwards lets the removal finish.
        for (GameObject* burst : Bursts())
            engine.Destroy(*burst);
        engine.RunFrame();
    }

    // The firework hangs under its line by this name; null means that none was launched.
    static GameObject* FlyingOf(const Line& line) { return line.gameObject().FindChild("Mecha"); }

};

// The flight of a stroke of N points, one row per step (the launch, then
// after each pause): where the firework is and whether a burst goes off
// there. The line and the firework go one pause after the last step.
struct FlightCase {
    int points;
    std::vector<std::pair<int, bool>> steps; // point index, burst
};

TEST_F(FireworkLaunchTest, FliesAlongTheStrokeAndBurstsAtItsEnd)
{
    // The firework moves two points per pause, stopping at the last one, and a burst goes off
    // wherever index + 2 reaches the number of points. With 4 points: index 0 gives 2, no burst;
    // index 2 gives 4, a burst; then the last point, 3, bursts as well. With 5 points only index 4
    // qualifies.
    const FlightCase cases[] = {
        {2, {{0, true}, {1, true}}},
        {3, {{0, false}, {2, true}}},
        {4, {{0, false}, {2, true}, {3, true}}},
        {5, {{0, false}, {2, false}, {4, true}}},
    };
    for (const FlightCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " points");
        const std::vector<Vector3> stroke = Row(c.points);
        Line& line = StrokeWith(stroke);
        // Life handles are asked about the line and firework later, because the objects themselves
        // must not be touched once they are gone.
        const Liveness lineLife = line.gameObject().Life();
        std::set<GameObject*> seen;
        line.FireWorksSetting(kPause, kRed);
        GameObject* flying = FlyingOf(line);
        ASSERT_NE(flying, nullptr) << "the firework appears at launch";
        const Liveness flyingLife = flying->Life();

        for (size_t step = 0; step < c.steps.size(); ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            // Step 0 is checked straight after the launch call, before any frame has run.
            if (step > 0)
                Frames(kFramesPerPause);
            ASSERT_TRUE(flyingLife.IsAlive());
            const Vector3 at = stroke[static_cast<size_t>(c.steps[step].first)];
            EXPECT_EQ(flying->transform().position(), at);
            auto shown = line.gameObject().GetComponent<LineRenderer>()->positions();
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown.front(), at) << "the line burns away up to the firework";
            EXPECT_EQ(shown.back(), stroke.back());

            std::vector<GameObject*> fresh;
            for (GameObject* burst : Bursts()) {
                // The insertion succeeds only for a burst not met before, which singles out those
                // made in this step.
                if (seen.insert(burst).second)
                    fresh.push_back(burst);
            }
            ASSERT_EQ(fresh.size(), c.steps[step].second ? 1u : 0u);
            if (!fresh.empty()) {
                EXPECT_EQ(fresh[0]->transform().position(), at);
            }
        }
        // Three of the four frames of the last pause pass with the line still there, and the
        // fourth removes it.
        Frames(kFramesPerPause - 1);
        EXPECT_TRUE(lineLife.IsAlive()) << "not before the last pause ends";
        Frames(1);
        EXPECT_FALSE(lineLife.IsAlive());
        EXPECT_FALSE(flyingLife.IsAlive());
        EXPECT_EQ(Bursts().size(), seen.size()) << "the bursts outlive the line";
        // The set of seen bursts starts empty for each case, so leftovers would be taken for new
        // ones.
        ClearBursts();
    }
}

TEST_F(FireworkLaunchTest, ABurstBlendsTheStrokeColourWithWhiteOnItsOwnPictureAndEndsAfterItsLifetime)
{
    Line& line = StrokeWith({{0, 0, 0}, {1, 0, 0}});
    // A stroke of two points bursts at launch and again one pause later, which gives the two
    // bursts compared below.
    line.FireWorksSetting(kPause, kRed);
    // The second burst is made after one pause and emits on its first step.
    const int waited = kFramesPerPause + 1;
    Frames(waited);
    const std::vector<GameObject*> bursts = Bursts();
    ASSERT_EQ(bursts.size(), 2u);

    std::vector<const Material*> materials;
    for (GameObject* burst : bursts) {
        EXPECT_EQ(burst->parent(), &manager->gameObject());
        auto* emitter = burst->GetComponentInChildren<ParticleSystem>();
        ASSERT_NE(emitter, nullptr);
        ASSERT_GT(emitter->ParticleCount(), 1);
        // Green stands for the blend: 0 is the pure stroke red and 1 is white. The two values
        // start at the opposite ends so that the first particle replaces them.
        float palest = 0, reddest = 1;
        for (const Particle& p : emitter->particles()) {
            // Red to white: full red, green and blue rising together.
            EXPECT_EQ(p.startColor.r, 1);
            EXPECT_FLOAT_EQ(p.startColor.g, p.startColor.b);
            palest = std::max(palest, p.startColor.g);
            reddest = std::min(reddest, p.startColor.g);
        }
        EXPECT_LE(palest, 1);
        EXPECT_GE(reddest, 0);
        EXPECT_LT(reddest, palest) << "each particle has its own blend";
        // A burst coloured too late would have emitted particles in the template's colour rather
        // than ones close to the stroke's red.
        EXPECT_LT(reddest, 0.5f) << "coloured before its particles were emitted";
        const Material* material = burst->GetComponent<ParticleRenderer>()->material.get();
        materials.push_back(material);
        Texture* picture = material->GetTexture("_MainTex");
        EXPECT_TRUE(std::any_of(manager->FireImage.begin(), manager->FireImage.end(),
            [picture](const auto& sprite) { return sprite->texture.get() == picture; }));
        for (GameObject* burstTemplate : manager->Fire)
            EXPECT_NE(material, burstTemplate->GetComponent<ParticleRenderer>()->material.get()) << "a copy of its own";
    }
    // Sharing one material would let the picture chosen for one burst change the other.
    EXPECT_NE(materials[0], materials[1]);

    // The first made goes once its emitter's lifetime has passed since then.
    const float lifetime = bursts[0]->GetComponentInChildren<ParticleSystem>()->main.startLifetime;
    const Liveness first = bursts[0]->Life();
    // Frames from now to the end of the first burst, less the five already run: a lifetime of 2 s
    // would be 128 steps, leaving 123. The checks sit one frame before and one after that, so
    // rounding of the lifetime by a frame does no harm.
    const int left = static_cast<int>(static_cast<double>(lifetime) / kStep) - waited;
    Frames(left - 1);
    EXPECT_TRUE(first.IsAlive());
    Frames(2);
    EXPECT_FALSE(first.IsAlive());
}

TEST_F(FireworkLaunchTest, ALineWithoutPointsLaunchesNothing)
{
    Line& line = StrokeWith({});
    line.FireWorksSetting(kPause, kRed);
    Frames(3 * kFramesPerPause);
    EXPECT_EQ(FlyingOf(line), nullptr);
    EXPECT_TRUE(Bursts().empty());
}

TEST_F(FireworkLaunchTest, RemovingTheLineEndsTheFlightAndItsSound)
{
    // Nine points put the stops at 0, 2, 4, 6 and 8 with a burst only at the last, four pauses
    // after launch. The line is removed after one pause, and the six pauses waited afterwards
    // would have covered the rest of the flight.
    Line& line = StrokeWith(Row(9));
    line.FireWorksSetting(kPause, kRed);
    GameObject* flying = FlyingOf(line);
    ASSERT_NE(flying, nullptr);
    ASSERT_NE(flying->FindChild("Sound"), nullptr) << "the flight sound travels with the firework";
    const Liveness flyingLife = flying->Life();
    Frames(kFramesPerPause);
    engine.Destroy(line.gameObject());
    Frames(1);
    EXPECT_FALSE(flyingLife.IsAlive());
    Frames(6 * kFramesPerPause);
    EXPECT_TRUE(Bursts().empty()) << "the flight never reached its end";
}

// Missing content keeps the rest of the launch going.
TEST_F(FireworkLaunchTest, MissingContentLeavesOutOnlyWhatIsMissing)
{
    // Each case takes one piece of content away and states what must still happen. Without a
    // flying firework the bursts still go off, and without pictures both bursts still appear.
    const struct {
        const char* name;
        void (*strip)(FireworksManager&);
        bool flies;
        size_t bursts;
    } cases[] = {
        {"no flying firework", [](FireworksManager& m) { m.Mecha = nullptr; }, false, 2},
        {"no burst templates", [](FireworksManager& m) { m.Fire.clear(); }, true, 0},
        {"no pictures", [](FireworksManager& m) { m.FireImage.clear(); }, true, 2},
        {"a burst template without an emitter",
            [](FireworksManager& m) { m.Fire = {&Engine::Current().CreateTemplate("Empty burst")}; }, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one manager, so what a case strips is saved here and put back at its
        // end.
        GameObject* mecha = manager->Mecha;
        const std::vector<GameObject*> fire = manager->Fire;
        const std::vector<std::shared_ptr<Sprite>> pictures = manager->FireImage;
        c.strip(*manager);
        Line& line = StrokeWith({{0, 0, 0}, {1, 0, 0}});
        const Liveness lineLife = line.gameObject().Life();
        line.FireWorksSetting(kPause, kRed);
        EXPECT_EQ(FlyingOf(line) != nullptr, c.flies);
        // One frame beyond the first pause, so the second burst has been made. Four more frames
        // make nine, past the eight after which a line of two points goes.
        Frames(kFramesPerPause + 1);
        EXPECT_EQ(Bursts().size(), c.bursts);
        Frames(kFramesPerPause);
        EXPECT_FALSE(lineLife.IsAlive()) << "the line still burns away";
        manager->Mecha = mecha;
        manager->Fire = fire;
        manager->FireImage = pictures;
        ClearBursts();
    }
}

// The fuse layer shades a flying fuse's light once, then only the rows
// near the front it burns away from; each step must still show what a
// fresh line of the points left shows. Two cameras on their own targets:
// one sees the fuse layer, the other a fresh copy of the fuse.
TEST_F(FireworkLaunchTest, AFlyingFuseIsDrawnByTheFuseLayerAsAFreshLineOfItsPointsLeftDraws)
{
    constexpr int kLayerLayer = 30, kCopyLayer = 31;
    LineLayer& fuses = *manager->FuseLayer;
    fuses.gameObject().layer = kLayerLayer;
    const Camera& main = *Camera::Current();
    RenderTexture layered(540, 960), fresh(540, 960);
    auto camera = [&](RenderTexture& target, int layer) -> Camera& {
        Camera& c = engine.CreateObject("Test camera").AddComponent<Camera>();
        c.transform().localPosition = main.transform().localPosition;
        c.orthographicSize = main.orthographicSize;
        c.backgroundColor = Color::Black();
        // Each camera sees a single layer, so the fuse layer's drawing and the fresh copy never
        // land in the same target.
        c.cullingMask = 1 << layer;
        c.targetTexture = &target;
        return c;
    };
    camera(layered, kLayerLayer);
    camera(fresh, kCopyLayer);

    // A wave of about four periods that climbs from -4.2 to 4.06, so the fuse keeps turning and
    // its rows hold several parts of the line.
    std::vector<Vector3> wave;
    for (int i = 0; i < 60; ++i)
        wave.push_back({1.8f * std::sin(static_cast<float>(i) * 0.45f), -4.2f + 0.14f * static_cast<float>(i), 0});
    Line& line = StrokeWith(wave);
    LineRenderer& fuse = *line.gameObject().GetComponent<LineRenderer>();
    fuse.SetStartColor(kRed);
    fuse.SetEndColor(kRed);
    line.FireWorksSetting(kPause, kRed);
    ASSERT_TRUE(fuses.Holds(fuse)) << "handed to the layer at launch";

    const Liveness lineLife = line.gameObject().Life();
    // The fuse is read only inside the loop, and the frames that may destroy it run last, so the
    // condition is tested before the next read.
    for (int step = 0; lineLife.IsAlive(); ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step << ", " << fuse.PositionCount() << " points left");
        GameObject& copyObject = engine.CreateObject("Fresh fuse");
        copyObject.layer = kCopyLayer;
        // The copy takes over everything that shapes the picture: material, redraw setting,
        // widths, gradient and the points left at this step.
        LineRenderer& copy = copyObject.AddComponent<LineRenderer>();
        copy.material = fuse.material;
        copy.redraw = fuse.redraw;
        copy.startWidth = fuse.startWidth;
        copy.endWidth = fuse.endWidth;
        copy.SetColorGradient(fuse.colorGradient());
        copy.SetPositionCount(fuse.PositionCount());
        copy.SetPositions(fuse.positions());
        RenderCameras(layered);
        // Whole pictures are compared pixel for pixel, without tolerance, so stale light left
        // behind in a single row fails the step.
        EXPECT_EQ(layered.GetPixels32(), fresh.GetPixels32());
        // Hidden first and then destroyed, so that the copy of the next step is alone on its
        // layer.
        copyObject.SetActive(false);
        engine.Destroy(copyObject);
        Frames(kFramesPerPause);
    }
    Frames(1);
    EXPECT_EQ(fuses.LineCount(), 0) << "gone with its line";
    ClearBursts();
}

}
