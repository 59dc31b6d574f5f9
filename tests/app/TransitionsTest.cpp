#include "app/GameManager.h"
#include "app/SetDisablePanel.h"
#include "fireworks/FireworksManager.h"
#include "glow/GlowManager.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/MeshFilter.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "support/TempDir.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class TransitionsTest : public ::testing::Test {
protected:
    void SetUp() override { game.RunFrames(60); }
    GameManager& gm() { return *GameManager::instance; }
    static float X(Component* c) { return c->gameObject().transformAs<RectTransform>()->anchoredPosition.x; }
    static float Width(Component* c) { return c->gameObject().transformAs<RectTransform>()->rect().width; }
    float LogoY() { return gm().Logo->transformAs<RectTransform>()->anchoredPosition.y; }
    bool Blocked() { return gm().DisablePanel->isBlockRaycast(); }

    // Runs frames until `done` holds or `limit` frames pass; returns the count.
    int FramesUntil(const std::function<bool()>& done, int limit = 400)
    {
        for (int n = 0; n < limit; ++n) {
            if (done())
                return n;
            game.RunFrames(1);
        }
        return limit;
    }

    TempDir dir;
    TestGame game {dir.Path()};
};

// Home to gallery at 1/60 s a frame: the draw button shakes 0.3 s, the
// activity buttons shrink 0.3 s, the logo and side buttons slide 0.3 s, the
// background fades 1 s, the gallery pops in 0.3 s; input is free after that.
TEST_F(TransitionsTest, HomeToGalleryPlaysEachStepInTurn)
{
    const float rateUsWidth = Width(gm().RateUsButton);
    game.TapObject("DrawButton"); // the click happened in the last of these frames
    int frame = 1;
    EXPECT_TRUE(Blocked());
    bool shook = false;
    for (; frame < 17; ++frame, game.RunFrames(1))
        shook |= gm().DrawButton->transform().localScale.x != 1;
    EXPECT_TRUE(shook) << "the draw button shakes";
    EXPECT_FLOAT_EQ(gm().ModeGameParent->transform().localScale.x, 1) << "nothing else moves during the shake";

    int shrunk = frame + FramesUntil([&] { return gm().ModeGameParent->transform().localScale.x == 0; });
    EXPECT_EQ(gm().DrawButton->transform().localScale, Vector3::One()) << "the shake ended where it began";
    EXPECT_NEAR(shrunk, 36, 2);
    EXPECT_FLOAT_EQ(X(gm().RateUsButton), 10);

    int slid = shrunk + FramesUntil([&] { return X(gm().RateUsButton) == -rateUsWidth; });
    EXPECT_NEAR(slid - shrunk, 18, 2);
    EXPECT_FLOAT_EQ(LogoY(), gm().Logo->transformAs<RectTransform>()->rect().height) << "the logo rises by its height";
    EXPECT_FLOAT_EQ(X(gm().SettingsButton), -Width(gm().SettingsButton));
    EXPECT_FLOAT_EQ(X(gm().MoreGameButton), -Width(gm().MoreGameButton));
    EXPECT_FLOAT_EQ(X(gm().NewGameButton), Width(gm().NewGameButton)) << "the new-game button goes right";

    int faded = slid + FramesUntil([&] { return gm().MainBackground->color.a == 0; });
    EXPECT_NEAR(faded - slid, 60, 2);
    EXPECT_TRUE(Blocked());
    int shown = faded + FramesUntil([&] { return gm().ScrollViewImage->activeSelf(); });
    EXPECT_LE(shown - faded, 1);
    int popped = shown + FramesUntil([&] { return gm().ScrollViewImage->transform().localScale.x == 1; });
    EXPECT_NEAR(popped - shown, 18, 2);
    int free = popped + FramesUntil([&] { return !Blocked(); });
    EXPECT_LE(free - popped, 1) << "input is free once the gallery has popped in, not before";
    EXPECT_EQ(gm().game, GameManager::Game::home) << "the gallery counts as home";
}

TEST_F(TransitionsTest, BackToHomeRestoresTheHomePositions)
{
    game.TapObject("DrawButton");
    FramesUntil([&] { return !Blocked(); });
    game.TapObject("GalleryBackButton");
    FramesUntil([&] { return !Blocked(); });
    EXPECT_FALSE(gm().ScrollViewImage->activeSelf());
    EXPECT_FLOAT_EQ(gm().MainBackground->color.a, 1);
    EXPECT_FLOAT_EQ(LogoY(), 0);
    EXPECT_FLOAT_EQ(X(gm().RateUsButton), 10);
    EXPECT_FLOAT_EQ(X(gm().NewGameButton), 0);
    EXPECT_FLOAT_EQ(X(gm().MoreGameButton), 170);
    EXPECT_FLOAT_EQ(X(gm().SettingsButton), 90);
    EXPECT_FLOAT_EQ(gm().ModeGameParent->transform().localScale.x, 1);
}

// The glow screen's colour buttons are made at start-up, before it is ever
// shown; the move there sets the screen up under the opaque fader, and the
// way back switches its bloom off and brings home back.
TEST_F(TransitionsTest, GlowScreenIsSetUpByTheMoveAndLeftByBack)
{
    ASSERT_TRUE(gm().glowManager);
    EXPECT_EQ(gm().glowManager->ColorRect->content->childCount(), gm().glowManager->PaintColors.size());
    game.TapObject("GlowButton");
    FramesUntil([&] { return !Blocked(); });
    EXPECT_TRUE(gm().GlowPanel->activeInHierarchy());
    EXPECT_FALSE(gm().MainParent->activeSelf());
    ASSERT_EQ(GlowManager::instance, gm().glowManager);
    EXPECT_TRUE(GlowManager::instance->Glowcam->postProcessEnabled);
    EXPECT_TRUE(GlowManager::instance->myRenderer) << "Setup found the screen quad";

    game.TapObject("GlowManager.Back");
    game.RunFrames(60 * 4); // the fade through the fader, 2.5 s, then home in
    EXPECT_FALSE(gm().GlowPanel->activeSelf());
    EXPECT_TRUE(gm().MainParent->activeSelf());
    EXPECT_FALSE(GlowManager::instance->Glowcam->postProcessEnabled);
    EXPECT_FLOAT_EQ(LogoY(), 0);
    EXPECT_FLOAT_EQ(gm().ModeGameParent->transform().localScale.x, 1);
    EXPECT_FALSE(Blocked());
}

TEST_F(TransitionsTest, FireworksScreenIsSetUpByTheMoveAndLeftByBack)
{
    game.TapObject("FireWorksButton");
    FramesUntil([&] { return !Blocked(); });
    EXPECT_TRUE(gm().FireWorksPanel->activeInHierarchy());
    EXPECT_FALSE(gm().MainParent->activeSelf());
    ASSERT_TRUE(FireworksManager::instance);
    EXPECT_EQ(FireworksManager::instance->gameObject().GetComponent<MeshFilter>()->mesh->vertices.size(), 4u)
        << "Setup made the screen quad";
    EXPECT_FALSE(FireworksManager::instance->Glowcam->postProcessEnabled);

    game.TapObject("GameManager.BackFromFireWorks");
    game.RunFrames(60 * 4);
    EXPECT_FALSE(gm().FireWorksPanel->activeSelf());
    EXPECT_TRUE(gm().MainParent->activeSelf());
    EXPECT_FLOAT_EQ(X(gm().RateUsButton), 10);
    EXPECT_FALSE(Blocked());
}

TEST_F(TransitionsTest, TapsDuringATransitionDoNothing)
{
    game.TapObject("DrawButton");
    game.RunFrames(70); // the background is fading
    // Where the glow and rate-us buttons stood before they moved away.
    game.Tap(150, 660);
    game.Tap(36, 864);
    FramesUntil([&] { return !Blocked(); });
    EXPECT_EQ(gm().game, GameManager::Game::home) << "the glow button did not start its move";
    EXPECT_FALSE(gm().RateUsPanel->activeSelf());
    EXPECT_TRUE(gm().ScrollViewImage->activeSelf());
}

TEST_F(TransitionsTest, TapFeedbackShakesOnlyTheFirstOfTwoQuickControlsAndRestoresItsScale)
{
    Transform& first = gm().SettingsButton->transform();
    Transform& second = gm().MoreGameButton->transform();
    first.localScale = {0.9f, 0.9f, 0.9f};
    gm().UIEventSource->SetSelectedGameObject(&gm().SettingsButton->gameObject());
    gm().Make_Effect();
    GameObject* click = game.Find("Sound");
    ASSERT_TRUE(click) << "the first request clicks";
    game.RunFrames(3);
    EXPECT_NE(first.localScale.x, 0.9f) << "the first control shakes";
    gm().UIEventSource->SetSelectedGameObject(&gm().MoreGameButton->gameObject());
    gm().Make_Effect();
    GameObject* after = game.Find("Sound");
    EXPECT_TRUE(after == nullptr || after == click) << "the second request makes no click of its own";
    bool secondMoved = false;
    for (int i = 0; i < 20; ++i) {
        game.RunFrames(1);
        secondMoved |= second.localScale != Vector3::One();
    }
    EXPECT_FALSE(secondMoved) << "a second request within 0.2 s is ignored";
    EXPECT_EQ(first.localScale, (Vector3 {0.9f, 0.9f, 0.9f})) << "it ends at the scale it started from";

    gm().UIEventSource->SetSelectedGameObject(nullptr);
    gm().Make_Effect();
    game.RunFrames(3);
    EXPECT_EQ(first.localScale, (Vector3 {0.9f, 0.9f, 0.9f})) << "no control selected: nothing";
}

} // namespace
