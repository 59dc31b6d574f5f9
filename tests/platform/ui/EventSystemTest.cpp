/*
 * Sends taps through a running engine and checks what buttons and a toggle make of them. The
 * fixture builds the scene once per test, and its helpers queue a pointer event in screen pixels
 * and then run a frame, in which the UI hook lets the current EventSystem process it. Results come
 * back through listeners that count clicks and collect toggle values. The last test needs neither
 * frames nor events: it checks how anchors, pivot and parent scale turn into pixels.
 */
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

namespace {

// A 540 x 960 screen (canvas 675 x 1200 units, 0.8 px per unit) with two
// buttons side by side and a toggle.
class EventSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Screen::Set(540, 960, 160);
        engine.SetFixedStep(1.0 / 60.0);
        // The hook dereferences EventSystem::Current() whenever it runs, so the EventSystem
        // created next has to exist before the first frame.
        engine.uiInputHook = [] { EventSystem::Current()->Process(); };
        events = &engine.CreateObject("EventSystem").AddComponent<EventSystem>();
        canvas = &engine.CreateObject("Canvas", nullptr, std::make_unique<RectTransform>());
        canvas->AddComponent<Canvas>();
        left = &MakeButton("Left", {-150, 0});
        right = &MakeButton("Right", {150, 0});
        left->onClick.AddListener("Test.Left", [this] { ++leftClicks; });
        right->onClick.AddListener("Test.Right", [this] { ++rightClicks; });
        GameObject& t = Ui("Toggle", canvas, {0, 300});
        t.AddComponent<Image>();
        toggle = &t.AddComponent<Toggle>();
        toggle->onValueChanged.AddListener("Test.Toggle", [this](bool on) { values.push_back(on); });
        engine.Start();
        engine.RunFrame();
    }
    GameObject& Ui(const char* name, GameObject* parent, Vector2 pos)
    {
        GameObject& o = engine.CreateObject(name, parent, std::make_unique<RectTransform>());
        auto* rt = o.transformAs<RectTransform>();
        rt->anchoredPosition = pos;
        rt->sizeDelta = {200, 200};
        return o;
    }
    Button& MakeButton(const char* name, Vector2 pos)
    {
        GameObject& o = Ui(name, canvas, pos);
        o.AddComponent<Image>();
        return o.AddComponent<Button>();
    }
    // Screen pixels (origin bottom-left) of a canvas position relative to the centre.
    static Vector2 At(Vector2 units) { return {270 + units.x * 0.8f, 480 + units.y * 0.8f}; }
    // The frame run here means the press has been handled on return, and that press and release
    // fall into different frames.
    void Press(Vector2 p)
    {
        engine.input().QueuePointerDown(p);
        engine.RunFrame();
    }
    void Release(Vector2 p)
    {
        engine.input().QueuePointerUp(p);
        engine.RunFrame();
    }

    Engine engine;
    EventSystem* events = nullptr;
    GameObject* canvas = nullptr;
    Button* left = nullptr;
    Button* right = nullptr;
    Toggle* toggle = nullptr;
    int leftClicks = 0;
    int rightClicks = 0;
    std::vector<bool> values;
};

TEST_F(EventSystemTest, ATapIsAPressAndAReleaseOnTheSameControl)
{
    Press(At({-150, 0}));
    EXPECT_EQ(events->currentSelectedGameObject(), &left->gameObject()) << "pressing selects";
    EXPECT_EQ(leftClicks, 0) << "nothing happens until the release";
    Release(At({-150, 0}));
    EXPECT_EQ(leftClicks, 1);

    // The first tap left the counts at 1 and 0, so a sum of 1 shows that neither button took this
    // one.
    Press(At({-150, 0}));
    Release(At({150, 0}));
    EXPECT_EQ(leftClicks + rightClicks, 1) << "released over another control: no tap";

    // Maps to pixel (270, 160), below the buttons (y -100 to 100) and the toggle (y 200 to 400).
    // The press before it had selected a button, so there is a selection to clear.
    Press(At({0, -400}));
    Release(At({0, -400}));
    EXPECT_EQ(events->currentSelectedGameObject(), nullptr) << "pressing empty space clears the selection";
}

TEST_F(EventSystemTest, GroupsThatDoNotBlockLetTapsThroughAndNonInteractableControlsIgnoreThem)
{
    GameObject& cover = Ui("Cover", canvas, {0, 0});
    // Created after the buttons, the cover is the canvas's last child and lies over them.
    cover.transformAs<RectTransform>()->Stretch();
    cover.AddComponent<Image>();
    auto& group = cover.AddComponent<CanvasGroup>();
    Press(At({-150, 0}));
    Release(At({-150, 0}));
    EXPECT_EQ(leftClicks, 0) << "a blocking cover swallows the tap";
    group.blocksRaycasts = false;
    Press(At({-150, 0}));
    Release(At({-150, 0}));
    EXPECT_EQ(leftClicks, 1);
    left->SetInteractable(false);
    Press(At({-150, 0}));
    Release(At({-150, 0}));
    EXPECT_EQ(leftClicks, 1);
}

TEST_F(EventSystemTest, ToggleFlipsAndReportsOnlyChanges)
{
    Press(At({0, 300}));
    Release(At({0, 300}));
    EXPECT_TRUE(toggle->isOn());
    // The tap has already turned the toggle on, so this call changes nothing and reports nothing;
    // the next one does change the value, but silently. That leaves the tap's single entry.
    toggle->SetIsOn(true);
    toggle->SetIsOnWithoutNotify(false);
    EXPECT_EQ(values, (std::vector<bool> {true}));
}

TEST(RectTransformTest, AnchorsPivotAndParentScaleMapToScreenPixels)
{
    Screen::Set(540, 960, 160);
    Engine engine;
    GameObject& root = engine.CreateObject("Canvas", nullptr, std::make_unique<RectTransform>());
    // The engine is not started or stepped in this test, so the canvas is fitted to the screen by
    // a direct call.
    root.AddComponent<Canvas>().FitToScreen(540, 960);
    GameObject& bar = engine.CreateObject("Bar", &root, std::make_unique<RectTransform>());
    auto* barRect = bar.transformAs<RectTransform>();
    // The anchors span the parent's top edge, so a sizeDelta.x of 0 means the full 675 units. In y
    // they coincide, which makes sizeDelta.y the height itself, hanging down from the pivot at the
    // top.
    barRect->anchorMin = {0, 1};
    barRect->anchorMax = {1, 1};
    barRect->pivot = {0.5f, 1};
    barRect->sizeDelta = {0, 300};
    GameObject& corner = engine.CreateObject("Corner", &bar, std::make_unique<RectTransform>());
    auto* c = corner.transformAs<RectTransform>();
    c->anchorMin = c->anchorMax = c->pivot = {1, 1};
    c->anchoredPosition = {-10, -20};
    c->sizeDelta = {100, 50};

    EXPECT_EQ(barRect->rect(), (Rect {-337.5f, -300, 675, 300})) << "stretched across the 675-unit canvas";
    // At 0.8 px per unit the offsets of 10 and 20 become 8 and 16 px and the size 80 x 40 px,
    // measured back from the screen's top-right corner: x = 452, y = 904.
    Rect r = c->ScreenRect();
    EXPECT_FLOAT_EQ(r.x, 540 - 8 - 80);
    EXPECT_FLOAT_EQ(r.y, 960 - 16 - 40);
    EXPECT_FLOAT_EQ(r.width, 80);
    bar.transform().localScale = {0.5f, 0.5f, 1};
    EXPECT_FLOAT_EQ(c->ScreenRect().width, 40) << "a parent's scale shrinks its children";

    // Only the lower-left corner moves, from (-110, -70) to (-200, -100). The size grows to 190 x
    // 80 and the upper-right corner has to stay where it was.
    c->SetOffsetMin({-200, -100});
    EXPECT_EQ(c->offsetMin(), (Vector2 {-200, -100}));
    EXPECT_EQ(c->offsetMax(), (Vector2 {-10, -20}));
}

} // namespace
