/*
 * Drives the fireworks screen with pointer events and checks the strokes, flights and bursts that
 * follow. In the first fixture a press starts a line, moves add points and a release launches it,
 * while the helpers sort the manager's children into lines and bursts by name. DrawLine is also
 * called directly, on a tiny screen, to pin down which pixels of a walk are taken. The second
 * fixture runs the whole game, and opens and closes the panel to check the advertisements and the
 * camera's glow effect.
 */
#include "fireworks/FireworksManager.h"

#include "app/GameManager.h"
#include "doubles/AdsMemorySdk.h"
#include "fireworks/FireworksScene.h"
#include "fireworks/Line.h"
#include "glow/GlowManager.h"
#include "platform/core/Input.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/LineRenderer.h"
#include "support/Tap.h"
#include "support/TempDir.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Pointer pixels, origin bottom-left. Off the left edge the pointer ray
// misses the screen quad.
constexpr Vector2 kCentre {270, 480};
constexpr Vector2 kOffScreen {-50, 480};

// With the event system, so that the pointer meets the interface.
class FireworksManagerTest : public FireworksScene {
protected:
    FireworksManagerTest() : FireworksScene(1.0 / 60.0, 11, true) {}

    // Each pointer helper queues one event and runs one frame, so that successive calls reach the
    // manager as separate steps of a stroke.
    void Down(Vector2 p)
    {
        engine.input().QueuePointerDown(p);
        engine.RunFrame();
    }
    void Move(Vector2 p)
    {
        engine.input().QueuePointerMove(p);
        engine.RunFrame();
    }
    void Up(Vector2 p)
    {
        engine.input().QueuePointerUp(p);
        engine.RunFrame();
    }

    // With true it returns the lines, known by their name with its trailing space; with false,
    // every other live child, which the tests count as bursts.
    std::vector<GameObject*> Children(bool lines) const
    {
        std::vector<GameObject*> out;
        manager->gameObject().ForEachChild([&](GameObject& child) {
            if ((child.name == "Fire line ") == lines && !child.IsDestroyed())
                out.push_back(&child);
        });
        return out;
    }
    std::vector<GameObject*> Lines() const { return Children(true); }
    std::vector<GameObject*> Bursts() const { return Children(false); }
    size_t BurstsAt(Vector3 at) const
    {
        auto bursts = Bursts();
        // Positions are compared exactly, so a burst counts only if it was placed at the very
        // point of the stroke.
        return static_cast<size_t>(std::count_if(bursts.begin(), bursts.end(), [at](GameObject* b) { return b->transform().position() == at; }));
    }
    std::vector<GameObject*> Flying() const
    {
        std::vector<GameObject*> out;
        // A firework is a child of its line, so a line that was drawn but not launched contributes
        // nothing.
        for (GameObject* line : Lines()) {
            if (GameObject* mecha = line->FindChild("Mecha"))
                out.push_back(mecha);
        }
        return out;
    }
    // Fractions of a pixel are dropped before the conversion, as DrawLine does with its ends.
    Vector3 World(Vector2 pixel) const { return manager->PixelToWorld(static_cast<int>(pixel.x), static_cast<int>(pixel.y)); }

};

TEST_F(FireworksManagerTest, ATapIsAFireworkOnlyWhenEveryPixelIsSampled)
{
    const struct {
        int offset;
        bool launches;
    } cases[] = {{0, true}, {1, false}, {3, false}};
    // A tap covers one pixel. Offset 0 takes it, and the line gets a point to launch from; Offset
    // 1 or 3 waits for a second or fourth pixel that never comes, so the line is removed on
    // release.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Offset " << c.offset);
        manager->Offset = c.offset;
        Down(kCentre);
        ASSERT_EQ(Lines().size(), 1u);
        Line* line = Lines()[0]->GetComponent<Line>();
        const Liveness life = line->gameObject().Life();
        Up(kCentre);
        if (!c.launches) {
            EXPECT_FALSE(life.IsAlive()) << "removed on release";
            Frames(10);
            EXPECT_TRUE(Bursts().empty());
            continue;
        }
        ASSERT_TRUE(life.IsAlive());
        EXPECT_EQ(*line->points, (std::vector<Vector3> {World(kCentre), World(kCentre)}));
        EXPECT_EQ(Flying().size(), 1u);
        EXPECT_EQ(BurstsAt(World(kCentre)), 1u) << "the first burst at launch";
        // Ten frames, a sixth of a second, cover the whole flight of a stroke of two points, so
        // the line is gone as well.
        Frames(10);
        EXPECT_EQ(BurstsAt(World(kCentre)), 2u) << "and the second one pause later, at the same spot";
        EXPECT_TRUE(Lines().empty());
        // The bursts stay after their line, and the next case expects to find none.
        for (GameObject* burst : Bursts())
            engine.Destroy(*burst);
        Frames(1);
    }
}

TEST_F(FireworksManagerTest, ADragOffTheQuadAndBackLeavesNoPointsAlongTheGap)
{
    // Both ends of the gap lie on the quad at the same height as the rest of the drag, so a path
    // wrongly drawn across or towards the outside would show up as x values between them or beside
    // them.
    const Vector2 lastBefore {150, 480}, firstAfter {400, 480};
    Down({100, 480});
    Move(lastBefore);
    Move(kOffScreen);
    Move({-50, 700});
    Move(firstAfter);
    Move({450, 480});
    ASSERT_EQ(Lines().size(), 1u);
    const Line& line = *Lines()[0]->GetComponent<Line>();
    const std::vector<Vector3>& points = *line.points;
    auto before = std::find(points.begin(), points.end(), World(lastBefore));
    ASSERT_NE(before, points.end());
    // Makes sure there is a following point before it is read.
    ASSERT_NE(before + 1, points.end());
    EXPECT_EQ(*(before + 1), World(firstAfter)) << "the path joins straight across the gap";
    for (const Vector3& p : points) {
        // No point may lie strictly between the last one before the gap and the first one after
        // it.
        EXPECT_TRUE(p.x <= World(lastBefore).x || p.x >= World(firstAfter).x) << p.x;
        EXPECT_EQ(p.y, World(kCentre).y);
    }
    // The renderer must show the same list that the line keeps, or the picture and the flight
    // would part ways.
    auto shown = line.gameObject().GetComponent<LineRenderer>()->positions();
    EXPECT_EQ(std::vector<Vector3>(shown.begin(), shown.end()), points);
}

TEST_F(FireworksManagerTest, AStrokeReleasedOffTheQuadStillLaunches)
{
    Down(kCentre);
    Move({320, 520});
    Move(kOffScreen);
    EXPECT_TRUE(manager->ClickOutside);
    // The release happens where the pointer ray hits nothing, so the launch cannot depend on a
    // position on the quad.
    Up(kOffScreen);
    EXPECT_EQ(Flying().size(), 1u);
    Frames(20);
    EXPECT_FALSE(Bursts().empty());
    EXPECT_TRUE(Lines().empty());
}

TEST_F(FireworksManagerTest, APressOnTheInterfaceDraggedOntoTheQuadDrawsAndLaunchesNothing)
{
    GameObject* back = manager->gameObject().parent()->FindChild("BackButton");
    ASSERT_NE(back, nullptr);
    const Vector2 onButton = back->transformAs<RectTransform>()->ScreenRect().center();
    Down(onButton);
    // The log line proves that the press did land on the interface; without it, an empty list of
    // lines could simply mean that the press missed.
    EXPECT_NE(std::find(Debug::Lines().begin(), Debug::Lines().end(), "IsPointerOverUIObject"), Debug::Lines().end());
    Move(kCentre);
    Move({350, 300});
    EXPECT_TRUE(Lines().empty());
    Up({350, 300});
    Frames(10);
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(Bursts().empty());
}

TEST_F(FireworksManagerTest, EachStrokeGetsItsOwnBrightColour)
{
    std::vector<Color32> colours;
    for (int stroke = 0; stroke < 2; ++stroke) {
        Down(kCentre);
        ASSERT_FALSE(Lines().empty());
        // The line of the first stroke may still be burning, so the newest child is the one to
        // look at.
        const auto* renderer = Lines().back()->GetComponent<LineRenderer>();
        // Read while the pointer is down, since the next press picks another colour.
        const Color32 c = manager->DrawColor;
        // A full hue: one channel at full strength, one at none.
        EXPECT_EQ(std::max({c.r, c.g, c.b}), 255);
        EXPECT_EQ(std::min({c.r, c.g, c.b}), 0);
        EXPECT_EQ(c.a, 255);
        EXPECT_EQ(renderer->startColor(), Color(c));
        EXPECT_EQ(renderer->endColor(), Color(c));
        EXPECT_EQ(renderer->startWidth, manager->Size);
        colours.push_back(c);
        Up(kCentre);
    }
    EXPECT_NE(colours[0], colours[1]);
}

TEST_F(FireworksManagerTest, PausingRemovesEveryLineFireworkAndBurstAtOnce)
{
    Tap(engine, {200, 300}); // its line gone, its bursts still going off
    Down({100, 600});
    Move({440, 600});
    Up({440, 600}); // in flight, long before its end
    Down({100, 200});
    Move({200, 200}); // still being drawn
    // The lines are the one in flight and the one being drawn; both bursts come from the tap,
    // whose own line has already gone in the frames since.
    ASSERT_EQ(Lines().size(), 2u);
    ASSERT_EQ(Bursts().size(), 2u);
    ASSERT_EQ(Flying().size(), 1u);

    engine.SetApplicationPaused(true);
    Frames(1);
    EXPECT_EQ(manager->gameObject().ChildCount(), 0u);
    EXPECT_EQ(manager->CurrentLine, nullptr);
    engine.SetApplicationPaused(false);
    // The pointer was still down when the pause came. Moving and releasing it now must neither
    // revive the removed line nor launch anything.
    Move({300, 200});
    Up({300, 200});
    Frames(30);
    EXPECT_EQ(manager->gameObject().ChildCount(), 0u) << "nothing comes back after the pause";
}

TEST_F(FireworksManagerTest, TwoQuickStrokesFlyIndependently)
{
    // The two taps lie apart, so counting bursts by position shows that each flight ended at its
    // own spot.
    const Vector2 a {150, 300}, b {400, 700};
    Tap(engine, a);
    Tap(engine, b);
    EXPECT_EQ(Flying().size(), 2u);
    Frames(10);
    EXPECT_EQ(BurstsAt(World(a)), 2u);
    EXPECT_EQ(BurstsAt(World(b)), 2u);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(FireworksManagerTest, MutedEffectsFlyAndBurstSilently)
{
    for (bool muted : {false, true}) {
        SCOPED_TRACE(muted ? "muted" : "sound on");
        sound->EffectMuet = muted;
        Tap(engine, kCentre);
        ASSERT_EQ(Flying().size(), 1u);
        EXPECT_EQ(Flying()[0]->FindChild("Sound") != nullptr, !muted) << "the flight sound rides on the firework";
        Frames(10);
        EXPECT_EQ(BurstsAt(World(kCentre)), 2u);
        if (muted) {
            // The search covers the whole engine and not only the bursts, so a sound placed
            // anywhere else would be found too.
            EXPECT_EQ(engine.Find("Sound"), nullptr) << "no burst sound either";
        }
        for (GameObject* burst : Bursts())
            engine.Destroy(*burst);
        Frames(1);
    }
}

// With a 16 x 16 screen one pixel is 0.625 world units, so every pixel the
// walk offers is far enough from the last to become a point.
TEST_F(FireworksManagerTest, DrawLineOffersEveryOffsetPlusOnethPixelOfTheWalk)
{
    // The quad is built again after the change of size, so that pixels convert to world positions
    // on the new screen.
    Screen::Set(16, 16, 160);
    manager->CreateQuad();
    struct Pixel {
        int x, y;
    };
    // The first pixel taken enters twice, so a line has two points from the start. From (0, 0) to
    // (2, 2) the walk visits (0, 0), (1, 0), (1, 1), (2, 1) and (2, 2). Offset 2 takes the third,
    // (1, 1), and the walk ends before a sixth. In the last case -0.7 becomes 0, not -1, so the
    // walk runs from (1, 1) to (0, 1).
    const struct {
        const char* name;
        int offset;
        Vector2 from, to;
        std::vector<Pixel> points; // none: no point offered
    } cases[] = {
        {"diagonal, every pixel, two steps each", 0, {0, 0}, {2, 2}, {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}}},
        {"diagonal, every third pixel", 2, {0, 0}, {2, 2}, {{1, 1}, {1, 1}}},
        {"backwards and up, every second pixel", 1, {4, 4}, {2, 5}, {{3, 4}, {3, 4}, {2, 5}}},
        {"down past the edge, every third pixel", 2, {0, 0}, {3, -1}, {{2, 0}, {2, 0}}},
        {"a single pixel, every pixel", 0, {5, 5}, {5, 5}, {{5, 5}, {5, 5}}},
        {"a single pixel, every third pixel", 2, {5, 5}, {5, 5}, {}},
        {"fractions truncated toward zero", 0, {1.9f, 1.2f}, {-0.7f, 1.99f}, {{1, 1}, {1, 1}, {0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager->Offset = c.offset;
        // No press starts a stroke here, so every case sets up a fresh line by hand for DrawLine
        // to fill.
        manager->CurrentLine = engine.Instantiate(*manager->LineTemplate, &manager->gameObject()).GetComponent<Line>();
        manager->DrawLine(c.from, c.to);
        const Line& line = *manager->CurrentLine;
        if (c.points.empty()) {
            // When no pixel is taken the list is never created, which is different from an empty
            // list.
            EXPECT_FALSE(line.points.has_value());
            continue;
        }
        ASSERT_TRUE(line.points.has_value());
        std::vector<Vector3> expected;
        for (const Pixel& p : c.points)
            expected.push_back(manager->PixelToWorld(p.x, p.y));
        EXPECT_EQ(*line.points, expected);
    }
    // Ends the hand-made stroke, so that the manager is left without a current line.
    manager->CurrentLine = nullptr;
}

TEST_F(FireworksManagerTest, HidingTheScreenClearsIt)
{
    Tap(engine, kCentre);
    Down({100, 200});
    ASSERT_FALSE(Bursts().empty());
    // Hiding the parent must clear both the bursts of the finished tap and the stroke still being
    // drawn.
    manager->gameObject().parent()->SetActive(false);
    Frames(1);
    EXPECT_EQ(manager->gameObject().ChildCount(), 0u);
    EXPECT_EQ(manager->CurrentLine, nullptr);
}

// The whole game, with advertisements that load when the test delivers
// them, and the fireworks screen opened and closed the way the screen move
// does it under the opaque fader.
class FireworksScreenVisitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        game.RunFrames(60);
        ASSERT_TRUE(GameManager::instance && GameManager::instance->FireWorksPanel);
        banner = game.ads().LatestBanner();
        interstitial = game.ads().LatestInterstitial();
        ASSERT_TRUE(banner && interstitial);
        // Advertisements count as loaded only once the test says so, and the banner has to be
        // visible first for a later test to see it hidden.
        banner->DeliverLoaded();
        interstitial->DeliverLoaded();
        ASSERT_TRUE(banner->IsVisible());
    }

    GameObject& Panel() { return *GameManager::instance->FireWorksPanel; }
    FireworksManager& Open()
    {
        // The panel is activated before the instance is read, and Setup is called before the first
        // frame runs.
        Panel().SetActive(true);
        FireworksManager* manager = FireworksManager::instance;
        EXPECT_TRUE(manager);
        manager->Setup();
        game.RunFrames(1);
        return *manager;
    }
    void Close()
    {
        Panel().SetActive(false);
        game.RunFrames(1);
    }

    // Declared before the game, so the directory exists when the game is built with its path and
    // is removed only after the game is destroyed.
    TempDir dir;
    TestGame game {dir.Path()};
    AdsMemorySdk::MemoryBanner* banner = nullptr;
    AdsMemorySdk::MemoryInterstitial* interstitial = nullptr;
};

// The glow screen switches its camera's bloom on; whatever it was left as,
// the night sky of the fireworks is drawn without it.
TEST_F(FireworksScreenVisitTest, SetupHidesTheBannerAndSwitchesTheGlowEffectOff)
{
    ASSERT_TRUE(GameManager::instance->glowManager);
    Camera& glowCamera = *GameManager::instance->glowManager->Glowcam;
    // Switched on beforehand, so that finding it off later can only be the work of opening the
    // screen.
    glowCamera.postProcessEnabled = true;
    FireworksManager& manager = Open();
    // Both screens use the same camera, which is why a setting left by one would show in the
    // other.
    EXPECT_EQ(manager.Glowcam, &glowCamera);
    EXPECT_FALSE(banner->IsVisible());
    EXPECT_FALSE(glowCamera.postProcessEnabled);
    EXPECT_EQ(interstitial->ShowCount(), 0) << "opening offers no interstitial";
}

TEST_F(FireworksScreenVisitTest, HidingTheScreenOffersOneInterstitialEachTime)
{
    for (int visit = 1; visit <= 2; ++visit) {
        SCOPED_TRACE(testing::Message() << "visit " << visit);
        Open();
        EXPECT_EQ(interstitial->ShowCount(), 0);
        Close();
        EXPECT_EQ(interstitial->ShowCount(), 1);
        // Closing the shown interstitial brings the next one, which must be fetched anew and
        // loaded before the next visit. Its count starts at zero, so each visit expects exactly
        // one showing.
        interstitial->DeliverClosed();
        interstitial = game.ads().LatestInterstitial();
        ASSERT_TRUE(interstitial);
        interstitial->DeliverLoaded();
    }
}

}
