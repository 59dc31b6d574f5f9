/*
 * Runs the whole game headless against an in-memory ad SDK, and checks which ad requests it makes,
 * what they carry and how it reacts when a test delivers a loaded, failed, rewarded or closed
 * event. The fixture keeps the settings folder, the SDK and the reachability switch across
 * launches, so a relaunch reads the stored settings and the request log keeps growing. Each launch
 * installs process-wide services, ad SDK and font before it builds the session and clears them
 * after the session is gone, so two launches must not overlap. Time passes only in frames of 1/60
 * s, so 30 frames are half a second. The last test passes no SDK and uses the scene's house ads
 * instead.
 */
#include "ads/AdManager.h"

#include "app/GameManager.h"
#include "app/ParentalGate.h"
#include "content/scene/AdScreens.h"
#include "content/scene/SceneBuilder.h"
#include "doubles/AdsMemorySdk.h"
#include "doubles/MemoryLinkOpener.h"
#include "doubles/MemoryNotifications.h"
#include "doubles/MemoryPhotoGallery.h"
#include "doubles/MemoryReachability.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Input.h"
#include "platform/core/Screen.h"
#include "platform/run/GameSession.h"
#include "platform/sdl/SdlFont.h"
#include "platform/services/AdsHouseNetwork.h"
#include "platform/services/ContentPaths.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SceneDump.h"
#include "platform/ui/Text.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

void BuildSceneWithAds(Engine& e)
{
    BuildScene(e);
    // The shell's scene may build the ads itself; otherwise add them here.
    if (e.Find("AdManager"))
        return;
    GameObject* controller = e.Find("GameManager");
    // A failed ASSERT returns from this function alone: it keeps the dereference below from
    // running, but the launch carries on without ads.
    ASSERT_TRUE(controller && controller->GetComponent<GameManager>());
    BuildAds(e, *controller->GetComponent<GameManager>());
}

// One launch of the real game, headless at 1/60 s a frame, with its settings
// in `dataDir` (a second launch on the same folder sees them) and test
// doubles for the other services. `sdk` null lets the scene run its house ads.
class Launch {
public:
    // Puts screen, content folder, services, ad SDK and font in place first and builds the session
    // last, so whatever the scene looks up is already there. The caller owns `sdk` and
    // `reachability` and must keep both alive longer than the launch.
    Launch(const std::string& dataDir, AdsSdk* sdk, MemoryReachability& reachability)
    {
        // At 160 dpi one density-independent pixel is one screen pixel, which the banner height
        // check relies on.
        Screen::Set(kWidth, kHeight, 160);
        ContentPaths::SetDirectory(CONTENT_BUILD_DIR);
        m_prefs = PreferenceStore::Open(dataDir + "/prefs.sqlite3");
        // With the in-memory fallback the launch still runs, but nothing it stores reaches a later
        // launch.
        if (!m_prefs)
            m_prefs = PreferenceStore::OpenInMemory();
        Services() = PlatformServices {m_prefs.get(), &m_notifications, &m_links, &reachability, &m_photos};
        AdsSdk::SetCurrent(sdk);
        m_font = SdlFont::Open();
        FontRasterizer::SetCurrent(m_font.get());
        m_session = std::make_unique<GameSession>(kWidth, kHeight, 1.0 / 60.0, AudioBackend::Silent, BuildSceneWithAds);
    }
    ~Launch()
    {
        // The session goes first, while the font, SDK and services it was built with are still
        // installed. Left to the member destructors, it would be torn down after the globals below
        // had been cleared.
        m_session.reset();
        FontRasterizer::SetCurrent(nullptr);
        AdsSdk::SetCurrent(nullptr);
        Services() = PlatformServices {};
    }

    void RunFrames(int count) { m_session->RunFrames(count); }
    // Presses and releases at the centre of the named target, each followed by its own frame, so a
    // tap costs two frames. If the target is missing, the ASSERT ends only this helper and the
    // test continues without the tap.
    void TapObject(const std::string& name)
    {
        auto centre = FindTapTarget(name, kWidth, kHeight);
        ASSERT_TRUE(centre) << "no active object or control named " << name;
        Engine& e = m_session->engine();
        e.input().QueuePointerDown(*centre);
        RunFrames(1);
        e.input().QueuePointerUp(*centre);
        RunFrames(1);
    }
    PreferenceStore& prefs() { return *m_prefs; }
    GameObject* Find(const std::string& name) { return m_session->engine().Find(name); }

private:
    std::unique_ptr<PreferenceStore> m_prefs;
    MemoryNotifications m_notifications;
    MemoryLinkOpener m_links;
    MemoryPhotoGallery m_photos;
    std::unique_ptr<FontRasterizer> m_font;
    std::unique_ptr<GameSession> m_session;
};

class AdManagerTest : public ::testing::Test {
protected:
    // Start-up has run and the home screen has faded in.
    void SetUp() override { Relaunch(); }
    void Relaunch()
    {
        // The old launch must be gone before the new one is built. Assigning directly would
        // construct the new one first, and the old destructor would then clear the globals the new
        // one had just set.
        game.reset();
        game = std::make_unique<Launch>(dir.Path(), &sdk, reachability);
        game->RunFrames(60);
    }
    static GameManager& gm() { return *GameManager::instance; }
    static AdManager& ads() { return *AdManager::instance; }
    // Counts over the whole life of the fixture, earlier launches included, so tests compare
    // against a count taken beforehand or know the start-up requests.
    size_t CountOf(AdsKind kind) const { return sdk.RequestsOf(kind).size(); }
    // Opens the ad-settings panel through the options panel and the
    // grown-ups' gate, and taps a choice.
    void Choose(const std::string& button)
    {
        game->TapObject("SettingsButton");
        game->RunFrames(30);
        game->TapObject("AdSettingsButton");
        game->RunFrames(30);
        // The digits come from the gate itself, so the answer is right whatever it asks for.
        for (int digit : gm().parentalGate->Asked())
            game->TapObject("GateKey " + std::to_string(digit));
        game->RunFrames(30);
        game->TapObject(button);
        game->RunFrames(30);
    }
    // Opens the panel directly, without tapping a tile. The picture id is set first because it
    // names the picture a reward will unlock. Opening also requests a rewarded video, so a test
    // that counts requests must take its starting count with that in mind.
    void OpenWatchPanelFor(int32_t pictureId)
    {
        gm().SelectedImageID = pictureId;
        gm().ShowWatchAd(true);
        game->RunFrames(30);
    }

    // The launch keeps pointers to the SDK and the reachability switch. Members are destroyed in
    // reverse order, so `game` has to stay declared after them.
    TempDir dir;
    AdsMemorySdk sdk;
    MemoryReachability reachability {true};
    std::unique_ptr<Launch> game;
};

TEST_F(AdManagerTest, FirstLaunchStoresPersonalisedAdsAndClosesTheHiddenSettingsPanel)
{
    ASSERT_TRUE(game->prefs().HasKey(AdManager::kPersonalizeAdsKey));
    // The fallback of -1 cannot be mistaken for the stored 0 that stands for personalised ads.
    EXPECT_EQ(game->prefs().GetInt(AdManager::kPersonalizeAdsKey, -1), 0);
    auto& requests = sdk.Requests();
    // Start-up makes one request of each kind. This is an ASSERT because the loop below indexes
    // three entries.
    ASSERT_EQ(requests.size(), 3u);
    const AdsKind order[] = {AdsKind::Banner, AdsKind::Interstitial, AdsKind::RewardedVideo};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(requests[i].Describe());
        EXPECT_EQ(requests[i].Kind, order[i]);
        EXPECT_TRUE(requests[i].Request.Extras.empty());
        EXPECT_FALSE(requests[i].UnitId.empty());
    }

    GameObject* panel = gm().AdSettingsPanel;
    auto& box = *panel->GetChild(0).transformAs<RectTransform>();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FLOAT_EQ(box.anchoredPosition.y, panel->transformAs<RectTransform>()->rect().height)
        << "the close animation ran on the unseen panel and left its box above the screen";
}

// The last choice holds for every request after it, in this launch and the next.
TEST_F(AdManagerTest, TheChosenSettingHoldsForEveryLaterRequestAndTheNextLaunch)
{
    // `npa` is the extra expected on each request, and nullopt means it must be absent. The rows
    // share one fixture, so the second row starts with the 1 stored by the first and shows that
    // switching back to personalised ads removes the extra again.
    const struct {
        std::vector<const char*> taps;
        int stored;
        std::optional<std::string> npa;
    } cases[] = {
        {{"NonPersonalizedAdsButton"}, 1, "1"},
        {{"NonPersonalizedAdsButton", "PersonalizedAdsButton"}, 0, std::nullopt},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.taps.back());
        for (const char* tap : c.taps)
            Choose(tap);
        EXPECT_FALSE(gm().AdSettingsPanel->activeSelf()) << "the choice closes the panel";
        // Index of the first request made by the last choice. In the first row, three start-up
        // requests and three reloads make 6, so `from` is 3; one interstitial, one rewarded video
        // and three at the next launch bring the log to 11, which is `from` + 8.
        size_t from = sdk.Requests().size() - 3; // the choice reloads all three
        // The reloaded interstitial has not been delivered, so this call makes a new request
        // instead of showing one.
        ads().ShowInterstitial();
        OpenWatchPanelFor(3);
        Relaunch();
        auto& requests = sdk.Requests();
        ASSERT_GE(requests.size(), from + 8) << "three from the choice, two more, three at the next launch";
        EXPECT_EQ(game->prefs().GetInt(AdManager::kPersonalizeAdsKey, -1), c.stored);
        for (size_t i = from; i < requests.size(); ++i) {
            SCOPED_TRACE(requests[i].Describe());
            EXPECT_EQ(requests[i].Request.Extra("npa"), c.npa);
        }
    }
}

TEST_F(AdManagerTest, ABannerThatLoadsAwayFromHomeHidesAtOnceAndTheWayBackShowsIt)
{
    const struct {
        GameManager::Game game;
        bool visible;
    } cases[] = {{GameManager::Game::home, true}, {GameManager::Game::fireworks, false}, {GameManager::Game::glow, false}};
    for (auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.game));
        ads().RequestBanner();
        // The game is changed while the banner is still loading, so the load event arrives when
        // the player is already away from home.
        gm().game = c.game;
        AdsMemorySdk::MemoryBanner* banner = sdk.LatestBanner();
        ASSERT_TRUE(banner && banner->IsLoading());
        banner->DeliverLoaded();
        EXPECT_TRUE(ads().BannerIsLoad);
        EXPECT_FLOAT_EQ(ads().HeightBanner, 50) << "50 density-independent pixels at 160 dpi";
        EXPECT_EQ(banner->IsVisible(), c.visible);
        if (c.game == GameManager::Game::fireworks)
            gm().BackFromFireWorks();
        else if (c.game == GameManager::Game::glow)
            gm().BackFromGlow();
        EXPECT_TRUE(banner->IsVisible()) << "back home the banner shows again";
        // Comparing the pointers proves that no newer banner took its place.
        EXPECT_EQ(sdk.LatestBanner(), banner) << "a loaded banner is shown, not requested again";
        // More than three seconds, so the move back home is over before the next case changes the
        // game again.
        game->RunFrames(200);
    }
}

TEST_F(AdManagerTest, ShowBannerBeforeOneHasLoadedReplacesThePendingRequest)
{
    ASSERT_FALSE(ads().BannerIsLoad);
    // The start-up request is still pending, so this makes the second banner request, and only one
    // banner may remain alive.
    ads().ShowBanner();
    EXPECT_EQ(CountOf(AdsKind::Banner), 2u);
    EXPECT_EQ(sdk.LiveBanners(), 1u) << "the pending banner was destroyed";
    ASSERT_TRUE(sdk.LatestBanner()->IsLoading());

    sdk.LatestBanner()->DeliverFailed();
    EXPECT_FALSE(ads().BannerIsLoad);
    EXPECT_FLOAT_EQ(ads().HeightBanner, 0);
    ads().ShowBanner();
    EXPECT_EQ(CountOf(AdsKind::Banner), 3u) << "a failed banner is requested again";
}

TEST_F(AdManagerTest, RewardedVideosInARowUnlockOnePictureEachAndRequestOncePerClose)
{
    const int32_t locked[] = {3, 10, 12};
    // The ids below depend on this starting list, so a change to the catalogue's locks stops the
    // test here.
    ASSERT_EQ(gm().LockedImageId, std::vector<int32_t>(std::begin(locked), std::end(locked)));
    AdsMemorySdk::MemoryRewardedVideo& video = sdk.Rewarded();
    for (size_t n = 0; n < std::size(locked); ++n) {
        int32_t id = locked[n];
        SCOPED_TRACE(id);
        OpenWatchPanelFor(id);
        video.DeliverLoaded();
        ASSERT_TRUE(gm().WatchVideoButton->interactable());
        game->TapObject("WatchVideoButton");
        EXPECT_EQ(video.ShowCount(), static_cast<int>(n) + 1);

        video.DeliverRewarded();
        // The list shrinks by one for each reward: 2, 1 and then 0 pictures are left. The picture
        // is unlocked by the reward event, before the video closes.
        EXPECT_EQ(gm().LockedImageId.size(), std::size(locked) - n - 1);
        EXPECT_EQ(std::count(gm().LockedImageId.begin(), gm().LockedImageId.end(), id), 0);
        // Taken after the panel has opened and the reward has come, so the request made by opening
        // the panel is not counted and the difference belongs to the close alone.
        size_t before = CountOf(AdsKind::RewardedVideo);
        video.DeliverClosed();
        EXPECT_EQ(CountOf(AdsKind::RewardedVideo), before + 1);
        game->RunFrames(30);
    }
    // The fallback differs from the expected text, so a key that was never written would fail
    // here.
    EXPECT_EQ(game->prefs().GetString(GameManager::kLockedImageKey, "unset"), "");
}

TEST_F(AdManagerTest, WatchingOfflineDoesNothingAndLeavesThePanelOpen)
{
    OpenWatchPanelFor(3);
    // The video is loaded before the connection drops, so the button is enabled and the tap is
    // stopped by the missing connection, not by a disabled button.
    sdk.Rewarded().DeliverLoaded();
    reachability.SetReachable(false);
    size_t before = sdk.Requests().size();
    game->TapObject("WatchVideoButton");
    game->RunFrames(30);
    EXPECT_EQ(sdk.Rewarded().ShowCount(), 0);
    EXPECT_EQ(sdk.Requests().size(), before);
    EXPECT_TRUE(gm().AdWatchPanel->activeSelf());
}

TEST_F(AdManagerTest, AFailedVideoDisablesTheWatchButtonUntilALaterLoad)
{
    Button& watch = *gm().WatchVideoButton;
    ASSERT_TRUE(sdk.Rewarded().IsLoading());
    // Fails the video requested at start-up, before any panel was opened.
    sdk.Rewarded().DeliverFailed();
    EXPECT_FALSE(watch.interactable());

    size_t before = CountOf(AdsKind::RewardedVideo);
    OpenWatchPanelFor(3);
    EXPECT_EQ(CountOf(AdsKind::RewardedVideo), before + 1) << "opening the panel asks again";
    // A new request alone does not enable the button; it waits for the load event.
    EXPECT_FALSE(watch.interactable());
    sdk.Rewarded().DeliverLoaded();
    EXPECT_TRUE(watch.interactable());
}

TEST_F(AdManagerTest, AnInterstitialShowsWhenLoadedAndIsRequestedOtherwise)
{
    ASSERT_EQ(CountOf(AdsKind::Interstitial), 1u);
    ads().ShowInterstitial();
    EXPECT_EQ(CountOf(AdsKind::Interstitial), 2u) << "not loaded yet: asked again";

    // Fetched after the second request, because that one replaced the interstitial from start-up.
    AdsMemorySdk::MemoryInterstitial* shown = sdk.LatestInterstitial();
    shown->DeliverLoaded();
    ads().ShowInterstitial();
    EXPECT_EQ(shown->ShowCount(), 1);
    // Showing makes no request of its own; the next one comes with the close. The show count is
    // read above because `shown` must not be touched once it has closed.
    EXPECT_EQ(CountOf(AdsKind::Interstitial), 2u);
    shown->DeliverClosed(); // releases `shown`
    EXPECT_EQ(CountOf(AdsKind::Interstitial), 3u) << "closing loads the next one";
    ASSERT_TRUE(sdk.LatestInterstitial());
    EXPECT_TRUE(sdk.LatestInterstitial()->IsLoading());
}

// With the house ads: a rewarded video is a card that counts 5 s down over
// the whole screen, then pays and offers its close button.
TEST(AdManagerHouseAdsTest, TheRewardedCardCountsDownFiveSecondsThenPays)
{
    TempDir dir;
    MemoryReachability reachability(true);
    Launch game(dir.Path(), nullptr, reachability);
    game.RunFrames(60);
    auto* network = dynamic_cast<AdsHouseNetwork*>(AdsSdk::Current());
    ASSERT_TRUE(network) << "the scene brings its own house ads";
    GameManager& gm = *GameManager::instance;
    ASSERT_TRUE(gm.WatchVideoButton->interactable()) << "the first video has loaded";
    EXPECT_TRUE(AdManager::instance->BannerIsLoad);
    EXPECT_TRUE(FindTapTarget("AdBanner", kWidth, kHeight));

    gm.SelectedImageID = 3;
    gm.ShowWatchAd(true);
    game.RunFrames(30);
    game.TapObject("WatchVideoButton");
    GameObject* card = game.Find("RewardedCard");
    Text* countdown = game.Find("RewardedCountdown") ? game.Find("RewardedCountdown")->GetComponent<Text>() : nullptr;
    ASSERT_TRUE(card && countdown);
    EXPECT_EQ(countdown->text, "5");
    // Asks what lies under the middle of the screen, (270, 480); the first hit is the object that
    // receives a tap there.
    auto hits = EventSystem::Current()->RaycastAll({kWidth / 2.0f, kHeight / 2.0f});
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().gameObject->name, "RewardedCard") << "the card takes every tap";

    // Four of the five seconds, plus at most two frames from the tap, leave just under or exactly
    // one second, which shows as "1".
    game.RunFrames(240);
    EXPECT_EQ(countdown->text, "1");
    // Now 290 frames, or at most 292 with the tap, still short of the 300 that make 5 s. The 20
    // frames further down pass that mark, so the payment is pinned to within a third of a second.
    game.RunFrames(50);
    EXPECT_EQ(std::count(gm.LockedImageId.begin(), gm.LockedImageId.end(), 3), 1) << "not paid before 5 s";
    EXPECT_FALSE(game.Find("RewardedCloseButton"));
    game.RunFrames(20);
    EXPECT_EQ(std::count(gm.LockedImageId.begin(), gm.LockedImageId.end(), 3), 0) << "paid at 5 s";

    // Counted after the payment, so the one extra request can only come from closing the card.
    size_t before = network->Requests().size();
    game.TapObject("RewardedCloseButton");
    EXPECT_FALSE(card->activeSelf());
    EXPECT_EQ(network->Requests().size(), before + 1) << "the next video is requested";
    EXPECT_EQ(network->Requests().back().Kind, AdsKind::RewardedVideo);
}

} // namespace
