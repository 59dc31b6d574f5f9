/*
 * Moves the content of a ScrollRect by finger, wheel, direct calls and a tween, and checks its
 * position, its velocity and the reported values. Press, Move and Release share the last pointer
 * position and each run a frame per event, so they have to be called in that order. Distances in
 * pixels become canvas units when divided by 0.8, and speeds follow from the fixed step of 1/60 s.
 * In bounds, the content's x runs from 0 to -600 and its y from 0 to 600.
 */
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Tweens.h"

#include <gtest/gtest.h>

#include <ostream>
#include <cmath>
#include <limits>

namespace {

// A 540 x 960 screen (0.8 px per canvas unit) with a 400 x 400 scroll view
// in the middle onto 1000 x 1000 content whose top-left corner starts at
// the viewport's: the content may move 600 units left and 600 units up.
class ScrollRectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Screen::Set(540, 960, 160);
        engine.SetFixedStep(1.0 / 60.0);
        engine.uiInputHook = [] { EventSystem::Current()->Process(); };
        engine.CreateObject("EventSystem").AddComponent<EventSystem>();
        GameObject& canvas = Ui("Canvas", nullptr);
        canvas.AddComponent<Canvas>();
        GameObject& view = Ui("Scroll", &canvas);
        view.transformAs<RectTransform>()->sizeDelta = {400, 400};
        scroll = &view.AddComponent<ScrollRect>();
        GameObject& viewport = Ui("Viewport", &view);
        viewport.transformAs<RectTransform>()->Stretch();
        viewport.AddComponent<Image>();
        viewport.AddComponent<RectMask2D>();
        content = Ui("Content", &viewport).transformAs<RectTransform>();
        // With anchors and pivot in the top-left corner, the anchored position is (0, 0) when the
        // content's corner meets the viewport's. Scrolling right makes x negative, scrolling down
        // makes y positive.
        content->anchorMin = content->anchorMax = content->pivot = {0, 1};
        content->sizeDelta = {1000, 1000};
        scroll->content = content;
        scroll->viewport = viewport.transformAs<RectTransform>();
        scroll->onValueChanged.AddListener("Test.Changed", [this](Vector2 v) { values.push_back(v); });
        engine.Start();
        engine.RunFrame();
    }
    GameObject& Ui(const char* name, GameObject* parent)
    {
        return engine.CreateObject(name, parent, std::make_unique<RectTransform>());
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            engine.RunFrame();
    }
    void Press(Vector2 p)
    {
        pointer = p;
        engine.input().QueuePointerDown(p);
        engine.RunFrame();
    }
    // Moves the held pointer by `step` pixels once a frame.
    void Move(Vector2 step, int frames = 1)
    {
        // Each step gets its own frame, so `step` is also a speed: 20 px a frame is 25 units, or
        // 1500 units per second.
        for (int i = 0; i < frames; ++i) {
            pointer = pointer + step;
            engine.input().QueuePointerMove(pointer);
            engine.RunFrame();
        }
    }
    void Release()
    {
        engine.input().QueuePointerUp(pointer);
        engine.RunFrame();
    }

    static constexpr Vector2 kCentre {270, 480};
    Engine engine;
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    // Never cleared, so counts in the tests run from the start of the scene; setting it up must
    // not report anything.
    std::vector<Vector2> values;
    Vector2 pointer {};
};

TEST_F(ScrollRectTest, DragMovesTheContentByThePointerDeltaInCanvasUnits)
{
    // Without inertia the content stops with the finger, so each moving frame gives one report and
    // the release adds none.
    scroll->inertia = false;
    Press(kCentre);
    Move({-40, 20});
    EXPECT_NEAR(content->anchoredPosition.x, -50, 1e-3);
    EXPECT_NEAR(content->anchoredPosition.y, 25, 1e-3);
    ASSERT_EQ(values.size(), 1u) << "one report for the frame the content moved";
    EXPECT_NEAR(values.back().x, 50.0f / 600, 1e-4);
    EXPECT_NEAR(values.back().y, 1 - 25.0f / 600, 1e-4) << "vertical 1 is the content's top";
    // A further -100 and 50 units, on top of the -50 and 25 from the first move.
    Move({-80, 40});
    EXPECT_NEAR(content->anchoredPosition.x, -150, 1e-3);
    EXPECT_NEAR(content->anchoredPosition.y, 75, 1e-3);
    Release();
    Frames(3);
    EXPECT_EQ(values.size(), 2u) << "nothing more to report once the content rests";

    scroll->vertical = false;
    Press(kCentre);
    Move({-40, 40});
    EXPECT_NEAR(content->anchoredPosition.x, -200, 1e-3);
    EXPECT_NEAR(content->anchoredPosition.y, 75, 1e-3) << "a locked axis does not follow the finger";
}

TEST_F(ScrollRectTest, ReleasedWhileMovingTheContentCoastsAndSlowsDown)
{
    // No edge can stop the content or pull it back, so the speeds seen here are those of coasting
    // alone.
    scroll->movementType = ScrollRect::MovementType::Unrestricted;
    Press(kCentre);
    Move({-20, 0}, 6);
    // The finger stays down but still for eight frames, long enough for the speed of the drag to
    // fade before the release.
    Frames(8);
    Release();
    float rested = content->anchoredPosition.x;
    Frames(10);
    EXPECT_EQ(scroll->velocity, (Vector2 {})) << "a finger that paused before lifting does not throw";
    EXPECT_EQ(content->anchoredPosition.x, rested);

    Press(kCentre);
    Move({-20, 0}, 6); // 25 units a frame: 1500 units per second
    Release();
    float speed = scroll->velocity.x;
    EXPECT_NEAR(speed, -1500, 75) << "keeps the finger's speed";
    EXPECT_EQ(scroll->velocity.y, 0);
    float released = content->anchoredPosition.x;
    Frames(60);
    EXPECT_NEAR(scroll->velocity.x, speed * scroll->decelerationRate, std::fabs(speed) * 0.002f)
        << "a second of coasting keeps decelerationRate of the speed";
    EXPECT_LT(content->anchoredPosition.x, released - 500);

    Press(kCentre);
    EXPECT_EQ(scroll->velocity, (Vector2 {})) << "a press stops coasting content";
    float held = content->anchoredPosition.x;
    // The finger is still down, and the content must stay put under it, not just lose its speed
    // for one frame.
    Frames(5);
    EXPECT_EQ(content->anchoredPosition.x, held);
}

// Ranges allow one test body to serve all movement types: equal limits ask for an exact place,
// wide ones leave the strength of the elastic pull open.
struct EdgeCase {
    const char* name;
    ScrollRect::MovementType type;
    float minWhileDragging, maxWhileDragging; // content x, 250 units past the left edge
    float minAfter, maxAfter;                 // two seconds after a throw outwards
};
void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.name; }

class ScrollRectEdgeTest : public ScrollRectTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(ScrollRectEdgeTest, PullingPastAnEdgeFollowsTheMovementType)
{
    const EdgeCase& c = GetParam();
    scroll->movementType = c.type;
    Press(kCentre);
    // Five moves of 40 px are 250 units to the right. The content starts at its left limit, so the
    // whole way lies out of bounds: Unrestricted follows fully, Elastic lags behind, Clamped does
    // not move.
    Move({40, 0}, 5);
    float x = content->anchoredPosition.x;
    EXPECT_GE(x, c.minWhileDragging - 1e-3f);
    EXPECT_LE(x, c.maxWhileDragging + 1e-3f);
    // Let go on the move, at 50 units a frame, so the content is also thrown outwards.
    // Unrestricted drifts on past 260, while the other two have to be back at 0 after the two
    // seconds.
    Release();
    Frames(120);
    x = content->anchoredPosition.x;
    EXPECT_GE(x, c.minAfter - 1e-3f);
    EXPECT_LE(x, c.maxAfter + 1e-3f);
    EXPECT_NEAR(content->anchoredPosition.y, 0, 1e-3) << "the other axis stayed in bounds";
}

// Stands for no upper limit; adding the tolerance to infinity still gives infinity, so the
// comparison holds for any finite x.
constexpr float kFar = std::numeric_limits<float>::infinity();
INSTANTIATE_TEST_SUITE_P(MovementTypes, ScrollRectEdgeTest,
    ::testing::Values(EdgeCase {"Unrestricted", ScrollRect::MovementType::Unrestricted, 250, 250, 260, kFar},
        EdgeCase {"Elastic", ScrollRect::MovementType::Elastic, 1, 249, 0, 0},
        EdgeCase {"Clamped", ScrollRect::MovementType::Clamped, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<EdgeCase>& c) { return std::string(c.param.name); });

TEST_F(ScrollRectTest, NormalizedPositionSpansTheScrollableRange)
{
    // The range is 1000 - 400 = 600 on both axes. Half of it gives x = -300; since vertical 1 is
    // the top, 0.25 gives y = (1 - 0.25) * 600 = 450.
    scroll->SetNormalizedPosition({0.5f, 0.25f});
    EXPECT_NEAR(content->anchoredPosition.x, -300, 1e-3);
    EXPECT_NEAR(content->anchoredPosition.y, 450, 1e-3);
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.5f, 1e-5);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.25f, 1e-5);
    // A move made from code is reported too, once, although two frames pass.
    Frames(2);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_NEAR(values[0].x, 0.5f, 1e-5);
    EXPECT_NEAR(values[0].y, 0.25f, 1e-5);

    Debug::SetEchoToStderr(false);
    scroll->SetHorizontalNormalizedPosition(std::nanf(""));
    Debug::SetEchoToStderr(true);
    EXPECT_NEAR(content->anchoredPosition.x, -300, 1e-3) << "not a number: ignored";

    // The range would be 300 - 400, below zero, so there is no position to compute: reading gives
    // 0 and setting leaves the content alone.
    content->sizeDelta.x = 300;
    content->anchoredPosition.x = 0;
    EXPECT_EQ(scroll->horizontalNormalizedPosition(), 0) << "content narrower than the view has nothing to scroll";
    scroll->SetHorizontalNormalizedPosition(0.7f);
    EXPECT_EQ(content->anchoredPosition.x, 0);
}

TEST_F(ScrollRectTest, WheelScrollsBySensitivityAndClampedStopsAtTheEnd)
{
    scroll->horizontal = false;
    scroll->movementType = ScrollRect::MovementType::Clamped;
    scroll->scrollSensitivity = 50;
    scroll->Scroll({0, -1});
    EXPECT_NEAR(content->anchoredPosition.y, 50, 1e-3) << "wheel down shows what lies below";
    // Would be another 5000 units; Clamped cuts it off at the end of the range, 600.
    scroll->Scroll({0, -100});
    EXPECT_NEAR(content->anchoredPosition.y, 600, 1e-3);
    // The content is already at its lower end, so a sideways wheel taken the wrong way round would
    // show as 600 - 3 * 50 = 450.
    scroll->Scroll({3, 0});
    EXPECT_NEAR(content->anchoredPosition.y, 600, 1e-3) << "sideways wheel on a vertical view means further down";
    EXPECT_EQ(content->anchoredPosition.x, 0);
}

TEST_F(ScrollRectTest, ShiftedContentIsNotMovement)
{
    scroll->movementType = ScrollRect::MovementType::Unrestricted;
    Press(kCentre);
    Move({-40, 0});
    // The content goes from -50 to -1050 in the middle of the drag, and the next move takes it to
    // -1100. Counted as movement, the jump would make the speed about 63000 units per second
    // instead of 50 * 60 = 3000.
    scroll->ShiftContent({-1000, 0});
    Move({-40, 0});
    EXPECT_NEAR(content->anchoredPosition.x, -1100, 1e-3) << "the drag goes on from the shifted place";
    EXPECT_NEAR(scroll->velocity.x, -3000, 1) << "the jump is not speed";
    // The pause keeps the release from throwing the content, whose coasting would add reports of
    // its own to the count taken next.
    Frames(8);
    Release();
    size_t reports = values.size();
    scroll->ShiftContent({500, 0});
    Frames(2);
    EXPECT_EQ(values.size(), reports);
}

TEST_F(ScrollRectTest, AFollowedTweenOwnsTheContentUntilTheFingerTakesOver)
{
    scroll->movementType = ScrollRect::MovementType::Unrestricted;
    TweenHandle tween = Tweens::MoveAnchoredX(*content, -300, 0.3f);
    scroll->FollowTween(tween);
    // Left to act, this speed would carry the content some 33 units a frame away from the tween's
    // path. The 18 frames that follow are the tween's 0.3 s.
    scroll->velocity = {-2000, 0}; // a throw from code meanwhile
    Frames(18);
    EXPECT_EQ(content->anchoredPosition.x, -300) << "no coasting on top of the tween";
    EXPECT_EQ(scroll->velocity, (Vector2 {}));

    tween = Tweens::MoveAnchoredX(*content, 0, 0.3f);
    scroll->FollowTween(tween);
    Press(kCentre);
    // Read after the frame of the press, so whatever the tween did in it is included. From here
    // the finger's 50 units must be the whole movement, with nothing added by the tween.
    float pressed = content->anchoredPosition.x;
    Move({-40, 0});
    EXPECT_FALSE(tween.IsActive()) << "the finger takes over";
    EXPECT_NEAR(content->anchoredPosition.x, pressed - 50, 1e-3);
}

} // namespace
