/*
 * Runs emitters inside a real engine at a fixed step and checks what they emit, how particles age
 * and move, and which pixels they cover. Tests build an emitter through AddBurst, advance time
 * with RunFrames or add particles directly with Emit, then inspect the particle list. The
 * rendering tests extend the same fixture with a camera that draws into a small texture, and read
 * pixels back from it. Global random numbers are seeded before each test, which the exact pixel
 * comparisons at the end depend on.
 */
#include "platform/graphics/ParticleSystem.h"

#include "content/shaders/ParticleShaders.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/ParticleRenderer.h"
#include "platform/graphics/Raster.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/WorldRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// One frame is a sixtieth of a second, so the frame counts below convert directly to time: 30
// frames are 0.5 s.
constexpr double kStep = 1.0 / 60.0;

class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The generator is global, so it is reseeded here to keep a test's random draws
        // independent of which tests ran before it.
        Random::Global().Seed(7);
        engine.SetFixedStep(kStep);
        engine.Start();
    }

    // A still emitter that fires `count` particles at once and no more,
    // changed further by `adjust`. An active object is woken only once the
    // settings are complete, as a scene built before start-up would be.
    static ParticleSystem& AddBurst(GameObject& object, int count, const std::function<void(ParticleSystem&)>& adjust = {})
    {
        // Remembers whether the object was active, so that an inactive one, such as a template's,
        // is left inactive on return.
        bool wake = object.activeInHierarchy();
        if (wake)
            object.SetActive(false);
        auto& system = object.AddComponent<ParticleSystem>();
        system.main.loop = false;
        system.main.duration = 1;
        // Ten seconds outlasts the timelines run here, so unless a test shortens it, counts change
        // through emission alone and not through deaths.
        system.main.startLifetime = 10;
        system.main.startSpeed = ParticleRange::Constant(0);
        system.emission.rateOverTime = 0;
        system.emission.bursts = {{0, count}};
        // Runs after the defaults, so a test can override any of them, and before the object is
        // woken, so a burst at time 0 already sees the final values.
        if (adjust)
            adjust(system);
        if (wake)
            object.SetActive(true);
        return system;
    }

    void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            engine.RunFrame();
    }

    // As a base class member it is constructed before the members of derived fixtures, which lets
    // them create objects from it in their initialisers.
    Engine engine;
};

TEST_F(ParticleSystemTest, EmitsItsBurstsAndRateOnTheirTimeline)
{
    struct Check {
        int frame; // frames run since the copy was made
        int count;
    };
    // Checks list total frames and the expected live count. The looping burst repeats every 0.5 s,
    // so its 4 particles become 8 after frame 30 and 12 after frame 60. Checks sit at 29, 31 and
    // 61 to keep clear of the exact boundary, where rounding of the accumulated time could go
    // either way. The rate of 30 a second gives 15 after 30 frames and stops at 30 when the 1 s
    // duration ends; its tolerance of 1 absorbs the same rounding.
    const struct {
        const char* name;
        bool loop;
        float duration;
        float rate;
        std::vector<ParticleBurst> bursts;
        std::vector<Check> checks;
        int tolerance;
    } cases[] = {
        {"a burst at 0, once", false, 1, 0, {{0, 12}}, {{0, 12}, {1, 12}, {90, 12}}, 0},
        {"a later burst", false, 1, 0, {{0.5f, 5}}, {{0, 0}, {29, 0}, {31, 5}, {120, 5}}, 0},
        {"a looping burst", true, 0.5f, 0, {{0, 4}}, {{0, 4}, {29, 4}, {31, 8}, {61, 12}}, 0},
        {"a rate, once", false, 1, 30, {}, {{0, 0}, {30, 15}, {60, 30}, {120, 30}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& original = engine.CreateTemplate("Emitter");
        // The burst count of 0 is only a placeholder, since the callback replaces the whole burst
        // list.
        ParticleSystem& settings = AddBurst(original, 0, [&](ParticleSystem& s) {
            s.main.loop = c.loop;
            s.main.duration = c.duration;
            s.emission.rateOverTime = c.rate;
            s.emission.bursts = c.bursts;
        });

        ParticleSystem& system = Instantiate(settings, nullptr);
        int ran = 0;
        for (const Check& check : c.checks) {
            // Check frames are totals, so only the difference is run: going from 31 to 61 runs 30
            // more. A first check at frame 0 runs none and so sees what instantiation itself
            // emitted.
            RunFrames(check.frame - ran);
            ran = check.frame;
            SCOPED_TRACE(testing::Message() << "after frame " << check.frame);
            EXPECT_NEAR(system.ParticleCount(), check.count, c.tolerance);
        }
        Destroy(&system.gameObject());
        Destroy(&original);
        // Gives the destroyed objects a frame to be removed before the next case makes its own.
        RunFrames(1);
    }
}

TEST_F(ParticleSystemTest, ParticlesDieAfterTheirLifetime)
{
    ParticleSystem& system = AddBurst(engine.CreateObject("Burst"), 6, [](ParticleSystem& s) {
        s.main.startLifetime = 0.5f;
        s.main.duration = 0.1f;
    });
    // No frame has run yet, so the burst at time 0 must fire as the object is activated inside
    // AddBurst.
    ASSERT_EQ(system.ParticleCount(), 6);

    // 28 frames are about 0.47 s, just short of the 0.5 s lifetime, and three more bring it to
    // about 0.52 s. Emission ended at 0.1 s, so the system still counts as playing here only
    // because its particles are alive.
    RunFrames(28);
    EXPECT_EQ(system.ParticleCount(), 6);
    EXPECT_TRUE(system.isPlaying());
    RunFrames(3);
    EXPECT_EQ(system.ParticleCount(), 0);
    EXPECT_FALSE(system.isPlaying()) << "a finished system that is not looping stops once its last particle dies";
}

TEST_F(ParticleSystemTest, ConstantStartColourIsExact)
{
    const Color colour {0.2f, 0.45f, 0.9f, 0.75f};
    ParticleSystem& system = AddBurst(engine.CreateObject("Burst"), 20,
        [&](ParticleSystem& s) { s.main.startColor = ParticleColor::Constant(colour); });
    ASSERT_EQ(system.ParticleCount(), 20);
    for (const Particle& p : system.particles()) {
        // Compared exactly, without a tolerance: a constant colour must not pick up rounding from
        // blending two equal ends.
        EXPECT_EQ(p.startColor, colour);
        EXPECT_EQ(system.CurrentColor(p), colour);
    }
}

TEST_F(ParticleSystemTest, RandomBetweenGivesEachParticleItsOwnBlend)
{
    const Color a {1, 0, 0.2f, 1}, b {0.4f, 1, 0.8f, 0.5f};
    ParticleSystem& system = AddBurst(engine.CreateObject("Burst"), 50,
        [&](ParticleSystem& s) { s.main.startColor = ParticleColor::RandomBetween(a, b); });
    ASSERT_EQ(system.ParticleCount(), 50);

    // Orders the ends itself because the channels run in different directions: red falls from 1 to
    // 0.4 while green rises from 0 to 1.
    auto between = [](float v, float x, float y) { return v >= std::min(x, y) && v <= std::max(x, y); };
    int differing = 0;
    for (const Particle& p : system.particles()) {
        const Color& c = p.startColor;
        EXPECT_TRUE(between(c.r, a.r, b.r) && between(c.g, a.g, b.g) && between(c.b, a.b, b.b) && between(c.a, a.a, b.a))
            << c.r << " " << c.g << " " << c.b << " " << c.a;
        // Particle 0 is the reference and never differs from itself, so at most 49 of the 50 can
        // count. Requiring more than 40 leaves room for chance matches but fails if one blend is
        // shared by the whole burst.
        if (!(c == system.particles()[0].startColor))
            ++differing;
    }
    EXPECT_GT(differing, 40);
}

TEST_F(ParticleSystemTest, InstantiateCopiesSettingsAndOnlyTheCopyPlays)
{
    // The finish-drawing burst: one emitter on the root, one on its first child.
    GameObject& original = engine.CreateTemplate("Burst");
    ParticleSystem& rootSystem = AddBurst(original, 8, [](ParticleSystem& s) {
        s.main.startColor = ParticleColor::Constant({0, 0.5f, 1, 1});
        s.main.startLifetime = 0.75f;
        s.shape.shapeType = ParticleShapeType::Circle;
        s.shape.radius = 2;
    });
    ParticleSystem& childSystem = AddBurst(engine.CreateObject("Sparks", &original), 5);
    // Emit works on a template although it does not play. These 3 particles are there to show that
    // instances do not inherit them: the copy must hold its own burst of 8, not 11.
    rootSystem.Emit(3);
    ASSERT_EQ(rootSystem.ParticleCount(), 3);

    GameObject& copy = Instantiate(original);
    auto systems = copy.GetComponentsInChildren<ParticleSystem>();
    // The root's system comes first and the child's second, and the checks below index them by
    // that order.
    ASSERT_EQ(systems.size(), 2u);
    ParticleSystem& copiedRoot = *systems[0];
    EXPECT_EQ(copiedRoot.main.startColor.colorMin, rootSystem.main.startColor.colorMin);
    EXPECT_EQ(copiedRoot.main.startLifetime, 0.75f);
    EXPECT_EQ(copiedRoot.shape.shapeType, ParticleShapeType::Circle);
    EXPECT_EQ(copiedRoot.shape.radius, 2);
    EXPECT_EQ(copiedRoot.ParticleCount(), 8) << "the template's own particles stay with the template";
    EXPECT_EQ(systems[1]->ParticleCount(), 5);
    EXPECT_TRUE(copiedRoot.isPlaying());
    EXPECT_TRUE(systems[1]->isPlaying());

    RunFrames(10);
    EXPECT_FALSE(rootSystem.isPlaying());
    EXPECT_FALSE(childSystem.isPlaying());
    EXPECT_EQ(rootSystem.ParticleCount(), 3);
    // Ten frames have passed, so an age of exactly 0 shows the template was never simulated.
    EXPECT_EQ(rootSystem.particles()[0].age, 0.0f) << "a template never runs";
    EXPECT_GT(copiedRoot.particles()[0].age, 0);
}

TEST_F(ParticleSystemTest, ShapesSetWhereParticlesStartAndWhereTheyFly)
{
    // Each case pairs shape settings with a condition that every emitted particle must meet. The
    // speed is 2 throughout, which is where the 2 in the point and circle edge conditions comes
    // from.
    const struct {
        const char* name;
        ParticleShapeSettings shape;
        std::function<bool(const Particle&)> holds;
    } cases[] = {
        {"point", {ParticleShapeType::Point, 1, false, 90, 25},
            [](const Particle& p) {
                return p.position == Vector3 {} && std::fabs(p.velocity.Magnitude() - 2) < 1e-4f;
            }},
        {"circle edge", {ParticleShapeType::Circle, 3, true, 90, 25},
            [](const Particle& p) {
                // On the edge a particle must fly straight away from the centre, so its velocity
                // is its own direction from the origin scaled to the speed.
                Vector3 outwards = p.position.Normalized() * 2;
                return std::fabs(p.position.Magnitude() - 3) < 1e-4f && (p.velocity - outwards).Magnitude() < 1e-4f;
            }},
        {"circle area", {ParticleShapeType::Circle, 3, false, 90, 25},
            [](const Particle& p) { return p.position.Magnitude() <= 3 + 1e-4f; }},
        {"cone pointing left", {ParticleShapeType::Cone, 1, false, 180, 30},
            [](const Particle& p) {
                float degrees = std::atan2(p.velocity.y, p.velocity.x) * 180 / Mathf::PI;
                // The angle from atan2 lies between -180 and 180, so directions on either side of
                // left have opposite signs. Taking the absolute value first treats 170 and -170
                // alike, both 10 degrees from left; the extra 0.001 allows for rounding.
                return p.position == Vector3 {} && std::fabs(std::fabs(degrees) - 180) <= 30.001f;
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem& system = AddBurst(engine.CreateObject(c.name), 0, [&](ParticleSystem& s) {
            s.main.startSpeed = ParticleRange::Constant(2);
            s.shape = c.shape;
        });
        system.Emit(40);
        ASSERT_EQ(system.ParticleCount(), 40);
        for (const Particle& p : system.particles())
            EXPECT_TRUE(c.holds(p)) << "at " << p.position.x << "," << p.position.y << " moving " << p.velocity.x << ","
                                    << p.velocity.y;
    }
}

TEST_F(ParticleSystemTest, LocalParticlesFollowTheEmitterAndWorldOnesStay)
{
    // The particle is emitted with the emitter at (1, 1, 0), which then moves to (5, 1, 0).
    // AddBurst sets the speed to 0, so a change of place can come only from following the emitter.
    const struct {
        ParticleSimulationSpace space;
        Vector3 seenAt;
    } cases[] = {{ParticleSimulationSpace::Local, {5, 1, 0}}, {ParticleSimulationSpace::World, {1, 1, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.space == ParticleSimulationSpace::Local ? "local" : "world");
        GameObject& object = engine.CreateObject("Emitter");
        object.transform().localPosition = {1, 1, 0};
        ParticleSystem& system = AddBurst(object, 0, [&](ParticleSystem& s) { s.main.simulationSpace = c.space; });
        system.Emit(1);
        object.transform().localPosition = {5, 1, 0};
        RunFrames(2);
        ASSERT_EQ(system.ParticleCount(), 1);
        EXPECT_EQ(system.WorldPosition(system.particles()[0]), c.seenAt);
    }
}

TEST_F(ParticleSystemTest, GravityAndRampsChangeParticlesOverTheirLife)
{
    // After 30 frames the particle is halfway through its 1 s life. Gravity has given it -9.81 *
    // 0.5 = -4.905 of vertical speed, the size ramp from 1 to 0 stands at 0.5 and turns size 2
    // into 1, and the alpha ramp from 1 to 0.5 stands at 0.75.
    ParticleSystem& system = AddBurst(engine.CreateObject("Burst"), 1, [](ParticleSystem& s) {
        s.main.startLifetime = 1;
        s.main.startSize = ParticleRange::Constant(2);
        s.main.gravityModifier = 1;
        s.sizeOverLifetime = {true, 1, 0};
        s.alphaOverLifetime = {true, 1, 0.5f};
    });
    RunFrames(30);
    ASSERT_EQ(system.ParticleCount(), 1);
    const Particle& p = system.particles()[0];
    EXPECT_NEAR(p.velocity.y, -9.81f * 0.5f, 1e-3f);
    EXPECT_LT(p.position.y, 0);
    EXPECT_NEAR(system.CurrentSize(p), 1, 1e-3f);
    EXPECT_NEAR(system.CurrentColor(p).a, 0.75f, 1e-3f);
}

TEST_F(ParticleSystemTest, BrokenSettingsEmitNothingAndNeverHang)
{
    Debug::SetEchoToStderr(false);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each case spoils one aspect of an emitter that would otherwise ask for a burst of 4 plus 100
    // particles over the second it runs, so a count of 0 means the setting was refused and not
    // that there was nothing to emit.
    const struct {
        const char* name;
        std::function<void(ParticleSystem&)> spoil;
        int expected;
    } cases[] = {
        {"lifetime NaN", [nan](ParticleSystem& s) { s.main.startLifetime = nan; }, 0},
        {"lifetime negative", [](ParticleSystem& s) { s.main.startLifetime = -1; }, 0},
        {"speed infinite", [](ParticleSystem& s) { s.main.startSpeed.max = std::numeric_limits<float>::infinity(); }, 0},
        {"colour NaN", [nan](ParticleSystem& s) { s.main.startColor = ParticleColor::Constant({nan, 0, 0, 1}); }, 0},
        {"no room", [](ParticleSystem& s) { s.main.maxParticles = -3; }, 0},
        // A cycle of no length loops at the shortest cycle instead of forever.
        {"looping with no duration",
            [](ParticleSystem& s) {
                s.main.loop = true;
                s.main.duration = 0;
                // The lifetime of 10 s means none dies during the 60 frames, so the system fills
                // to this cap and stays there.
                s.main.maxParticles = 50;
            },
            50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& object = engine.CreateObject(c.name);
        ParticleSystem& system = AddBurst(object, 4, [&](ParticleSystem& s) {
            s.emission.rateOverTime = 100;
            // Applied last so that a case can override the rate and burst as well.
            c.spoil(s);
        });
        RunFrames(60);
        EXPECT_EQ(system.ParticleCount(), c.expected);
        Destroy(&object);
    }
    Debug::SetEchoToStderr(true);
}

TEST_F(ParticleSystemTest, DelayedDestroyAfterTheStartLifetimeRemovesTheBurst)
{
    GameObject& original = engine.CreateTemplate("Burst");
    auto lifetime = [](ParticleSystem& s) { s.main.startLifetime = 1; };
    AddBurst(original, 10, lifetime);
    AddBurst(engine.CreateObject("Sparks", &original), 10, lifetime);

    GameObject& copy = Instantiate(original);
    copy.transform().localPosition = {3, -2, 0};
    // The delay equals the 1 s start lifetime. After 57 frames (0.95 s) the copy and its particles
    // must still be there, and after 62 frames (about 1.03 s) the object must be gone.
    Destroy(&copy, copy.GetComponent<ParticleSystem>()->main.startLifetime);
    RunFrames(57);
    // The template has the same name, so this also shows that Find passes over templates. The
    // empty root list at the end relies on the same separation, as the template itself is not
    // destroyed.
    ASSERT_EQ(engine.Find("Burst"), &copy);
    EXPECT_EQ(copy.GetComponent<ParticleSystem>()->ParticleCount(), 10);
    RunFrames(5);
    EXPECT_EQ(engine.Find("Burst"), nullptr);
    EXPECT_TRUE(engine.RootObjects().empty());
}

// A 16 x 16 target seen at two pixels per world unit with the world origin at
// its centre, so world (x, y) covers pixel 8 + 2x, 8 + 2y.
class ParticleRenderTest : public ParticleSystemTest {
protected:
    void SetUp() override
    {
        ParticleSystemTest::SetUp();
        // This is half the visible height, so the view is 8 units tall over 16 pixels, which gives
        // the two pixels per unit.
        camera.orthographicSize = 4;
        camera.transform().localPosition = {0, 0, -10};
        camera.targetTexture = &target;
        camera.backgroundColor = Color::Black();
    }

    RenderTexture target {16, 16};
    // RenderCameras needs a framebuffer, but the camera draws into its target texture, and that is
    // what the tests read.
    Texture framebuffer {4, 4};
    // Created while the fixture is being constructed, so the camera exists before SetUp starts the
    // engine.
    Camera& camera = engine.CreateObject("Camera").AddComponent<Camera>();
};

TEST_F(ParticleRenderTest, ParticleLandsOnThePixelsUnderIt)
{
    auto whiteTexture = std::make_shared<Texture>(2, 2);
    for (Color32& p : whiteTexture->Pixels())
        p = {255, 255, 255, 255};
    // The emitter at (1.25, -0.75) maps to (10.5, 6.5), the centre of pixel (10, 6). A size of 1.5
    // units is 3 pixels, covering 9 to 11 across and 5 to 7 up, with the rectangle's upper ends
    // exclusive. A size of 0.25 is half a pixel each way, a quarter of the pixel's area, so it
    // lights that one pixel at 255 / 4, about 64, instead of vanishing or showing at full
    // strength.
    const struct {
        const char* name;
        std::shared_ptr<const Shader> shader;
        bool textured;
        float size;       // world units
        IntRect covered;  // pixels the particle touches
        int centreRed;    // at pixel (10, 6)
        bool evenlyLit;   // every covered pixel as bright as the centre
    } cases[] = {
        {"textured, additive", ParticleAdditiveShader(), true, 1.5f, {9, 5, 12, 8}, 255, true},
        {"soft dot, blended", ParticleSoftShader(), false, 1.5f, {9, 5, 12, 8}, 255, false},
        {"smaller than a pixel", ParticleAdditiveShader(), true, 0.25f, {10, 6, 11, 7}, 64, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& object = engine.CreateObject(c.name);
        object.transform().localPosition = {1.25f, -0.75f, 0};
        ParticleSystem& system = AddBurst(object, 0, [&](ParticleSystem& s) {
            s.main.startSize = ParticleRange::Constant(c.size);
            s.main.startColor = ParticleColor::Constant({1, 0, 0, 1});
        });
        auto& renderer = object.AddComponent<ParticleRenderer>();
        renderer.material = std::make_shared<Material>(c.shader);
        // The soft dot case leaves the texture unset, so its round shape has to come from the
        // shader.
        if (c.textured)
            renderer.material->SetTexture("_MainTex", whiteTexture);
        system.Emit(1);

        RenderCameras(framebuffer);
        EXPECT_NEAR(target.GetPixel(10, 6).r, c.centreRed, 1);
        for (int y = 0; y < target.Height(); ++y) {
            for (int x = 0; x < target.Width(); ++x) {
                SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
                Color32 p = target.GetPixel(x, y);
                bool inside = x >= c.covered.x0 && x < c.covered.x1 && y >= c.covered.y0 && y < c.covered.y1;
                EXPECT_EQ(p.g, 0);
                EXPECT_EQ(p.b, 0);
                if (!inside) {
                    EXPECT_EQ(p.r, 0);
                } else if (c.evenlyLit) {
                    EXPECT_EQ(p.r, target.GetPixel(10, 6).r);
                } else {
                    EXPECT_GT(p.r, 0) << "the dot reaches every covered pixel, faintly at the corners";
                }
            }
        }
        if (!c.evenlyLit) {
            // Pixel (9, 5) is diagonal to the centre and (10, 5) directly beside it, so the first
            // lies farther out and must be dimmer.
            EXPECT_LT(target.GetPixel(9, 5).r, target.GetPixel(10, 5).r) << "the dot fades towards its rim";
        }
        Destroy(&object);
        // The old emitter has to be gone before the next case renders, or its pixels would be
        // drawn into the same target.
        RunFrames(1);
    }
}


// A burst big enough to be drawn in bands of rows on the worker pool, against
// the same particles each drawn by an emitter of its own, stacked oldest
// first: blended over one another, every pixel must meet them in that order.
TEST_F(ParticleRenderTest, ABigBurstDrawsAsItsParticlesOneAfterAnother)
{
    constexpr int kBig = 240; // ten pixels a world unit
    RenderTexture big {kBig, kBig};
    camera.orthographicSize = kBig / 20.0f;
    // Replaces the 16 x 16 target chosen in SetUp, with the view size changed to match.
    camera.targetTexture = &big;
    // Opacity and colour change across the picture, so filtering and order show.
    auto picture = std::make_shared<Texture>(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            picture->SetPixel(x, y, Color32(static_cast<uint8_t>(30 * x), static_cast<uint8_t>(255 - 30 * y), 120,
                static_cast<uint8_t>(40 + 25 * ((x + y) % 9))));
    picture->Apply();
    constexpr int kParticles = 60;
    auto spread = [](ParticleSystem& s) {
        s.main.startSize = ParticleRange::Between(2.5f, 6);
        s.main.startColor = ParticleColor::RandomBetween({1, 0.2f, 0.1f, 0.9f}, {0.1f, 0.6f, 1, 0.6f});
        // Exactly as many as are emitted, so none of the 60 is turned away.
        s.main.maxParticles = kParticles;
        s.shape.shapeType = ParticleShapeType::Circle;
        s.shape.radius = 9;
        s.shape.emitFromEdge = false;
    };
    auto material = std::make_shared<Material>(ParticleSoftShader());
    material->SetTexture("_MainTex", picture);
    // Particle i is made from the same random numbers wherever it is emitted.
    auto emitParticle = [](ParticleSystem& system, int i) {
        // Reseeding for every particle makes its size, colour and place depend on i alone, not on
        // how many draws came before. Without it the two renderings would hold different
        // particles.
        Random::Global().Seed(static_cast<uint64_t>(100 + i));
        system.Emit(1);
    };

    GameObject& burst = engine.CreateObject("Burst");
    ParticleSystem& together = AddBurst(burst, 0, spread);
    burst.AddComponent<ParticleRenderer>().material = material;
    for (int i = 0; i < kParticles; ++i)
        emitParticle(together, i);
    ASSERT_EQ(together.ParticleCount(), kParticles);
    RenderCameras(framebuffer);
    // Kept as a copy, because the second rendering overwrites the same target.
    const std::vector<Color32> drawnTogether = big.GetPixels32();
    // Hidden so that the second picture holds only the single-particle emitters.
    burst.SetActive(false);

    for (int i = 0; i < kParticles; ++i) {
        GameObject& one = engine.CreateObject("Particle " + std::to_string(i));
        ParticleSystem& alone = AddBurst(one, 0, spread);
        auto& renderer = one.AddComponent<ParticleRenderer>();
        renderer.material = material;
        // Stands in for age: emitter i draws after those with lower numbers, just as particle i
        // follows the older ones in the burst.
        renderer.sortingOrder = i;
        emitParticle(alone, i);
    }
    RenderCameras(framebuffer);
    EXPECT_EQ(drawnTogether, big.GetPixels32());
}

// Sprites with clear corners and a clear hole, as the fireworks' pictures
// have, filtered at every size from a pixel to a quarter of the target and
// at every place, over the target's edges too: the pixels come out to the
// byte as they always have (the hash was taken before clear texels were
// passed over).
TEST_F(ParticleRenderTest, SpritesWithClearTexelsDrawTheSamePixelsAsEver)
{
    constexpr int kBig = 240;
    RenderTexture big {kBig, kBig};
    camera.orthographicSize = kBig / 20.0f;
    camera.targetTexture = &big;
    camera.backgroundColor = {0.05f, 0.1f, 0.2f, 1};
    auto ring = std::make_shared<Texture>(16, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const float dx = static_cast<float>(x) - 7.5f, dy = static_cast<float>(y) - 7.5f;
            const float r = std::sqrt(dx * dx + dy * dy);
            // The texture's centre is at 7.5. The four middle texels lie about 0.7 from it and
            // form part of the hole, while the corners lie about 10.6 away, outside the ring.
            const bool lit = r < 7.6f && r > 2.5f;
            ring->SetPixel(x, y, lit ? Color32(static_cast<uint8_t>(255 - 12 * x), static_cast<uint8_t>(120 + 8 * y), 200,
                static_cast<uint8_t>(std::min(255.0f, 60 + 30 * (7.6f - r)))) : Color32(90, 40, 10, 0));
        }
    }
    ring->Apply();
    // A separate copy, so switching it to point filtering leaves the first texture's filter mode
    // as it was.
    auto pointRing = std::make_shared<Texture>(*ring);
    pointRing->filterMode = FilterMode::Point;
    pointRing->Apply();
    int order = 0;
    for (auto shader : {ParticleAdditiveShader(), ParticleSoftShader()}) {
        for (auto picture : {ring, pointRing}) {
            GameObject& burst = engine.CreateObject("Burst");
            ParticleSystem& system = AddBurst(burst, 0, [](ParticleSystem& s) {
                s.main.startSize = ParticleRange::Between(0.05f, 7);
                s.main.startColor = ParticleColor::RandomBetween({1, 0.3f, 0.1f, 1}, {0.2f, 0.8f, 1, 0.7f});
                s.main.maxParticles = 200;
                s.shape.shapeType = ParticleShapeType::Circle;
                // The view reaches 12 units from the centre, so a radius of 13 puts some particles
                // across the target's edges.
                s.shape.radius = 13;
                s.shape.emitFromEdge = false;
            });
            auto& renderer = burst.AddComponent<ParticleRenderer>();
            renderer.material = std::make_shared<Material>(shader);
            renderer.material->SetTexture("_MainTex", picture);
            // The four combinations of shader and texture overlap, so each gets its own place in
            // the drawing order; blending makes the result depend on it.
            renderer.sortingOrder = order++;
            // The draws continue from the seed set in SetUp, so changing the order of these loops,
            // the particle count or the ranges above changes the picture and with it the expected
            // hash.
            system.Emit(150);
        }
    }
    RenderCameras(framebuffer);
    uint64_t hash = 14695981039346656037ull;
    for (const Color32& p : big.GetPixels32())
        for (uint8_t b : {p.r, p.g, p.b, p.a})
            hash = (hash ^ b) * 1099511628211ull;
    EXPECT_EQ(hash, 16263679144605088437ull);
}

}
