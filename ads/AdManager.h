#pragma once

#include "platform/core/Component.h"
#include "platform/services/AdsSdk.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class Button;

// Drives the game's three kinds of ad through the advertising SDK
// (AdsSdk::Current()): the banner at the bottom of the screen, full-screen
// interstitials and the rewarded videos that unlock a locked picture. It
// also owns the personalised-ads setting, stored under kPersonalizeAdsKey: 0 lets
// the network personalise, anything else (only 1 is stored) asks for
// non-personalised ads on every request.
//
//   banner:       none -> requested -> loaded (BannerIsLoad) | failed (HeightBanner 0)
//   interstitial: requested -> loaded -> shown -> closed -> requested
//   rewarded:     requested (watch button off) -> loaded (on) -> shown
//                 -> rewarded (picture unlocked) -> closed -> requested
class AdManager : public ComponentOf<AdManager> {
public:
    const char* TypeName() const override { return "AdManager"; }

    static AdManager* instance;

    // What the ads ask of the shell, which lives above this library and
    // fills these in when it wakes. One left empty does nothing (and a
    // banner then never hides).
    struct ShellHooks {
        // The tap feedback of a consent choice.
        std::function<void()> TapFeedback;
        std::function<void()> CloseAdSettings;
        std::function<void()> CloseWatchAd;
        // A rewarded video was watched to its end: unlock the chosen picture.
        std::function<void()> PayReward;
        // Whether a screen other than home is shown, where a banner that
        // loads stays hidden.
        std::function<bool()> IsAwayFromHome;
        // The watch-ad panel's play button, usable while a video is loaded.
        std::function<Button*()> WatchVideoButton;
    };
    inline static ShellHooks Shell;
    // The store key of the personalised-ads setting.
    static constexpr const char* kPersonalizeAdsKey = "PersonalizeAds";

    std::string BannerId;
    std::unique_ptr<AdsBanner> bannerView;
    // Pixels, as the SDK last reported them; 0 after a failed load.
    float HeightBanner = 0;
    // A banner has loaded and has not failed since.
    bool BannerIsLoad = false;
    std::string RewardBasedVideoadId;
    // The SDK's one rewarded-video service, shared by the whole application.
    AdsRewardedVideo* rewardBasedVideo = nullptr;
    std::unique_ptr<AdsInterstitial> interstitial;
    std::string InterstitialId;

    // Show the banner, or request one if none has loaded.
    void ShowBanner();
    // Hide the banner if one has loaded.
    void HideBanner();
    // Show an interstitial if one has loaded, else request one for next time.
    void ShowInterstitial();
    // The watch button: play a rewarded video (only with a network) and close the panel.
    void WatchAd();
    [[nodiscard]] bool CheckRewardBasedVideo() const;
    void RequestBanner();
    void RequestInterstitial();
    void RequestRewardBasedVideo();
    // True asks for non-personalised ads. Stores the choice, reloads every ad
    // and closes the ad-settings panel.
    void SetPersonalizeAds(bool State);
    // The personalised-ads setting as stored, for the ad-settings panel to
    // show: not chosen until the first start has stored the default.
    enum class AdsChoice { NotChosen, Personalised, NonPersonalised };
    [[nodiscard]] static AdsChoice StoredChoice();
    // A request honouring the stored setting; none before the setting exists.
    [[nodiscard]] std::optional<AdsRequest> CreateAdRequest() const;

    void Describe(DumpFields& out) const override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // Null (reported once) when no SDK is set up: the game then runs without ads.
    AdsSdk* Sdk() const;
    void HandleBannerLoaded();
    void HandleBannerFailedToLoad(const std::string& message);
    void HandleInterstitialClosed();
    void HandleRewardBasedVideoLoaded();
    void HandleRewardBasedVideoFailedToLoad(const std::string& message);
    void HandleRewardBasedVideoRewarded(const AdsReward& reward);
    void HandleRewardBasedVideoClosed();
    void SetWatchButtonInteractable(bool interactable) const;

    // The rewarded-video service whose events reach this manager; handlers are
    // attached once per service and stay attached.
    AdsRewardedVideo* m_rewardHandlersOn = nullptr;
    mutable bool m_missingSdkReported = false;
    mutable bool m_missingStoreReported = false;
};
