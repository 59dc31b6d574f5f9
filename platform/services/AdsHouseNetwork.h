#pragma once

#include "platform/core/Liveness.h"
#include "platform/services/AdsPresenter.h"
#include "platform/services/AdsSdk.h"

#include <memory>
#include <string>
#include <vector>

struct AdsHouseTimings {
    // Game seconds from a load to its outcome.
    double LoadDelaySeconds = 0.75;
    // An interstitial's close button appears this long after it opens.
    double InterstitialCloseSeconds = 1;
    // A rewarded video's countdown; the reward is paid when it runs out.
    double RewardedVideoSeconds = 5;
};

// The desktop's advertising network: the game's own house ads, with no
// traffic. A load succeeds after a short delay of game time unless failure
// mode is on or the network is unreachable (Application::IsInternetReachable);
// an interstitial is a full-screen card with a close button, a rewarded
// video a card that counts down and then pays. Every request is recorded.
//
// Time and events come from Update, which the frame loop calls once a frame,
// so every event is delivered on the main thread. Ads it hands out may
// outlive it: they then do nothing.
//
// Card states:
//   none -> interstitial (close hidden) -> after 1 s close shown -> closed: none
//   none -> rewarded (5, 4, ... 1) -> at 0 rewarded, close shown -> closed: none
class AdsHouseNetwork final : public AdsSdk {
public:
    explicit AdsHouseNetwork(AdsHouseTimings timings = {});
    ~AdsHouseNetwork() override;
    AdsHouseNetwork(const AdsHouseNetwork&) = delete;
    AdsHouseNetwork& operator=(const AdsHouseNetwork&) = delete;

    std::unique_ptr<AdsBanner> CreateBanner(const std::string& unitId, AdsSize size, AdsPosition position) override;
    std::unique_ptr<AdsInterstitial> CreateInterstitial(const std::string& unitId) override;
    AdsRewardedVideo& RewardedVideo() override;

    // Advances the network's clock: loads finish, cards count down, events fire.
    void Update(double deltaSeconds);

    // While on, every load that finishes fails ("no fill").
    void SetFailing(bool failing) { m_failing = failing; }

    // Where the ads are drawn; null draws nothing and changes nothing else.
    // Not owned; the presenter clears itself before it goes away.
    void SetPresenter(AdsPresenter* presenter);
    AdsPresenter* Presenter() const { return m_presenter; }
    const AdsScreenState& ScreenState() const { return m_screen; }
    // The card's close button was tapped. Ignored while it is not shown.
    void CloseCard();

    const std::vector<AdsRequestRecord>& Requests() const { return m_requests; }
    // Flips when the network goes away, for whatever holds on to it.
    Liveness Life() const { return m_life; }

private:
    class HouseAd;
    class HouseBanner;
    class HouseInterstitial;
    class HouseRewardedVideo;

    struct OpenCard {
        AdsScreenState::Card Kind = AdsScreenState::Card::None;
        double OpenedAt = 0;
        bool RewardPaid = false;
        // The interstitial the card belongs to; gone if it was destroyed meanwhile.
        HouseInterstitial* Interstitial = nullptr;
        Liveness InterstitialLife;
    };

    void Record(AdsKind kind, const std::string& unitId, const AdsRequest& request);
    // Whether a load finishing now fails, and why.
    [[nodiscard]] const char* FailureReason() const;
    void Open(AdsScreenState::Card kind, HouseInterstitial* interstitial);
    bool IsCardOpen() const { return m_card.Kind != AdsScreenState::Card::None; }
    void Register(HouseAd* ad);
    void Unregister(HouseAd* ad);
    void RefreshScreen();

    AdsHouseTimings m_timings;
    double m_clock = 0;
    bool m_failing = false;
    AdsPresenter* m_presenter = nullptr;
    AdsScreenState m_screen;
    OpenCard m_card;
    std::vector<AdsRequestRecord> m_requests;
    // Every live ad in creation order; the latest loaded, visible banner is the one on screen.
    std::vector<HouseAd*> m_ads;
    std::unique_ptr<HouseRewardedVideo> m_rewarded;
    Liveness m_life = Liveness::Make();
};
