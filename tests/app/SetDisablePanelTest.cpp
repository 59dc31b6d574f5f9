/*
 * Drives a SetDisablePanel through real engine frames and checks when it blocks input and when it
 * lets taps through again. The fixture builds a small canvas scene; a test then sets the group's
 * opacity and blocking by hand, starts a fade or takes a hold, and steps the engine. Results are
 * read from the group's alpha, the blocking flag and the number of clicks that reach the button.
 * The fixed step makes frame counts repeatable, so timing is checked in frames.
 */
#include "app/SetDisablePanel.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Routine.h"
#include "platform/core/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

namespace {

// A canvas with one button under a full-screen fader, at a fixed 1/60 step.
class FaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Screen::Set(540, 960, 160);
        engine.SetFixedStep(1.0 / 60.0);
        // The current event system is looked up at each call, so the hook can be set before that
        // object exists.
        engine.uiInputHook = [] { EventSystem::Current()->Process(); };
        engine.CreateObject("EventSystem").AddComponent<EventSystem>();
        GameObject& canvas = engine.CreateObject("Canvas", nullptr, std::make_unique<RectTransform>());
        canvas.AddComponent<Canvas>();
        GameObject& b = engine.CreateObject("Button", &canvas, std::make_unique<RectTransform>());
        b.AddComponent<Image>();
        button = &b.AddComponent<Button>();
        button->onClick.AddListener("Test.Click", [this] { ++clicks; });
        // Created after the button under the same canvas, so the fader lies over it and can catch
        // its taps.
        GameObject& f = engine.CreateObject("DisablePanel", &canvas, std::make_unique<RectTransform>());
        f.transformAs<RectTransform>()->Stretch();
        f.AddComponent<Image>();
        group = &f.AddComponent<CanvasGroup>();
        fader = &f.AddComponent<SetDisablePanel>();
        // Half a second for a full fade; the frame counts expected below are worked out from this
        // and the 1/60 step.
        fader->Speed = 0.5f;
        engine.Start();
        engine.RunFrame();
    }
    void TapButton()
    {
        // The middle of the 540 by 960 screen set in SetUp.
        Vector2 centre {270, 480};
        engine.input().QueuePointerDown(centre);
        // A frame between press and release lets the event system handle them separately.
        engine.RunFrame();
        engine.input().QueuePointerUp(centre);
        engine.RunFrame();
    }

    Engine engine;
    Button* button = nullptr;
    CanvasGroup* group = nullptr;
    SetDisablePanel* fader = nullptr;
    int clicks = 0;
};

TEST_F(FaderTest, FadeInUnblocksOnTheFirstFrameThatFindsItClear)
{
    group->alpha = 1;
    group->blocksRaycasts = true;
    fader->FadeIN();
    int firstClearFrame = -1;
    int unblockedFrame = -1;
    // The limit ends a fade that never clears; both markers then stay -1 and the checks after the
    // loop fail.
    for (int frame = 1; frame <= 40 && unblockedFrame < 0; ++frame) {
        engine.RunFrame();
        if (firstClearFrame < 0 && group->alpha <= 0)
            firstClearFrame = frame;
        if (!fader->isBlockRaycast())
            unblockedFrame = frame;
    }
    // 1/60 s over a 0.5 s fade lowers the opacity by 1/30 a frame.
    EXPECT_NEAR(firstClearFrame, 29, 1);
    EXPECT_EQ(unblockedFrame, firstClearFrame + 1) << "unblocked by the frame that finds it clear, not before";
}

TEST_F(FaderTest, TapsDoNothingWhileTheFaderBlocks)
{
    group->alpha = 1;
    group->blocksRaycasts = true;
    fader->FadeIN();
    TapButton();
    EXPECT_EQ(clicks, 0);
    for (int i = 0; i < 40; ++i)
        engine.RunFrame();
    TapButton();
    EXPECT_EQ(clicks, 1);
}

TEST_F(FaderTest, FadeOutFromPartOpacityRunsItsCallbackOnce)
{
    group->alpha = 0.6f;
    group->blocksRaycasts = false;
    int calls = 0;
    int callFrame = -1;
    // Lives outside the loop because the callback reads it by reference; a callback run inside
    // FadeOut itself would record 0.
    int frame = 0;
    fader->FadeOut([&] {
        ++calls;
        callFrame = frame;
    });
    EXPECT_TRUE(fader->isBlockRaycast()) << "blocks at once";
    // Runs far past the expected end, so a repeated callback would be counted.
    for (frame = 1; frame <= 60; ++frame)
        engine.RunFrame();
    EXPECT_EQ(calls, 1);
    // 0.4 of a 0.5 s fade is 0.2 s, 12 frames after the first step.
    EXPECT_NEAR(callFrame, 12, 1);
    EXPECT_GE(group->alpha, 1.0f);
}

// A screen move holds input from its first step to its last: a fade-in
// that ends meanwhile leaves input blocked, and only the last release frees
// it; a release while a fade-in runs leaves that to the fade-in's end.
TEST_F(FaderTest, HeldInputStaysBlockedUntilTheLastHoldGoes)
{
    group->alpha = 1;
    group->blocksRaycasts = true;
    SetDisablePanel::InputHold first = fader->HoldInput();
    SetDisablePanel::InputHold second = fader->HoldInput();
    RoutineHandle fade = fader->FadeIN();
    for (int i = 0; i < 40; ++i)
        engine.RunFrame();
    ASSERT_TRUE(fade.IsDone()) << "the handle ends with the fade";
    EXPECT_LE(group->alpha, 0);
    EXPECT_TRUE(fader->isBlockRaycast()) << "a held fade-in does not free input";
    TapButton();
    EXPECT_EQ(clicks, 0);
    first.Release();
    EXPECT_TRUE(fader->isBlockRaycast()) << "one hold is left";
    // Assigning an empty hold over a live one releases it, the counterpart of the explicit Release
    // above.
    second = SetDisablePanel::InputHold {};
    EXPECT_FALSE(fader->isBlockRaycast()) << "the last release frees input";
    TapButton();
    EXPECT_EQ(clicks, 1);

    group->alpha = 1;
    group->blocksRaycasts = true;
    {
        // Leaving the scope releases this hold after five frames, with opacity still near 0.83 and
        // the fade running.
        SetDisablePanel::InputHold hold = fader->HoldInput();
        fader->FadeIN();
        for (int i = 0; i < 5; ++i)
            engine.RunFrame();
    }
    EXPECT_TRUE(fader->isBlockRaycast()) << "released while fading in: the fade-in frees input when clear";
    int frames = 0;
    // Capped so that input that is never freed fails the frame check instead of looping forever.
    while (fader->isBlockRaycast() && frames < 60) {
        engine.RunFrame();
        ++frames;
    }
    EXPECT_LE(group->alpha, 0);
    // Five frames of the fade were already spent inside the scope above.
    EXPECT_NEAR(frames, 24, 1) << "on the first frame that finds it clear";
}

} // namespace
