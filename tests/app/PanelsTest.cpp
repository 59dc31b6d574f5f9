#include "app/GameManager.h"
#include "platform/services/MemoryLinkOpener.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "support/TempDir.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

namespace {

class PanelsTest : public ::testing::Test {
protected:
    void SetUp() override { game.RunFrames(60); } // the home screen has faded in
    GameManager& gm() { return *GameManager::instance; }
    RectTransform& BoxOf(GameObject* panel) { return *panel->GetChild(0).transformAs<RectTransform>(); }

    TempDir dir;
    TestGame game {dir.Path()};
};

TEST_F(PanelsTest, ScalePanelsGrowInAndShrinkAwayBeforeSwitchingOff)
{
    game.TapObject("RateUsButton");
    ASSERT_TRUE(gm().RateUsPanel->activeSelf());
    game.RunFrames(30);
    EXPECT_FLOAT_EQ(BoxOf(gm().RateUsPanel).localScale.x, 1);
    game.TapObject("RateUsClose");
    EXPECT_TRUE(gm().RateUsPanel->activeSelf()) << "still there while it shrinks";
    game.RunFrames(30);
    EXPECT_FALSE(gm().RateUsPanel->activeSelf());
    EXPECT_FLOAT_EQ(BoxOf(gm().RateUsPanel).localScale.x, 0);
}

TEST_F(PanelsTest, DropPanelsFallIntoPlaceAndRiseAway)
{
    gm().ShowOption(true);
    float h = gm().OptionsPanel->transformAs<RectTransform>()->rect().height;
    EXPECT_FLOAT_EQ(BoxOf(gm().OptionsPanel).anchoredPosition.y, h) << "starts one panel height above";
    game.RunFrames(30);
    EXPECT_FLOAT_EQ(BoxOf(gm().OptionsPanel).anchoredPosition.y, 0);
    game.TapObject("OptionsClose");
    game.RunFrames(30);
    EXPECT_FALSE(gm().OptionsPanel->activeSelf());
    EXPECT_FLOAT_EQ(BoxOf(gm().OptionsPanel).anchoredPosition.y, h);
}

TEST_F(PanelsTest, OpeningAdSettingsClosesOptionsAtOnce)
{
    game.TapObject("SettingsButton");
    game.RunFrames(30);
    game.TapObject("AdSettingsButton");
    EXPECT_FALSE(gm().OptionsPanel->activeSelf()) << "gone at once, without its animation";
    EXPECT_TRUE(gm().AdSettingsPanel->activeSelf());
}

TEST_F(PanelsTest, LinksOpenOnlyWhenSetAndTheNewGameLinkHasNoFeedback)
{
    game.TapObject("RateUsButton");
    game.RunFrames(30);
    game.TapObject("RateButton");
    ASSERT_FALSE(game.links().Opened().empty());
    EXPECT_EQ(game.links().Opened().back(), "market://details?id=org.colourmeadow.game");
    game.TapObject("RateUsClose");
    game.RunFrames(30);

    gm().UrlNewGame.clear();
    game.links().Clear();
    Vector3 before = gm().NewGameButton->transform().localScale;
    game.TapObject("NewGameButton");
    game.RunFrames(3);
    EXPECT_TRUE(game.links().Opened().empty());
    EXPECT_EQ(gm().NewGameButton->transform().localScale, before) << "no shake";
    gm().UrlNewGame = "https://example.org/new";
    game.TapObject("NewGameButton");
    EXPECT_EQ(game.links().Opened(), (std::vector<std::string> {"https://example.org/new"}));
}

} // namespace
