/*
 * Runs a simulated ad network frame by frame and checks the screen state and events it produces.
 * The fixture plugs a fake reachability service and a recording presenter into the network, and
 * tests advance time by calling Update through RunSeconds, without sleeping. Ads are created or
 * fetched from the network, loaded, given time to finish and then shown. Results are read from
 * listeners, from the current screen state and from the states the presenter received.
 */
#include "platform/services/AdsHouseNetwork.h"

#include "doubles/MemoryReachability.h"
#include "platform/core/Screen.h"
#include "platform/services/Services.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Keeps every state the network presents.
class RecordingPresenter final : public AdsPresenter {
public:
    // Stores a copy, so the last element is the state most recently sent and earlier ones stay as
    // they were.
    void Present(const AdsScreenState& state) override { States.push_back(state); }
    std::vector<AdsScreenState> States;
};

// The network is declared last and so destroyed first, while the presenter and the reachability
// service it was given still exist.
class AdsHouseNetworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // At 240 dpi one dp is 240 / 160 = 1.5 pixels, which makes the 50 dp banner 75 pixels
        // high.
        Screen::Set(540, 960, 240);
        Services().reachability = &reachability;
        network.SetPresenter(&presenter);
    }
    // The service registry outlives the fixture, so it must not keep a pointer to the fake.
    void TearDown() override { Services().reachability = nullptr; }
    void RunSeconds(double seconds)
    {
        // Adding 0.5 rounds to the nearest frame count. Without it a quotient just under a whole
        // number would lose a frame: 0.9 s has to be 54 frames and 0.1 s has to be 6 for the two
        // to make up one second.
        for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5); i < n; ++i)
            network.Update(kFrame);
    }
    const AdsScreenState& State() const { return network.ScreenState(); }

    MemoryReachability reachability {true};
    RecordingPresenter presenter;
    AdsHouseNetwork network;
};

TEST_F(AdsHouseNetworkTest, ABannerLoadsAfterTheDelayUnlessFailingOrOffline)
{
    // Failure mode and missing reachability each suffice to stop a load, and both must end in the
    // failure event and not in silence.
    const struct {
        const char* name;
        bool failing;
        bool reachable;
        bool loads;
    } cases[] = {{"online", false, true, true}, {"failure mode", true, true, false}, {"offline", false, false, false}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        network.SetFailing(c.failing);
        reachability.SetReachable(c.reachable);
        auto banner = network.CreateBanner("unit", AdsSize::Banner(), AdsPosition::Bottom);
        int loaded = 0;
        std::vector<std::string> failures;
        banner->OnAdLoaded.AddListener("Test.Loaded", [&] { ++loaded; });
        banner->OnAdFailedToLoad.AddListener("Test.Failed", [&](const std::string& why) { failures.push_back(why); });
        EXPECT_FLOAT_EQ(banner->GetHeightInPixels(), 75) << "50 dp at 240 dpi, known before any load";

        banner->LoadAd({});
        // The two halves bracket the load delay: no event after 30 frames, exactly one after 60.
        RunSeconds(0.5);
        EXPECT_EQ(loaded + failures.size(), 0u) << "nothing before the delay";
        RunSeconds(0.5);
        EXPECT_EQ(loaded, c.loads ? 1 : 0);
        EXPECT_EQ(failures.size(), c.loads ? 0u : 1u);
        EXPECT_EQ(State().BannerShown, c.loads) << "a loaded banner shows itself";
        // The screen reports no height while no banner is shown, although the banner object itself
        // knows its 75 pixels.
        EXPECT_FLOAT_EQ(State().BannerHeightPixels, c.loads ? 75.0f : 0.0f);

        banner->Hide();
        EXPECT_FALSE(State().BannerShown);
        // Showing again brings back only a banner that has loaded; after a failed load it changes
        // nothing on screen.
        banner->Show();
        EXPECT_EQ(State().BannerShown, c.loads);
        // Released inside the loop body, while the counters captured by its listeners are still
        // alive and before the next case makes its own banner.
        banner.reset();
        EXPECT_FALSE(State().BannerShown) << "a released banner leaves the screen";
    }
}

TEST_F(AdsHouseNetworkTest, EveryRequestIsRecordedWithItsExtras)
{
    auto banner = network.CreateBanner("b", AdsSize::Banner(), AdsPosition::Bottom);
    auto interstitial = network.CreateInterstitial("i");
    banner->LoadAd({});
    interstitial->LoadAd(AdsRequestBuilder().AddExtra("npa", "0").AddExtra("npa", "1").Build());
    network.RewardedVideo().LoadAd(AdsRequestBuilder().AddExtra("npa", "1").Build(), "r");

    // No time has passed since the calls, so a request is recorded when LoadAd is called, in call
    // order, and not when the ad arrives.
    auto& requests = network.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].Describe(), "banner b, no extras");
    EXPECT_EQ(requests[1].Describe(), "interstitial i npa=1") << "a later value replaces the earlier";
    EXPECT_EQ(requests[2].Describe(), "rewarded video r npa=1");
}

// none -> card (close hidden) -> close shown after 1 s -> closed: none
TEST_F(AdsHouseNetworkTest, AnInterstitialIsACardWhoseCloseButtonComesAfterASecond)
{
    auto interstitial = network.CreateInterstitial("i");
    int opened = 0, closed = 0;
    interstitial->OnAdOpening.AddListener("Test.Opening", [&] { ++opened; });
    interstitial->OnAdClosed.AddListener("Test.Closed", [&] { ++closed; });
    // This early call must not raise the opening event either: the counter checked after the real
    // show is 1, not 2.
    interstitial->Show();
    EXPECT_EQ(State().ShownCard, AdsScreenState::Card::None) << "nothing to show before a load";

    interstitial->LoadAd({});
    RunSeconds(1);
    ASSERT_TRUE(interstitial->IsLoaded());
    interstitial->Show();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(interstitial->IsLoaded()) << "one show per load";
    EXPECT_EQ(State().ShownCard, AdsScreenState::Card::Interstitial);
    RunSeconds(0.9);
    EXPECT_FALSE(State().CloseShown);
    // Closing is ignored while the button is hidden, so the card is still up for the second
    // attempt, after 54 + 6 = 60 frames.
    network.CloseCard();
    EXPECT_EQ(closed, 0) << "there is no close button to tap yet";
    RunSeconds(0.1);
    EXPECT_TRUE(State().CloseShown);
    network.CloseCard();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(State(), AdsScreenState {});
    // The presenter must also be told about the return to the empty state, or the card would stay
    // on screen.
    EXPECT_EQ(presenter.States.back(), AdsScreenState {});
}

// rewarded card: 5, 4, 3, 2, 1 -> at 5 s rewarded once, close shown -> closed
TEST_F(AdsHouseNetworkTest, ARewardedVideoCountsDownThenPaysOnceAndClosesOnTap)
{
    AdsRewardedVideo& video = network.RewardedVideo();
    int rewards = 0, closed = 0;
    video.OnAdRewarded.AddListener("Test.Rewarded", [&](const AdsReward&) { ++rewards; });
    video.OnAdClosed.AddListener("Test.Closed", [&] { ++closed; });
    video.LoadAd({}, "r");
    RunSeconds(1);
    ASSERT_TRUE(video.IsLoaded());
    video.Show();

    // Each sample is taken before its second runs: 5 at the start, 1 after four seconds. The loop
    // ends at five seconds, when the reward has been paid and the close button is there.
    std::vector<int> shown;
    for (int second = 0; second < 5; ++second) {
        shown.push_back(State().SecondsLeft);
        EXPECT_FALSE(State().CloseShown);
        RunSeconds(1);
    }
    EXPECT_EQ(shown, (std::vector<int> {5, 4, 3, 2, 1}));
    EXPECT_EQ(rewards, 1);
    EXPECT_TRUE(State().CloseShown);
    // Time alone neither pays again nor closes the card.
    RunSeconds(3);
    EXPECT_EQ(rewards, 1) << "paid once";
    EXPECT_EQ(closed, 0) << "waits for the player";
    network.CloseCard();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(State().ShownCard, AdsScreenState::Card::None);
}

// The ads are owned by the test and can outlast the network. One is destroyed with a load still
// pending, and then each ad is used and released without the network; apart from the IsLoaded
// check, the test passes by getting through these calls.
TEST_F(AdsHouseNetworkTest, AdsThatOutliveTheNetworkDoNothing)
{
    auto network2 = std::make_unique<AdsHouseNetwork>();
    auto banner = network2->CreateBanner("b", AdsSize::Banner(), AdsPosition::Bottom);
    auto interstitial = network2->CreateInterstitial("i");
    banner->LoadAd({});
    network2.reset();
    banner->LoadAd({});
    banner->Show();
    interstitial->Show();
    EXPECT_FALSE(interstitial->IsLoaded());
    banner.reset();
    interstitial.reset();
}

} // namespace
