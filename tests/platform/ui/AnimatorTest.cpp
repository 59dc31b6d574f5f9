/*
 * Runs an Animator inside a real Engine and checks which state its parameters select and how that
 * state shows on the RectTransform. SetUp builds a small strip of objects, registers the states,
 * then starts the engine and runs one frame, so each test begins at rest with no parameter set.
 * Tests then change parameters with SetBool and advance time through Frames where easing matters.
 */
#include "platform/ui/Animator.h"

#include "platform/core/Engine.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An icon at (10, 20) with a "Normal" look and a raised "Selected" one that
// shows a highlight, on a fixed 1/60 s step.
class AnimatorTest : public ::testing::Test {
protected:
    // The states are filled in before Start, so the animator has them from its first frame. Each
    // one lists its parameter, scale, position offset and the object to show, which may be null.
    void SetUp() override
    {
        engine.SetFixedStep(1.0 / 60.0);
        GameObject& root = engine.CreateObject("Strip", nullptr, std::make_unique<RectTransform>());
        highlight = &engine.CreateObject("Highlight", &root, std::make_unique<RectTransform>());
        GameObject& icon = engine.CreateObject("Icon", &root, std::make_unique<RectTransform>());
        rect = icon.transformAs<RectTransform>();
        rect->anchoredPosition = {10, 20};
        animator = &icon.AddComponent<Animator>();
        animator->states.push_back({"Normal", 1, {}, nullptr});
        animator->states.push_back({"Selected", 1.15f, {6, 0}, highlight});
        engine.Start();
        engine.RunFrame();
    }
    std::string Look() const
    {
        const Animator::State* state = animator->ActiveState();
        return state ? state->parameter : "none";
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            engine.RunFrame();
    }

    Engine engine;
    GameObject* highlight = nullptr;
    RectTransform* rect = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, TheParameterSetTrueLastWins)
{
    EXPECT_EQ(Look(), "none");
    EXPECT_FALSE(highlight->activeSelf()) << "resting shows no state's object";
    animator->SetBool("Normal", true);
    animator->SetBool("Selected", true);
    EXPECT_EQ(Look(), "Selected");
    EXPECT_TRUE(highlight->activeSelf());
    // Setting a parameter that is already true still counts as the newest change, so Normal moves
    // ahead of Selected.
    animator->SetBool("Normal", true);
    EXPECT_EQ(Look(), "Normal") << "both are true; Normal came last";
    EXPECT_FALSE(highlight->activeSelf());
    animator->SetBool("Selected", true);
    // Clearing the newest parameter falls back to the most recent one that is still true, not to
    // rest.
    animator->SetBool("Selected", false);
    EXPECT_EQ(Look(), "Normal") << "the newest one still true";
    animator->SetBool("Unknown", true);
    EXPECT_EQ(Look(), "Normal") << "a parameter without a state changes nothing";
    EXPECT_TRUE(animator->GetBool("Normal"));
    EXPECT_FALSE(animator->GetBool("Selected"));
    EXPECT_FALSE(animator->GetBool("Never set"));
}

TEST_F(AnimatorTest, TheLookEasesInAndBackOut)
{
    animator->SetBool("Selected", true);
    engine.RunFrame();
    float partway = rect->localScale.x;
    EXPECT_GT(partway, 1.0f);
    EXPECT_LT(partway, 1.15f);
    // With the frame above this makes 11 frames, or about 0.18 s, by which time the look must have
    // fully arrived. The x position is then 10 + 6 = 16.
    Frames(10);
    EXPECT_FLOAT_EQ(rect->localScale.x, 1.15f);
    EXPECT_FLOAT_EQ(rect->localScale.y, 1.15f);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.x, 16);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.y, 20);

    // Going back must subtract the offset of 6 from the current position. Restoring a saved
    // position would put y back to 20.
    rect->anchoredPosition.y = 50; // something else moved it meanwhile
    animator->SetBool("Normal", true);
    Frames(11);
    EXPECT_FLOAT_EQ(rect->localScale.x, 1);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.x, 10);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.y, 50) << "only its own offset is taken back";
}

TEST_F(AnimatorTest, AHiddenObjectTakesItsLookAtOnce)
{
    rect->gameObject().SetActive(false);
    // No frame runs in this test, so the full scale must be there as soon as SetBool returns.
    // Highlight is a sibling of the icon, so hiding the icon does not switch it off.
    animator->SetBool("Selected", true);
    EXPECT_FLOAT_EQ(rect->localScale.x, 1.15f);
    EXPECT_TRUE(highlight->activeSelf());
    rect->gameObject().SetActive(true);
    EXPECT_FLOAT_EQ(rect->localScale.x, 1.15f);
}

}
