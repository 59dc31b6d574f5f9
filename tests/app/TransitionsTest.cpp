#include "app/GameManager.h"
#include "app/SetDisablePanel.h"
#include "fireworks/FireworksManager.h"
#include "glow/GlowManager.h"
#include "platform/core/Liveness.h"
#include "platform/core/Log.h"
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
#include <string>
#include <vector>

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
    EXPECT_EQ(gm().glowManager->ColorRect->content->ChildCount(), gm().glowManager->PaintColors.size());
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
    // The fireworks share the glow screen's camera: its bloom, left on by
    // the glow screen, goes off as the fireworks open.
    ASSERT_TRUE(gm().glowManager && gm().glowManager->Glowcam);
    gm().glowManager->Glowcam->postProcessEnabled = true;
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

// Taps on controls that are really there while a move plays: the glow and
// rate-us buttons while the draw button shakes, and the draw and rate-us
// buttons once home is back after glow but before that move has ended.
TEST_F(TransitionsTest, TapsDuringATransitionDoNothing)
{
    game.TapObject("DrawButton");
    game.RunFrames(4); // the draw button shakes; nothing else has moved yet
    ASSERT_FLOAT_EQ(gm().ModeGameParent->transform().localScale.x, 1);
    ASSERT_FLOAT_EQ(X(gm().RateUsButton), 10);
    game.TapObject("GlowButton");
    game.TapObject("RateUsButton");
    FramesUntil([&] { return !gm().IsMoving(); });
    EXPECT_EQ(gm().game, GameManager::Game::home) << "the glow button did not start its move";
    EXPECT_FALSE(gm().RateUsPanel->activeSelf());
    EXPECT_TRUE(gm().ScrollViewImage->activeSelf());

    game.TapObject("GameManager.BackToMain");
    FramesUntil([&] { return !gm().IsMoving(); });
    game.TapObject("GlowButton");
    FramesUntil([&] { return !gm().IsMoving(); });
    ASSERT_TRUE(gm().GlowPanel->activeSelf());
    game.TapObject("GlowManager.Back");
    // Home in: the activity buttons are back at full size at 2.8 s, the
    // side buttons slide in until 3.1 s.
    FramesUntil([&] { return gm().ModeGameParent->transform().localScale.x == 1; });
    ASSERT_TRUE(gm().IsMoving());
    game.TapObject("DrawButton");
    game.RunFrames(8);
    game.Tap(37, 864); // where the rate-us button is arriving
    FramesUntil([&] { return !gm().IsMoving(); });
    game.RunFrames(30);
    EXPECT_FALSE(gm().ScrollViewImage->activeSelf()) << "the draw button did not start its move";
    EXPECT_FALSE(gm().RateUsPanel->activeSelf());
    EXPECT_FALSE(gm().IsMoving());
    EXPECT_FALSE(Blocked());
}

// Code that asks for a second move while one plays (a canvas finishing its
// save, say) is refused with one log line and changes nothing.
TEST_F(TransitionsTest, ASecondMoveIsRefusedWhileOnePlays)
{
    game.TapObject("DrawButton");
    game.RunFrames(30);
    ASSERT_TRUE(gm().IsMoving());
    Debug::ClearLines();
    gm()._GlowButton();
    gm()._FireWorksButton();
    gm().BackToMain();
    gm().Play();
    std::vector<std::string> refusals;
    for (auto& line : Debug::Lines()) {
        if (line.find("a screen move is still playing") != std::string::npos)
            refusals.push_back(line);
    }
    EXPECT_EQ(refusals.size(), 4u) << ::testing::PrintToString(Debug::Lines());
    EXPECT_EQ(gm().game, GameManager::Game::home);
    FramesUntil([&] { return !gm().IsMoving(); });
    game.RunFrames(120);
    EXPECT_TRUE(gm().ScrollViewImage->activeSelf());
    EXPECT_TRUE(gm().MainParent->activeSelf());
    EXPECT_FALSE(gm().GlowPanel->activeSelf());
    EXPECT_FALSE(gm().FireWorksPanel->activeSelf());
    EXPECT_FALSE(gm().painterPanel->activeSelf());
    EXPECT_FALSE(Blocked());
}

// A move stopped half-way (its controller's routines stopped) still ends:
// nothing counts it as playing, and input is not left blocked.
TEST_F(TransitionsTest, AStoppedMoveFreesInput)
{
    game.TapObject("GlowButton");
    game.RunFrames(70); // the screen is fading out
    ASSERT_TRUE(gm().IsMoving());
    ASSERT_TRUE(Blocked());
    gm().StopAllRoutines();
    EXPECT_FALSE(gm().IsMoving());
    game.RunFrames(90); // the fader finishes what it had started
    EXPECT_FALSE(Blocked());
}

// Back from glow or fireworks with the fader's 0.5 s: the screen is dark at
// 0.5 s and home is showing from then on, but the activity buttons grow back
// only from 2.5 s and the side buttons slide in from 2.8 s to 3.1 s. Input
// stays blocked all along and comes free once the side buttons are in.
TEST_F(TransitionsTest, BackFromAnActivityBringsHomeBackAfterTwoAndAHalfSeconds)
{
    const struct {
        const char* open;
        const char* back;
    } cases[] = {{"GlowButton", "GlowManager.Back"}, {"FireWorksButton", "GameManager.BackFromFireWorks"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.back);
        game.TapObject(c.open);
        FramesUntil([&] { return !gm().IsMoving(); });
        ASSERT_FALSE(gm().MainParent->activeSelf());
        game.TapObject(c.back); // Back runs in the second of these two frames
        int frame = 1;
        auto at = [&](double seconds) {
            int target = static_cast<int>(seconds * 60 + 0.5);
            game.RunFrames(target - frame);
            frame = target;
        };
        at(1.2);
        EXPECT_TRUE(gm().MainParent->activeSelf()) << "home shows once the screen was dark";
        EXPECT_NEAR(gm().DisablePanel->Opacity(), 0, 1e-6) << "and the fader has cleared";
        EXPECT_TRUE(Blocked()) << "but home is not back yet";
        at(2.48);
        EXPECT_FLOAT_EQ(gm().ModeGameParent->transform().localScale.x, 0) << "the activity buttons wait for 2.5 s";
        at(2.55);
        EXPECT_GT(gm().ModeGameParent->transform().localScale.x, 0) << "and then grow";
        at(2.78);
        EXPECT_FLOAT_EQ(X(gm().RateUsButton), -Width(gm().RateUsButton)) << "the side buttons wait their turn";
        EXPECT_TRUE(Blocked());
        at(3.05);
        EXPECT_NE(X(gm().RateUsButton), -Width(gm().RateUsButton));
        EXPECT_TRUE(Blocked());
        at(3.2);
        EXPECT_FLOAT_EQ(X(gm().RateUsButton), 10);
        EXPECT_FALSE(gm().IsMoving());
        EXPECT_FALSE(Blocked()) << "input is free once home is back";
    }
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
    // One plain effect plays at a time: a second click would cut this one
    // while it plays (0.05 s), or show up as a new object once it is over.
    const Liveness clickLife = click->Life();
    game.RunFrames(1);
    ASSERT_TRUE(clickLife.IsAlive());
    gm().UIEventSource->SetSelectedGameObject(&gm().MoreGameButton->gameObject());
    gm().Make_Effect();
    ASSERT_TRUE(clickLife.IsAlive());
    EXPECT_FALSE(click->IsDestroyed()) << "a request while the click plays makes no click of its own";
    EXPECT_EQ(game.Find("Sound"), click);
    game.RunFrames(5);
    ASSERT_FALSE(clickLife.IsAlive()) << "the click is over";
    EXPECT_NE(first.localScale.x, 0.9f) << "the first control shakes";
    gm().Make_Effect();
    EXPECT_EQ(game.Find("Sound"), nullptr) << "a request after the click, within the shake, makes none either";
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

namespace {

// Which of the five screens are showing: home (its activity buttons out),
// the gallery, the colouring, glow and fireworks screens.
std::vector<std::string> ScreensShowing(const GameManager& gm)
{
    std::vector<std::string> showing;
    bool mainParent = gm.MainParent->activeSelf();
    if (mainParent && !gm.ScrollViewImage->activeSelf() && gm.ModeGameParent->transform().localScale.x > 0)
        showing.push_back("home");
    if (gm.ScrollViewImage->activeSelf())
        showing.push_back("gallery");
    if (gm.painterPanel->activeSelf())
        showing.push_back("colouring");
    if (gm.GlowPanel->activeSelf())
        showing.push_back("glow");
    if (gm.FireWorksPanel->activeSelf())
        showing.push_back("fireworks");
    return showing;
}

// Back from glow brings home back at 2.5 s to 3.1 s. A child taps the draw
// button as it reappears (the parameter, hundredths of a second after Back),
// then the glow button a moment later: however the taps fall, one move plays
// and the game ends on exactly one screen with input free.
class OverlappingMovesTest : public ::testing::TestWithParam<int> {};

TEST_P(OverlappingMovesTest, TapsAsHomeComesBackAfterGlowEndOnOneScreen)
{
    const int drawAt = GetParam();
    for (int later : {10, 30, 50}) {
        SCOPED_TRACE(::testing::Message() << "draw tapped " << drawAt << " cs after Back, glow " << later << " cs later");
        TempDir dir;
        TestGame game {dir.Path()};
        game.RunFrames(60);
        GameManager& gm = *GameManager::instance;
        game.TapObject("GlowButton");
        for (int i = 0; i < 300 && gm.IsMoving(); ++i)
            game.RunFrames(1);
        ASSERT_EQ(ScreensShowing(gm), std::vector<std::string> {"glow"});

        game.TapObject("GlowManager.Back"); // Back runs in the second of these two frames
        const int drawFrame = drawAt * 60 / 100;
        const int glowFrame = (drawAt + later) * 60 / 100;
        game.RunFrames(drawFrame - 1);
        game.Tap(270, 408); // the draw button's centre at home
        game.RunFrames(glowFrame - drawFrame - 2);
        game.Tap(150, 664); // the glow button's
        for (int i = 0; i < 400 && gm.IsMoving(); ++i)
            game.RunFrames(1);
        game.RunFrames(2);

        EXPECT_FALSE(gm.IsMoving());
        std::vector<std::string> showing = ScreensShowing(gm);
        EXPECT_EQ(showing.size(), 1u) << ::testing::PrintToString(showing);
        EXPECT_FALSE(gm.DisablePanel->isBlockRaycast()) << "input is free once the move has ended";
        bool onGlow = showing == std::vector<std::string> {"glow"};
        EXPECT_EQ(gm.game == GameManager::Game::glow, onGlow) << "the current activity matches the screen";
    }
}

INSTANTIATE_TEST_SUITE_P(HundredthsAfterBack, OverlappingMovesTest, ::testing::Values(260, 270, 280, 290, 300, 310));

} // namespace
