/*
 * Requests, shows and replaces the banner, the interstitial and the rewarded video, and keeps the
 * stored setting their requests are built from. Start and SetPersonalizeAds begin all three; the
 * SDK's events then come back through handlers that update the banner's state, switch the watch
 * button or request the next ad. The banner and interstitial are owned here and made anew on each
 * request, while the rewarded service is borrowed from the SDK and gets its handlers once. Nothing
 * is loaded until the setting has been stored, because CreateAdRequest gives no request before
 * that.
 */
#include "ads/AdManager.h"

#include "platform/core/Log.h"
#include "platform/services/Application.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Button.h"

#include <cstdio>

AdManager* AdManager::instance = nullptr;

// The manager that woke last is the registered one.
void AdManager::Awake() { instance = this; }

void AdManager::OnDestroy()
{
    // If another manager has woken since, the pointer is that manager's and must stay.
    if (instance == this)
        instance = nullptr;
    // The ads go with their manager; the shared rewarded-video service stays,
    // and the handlers on it see that this manager has gone.
    if (bannerView)
        bannerView->Destroy();
    bannerView.reset();
    if (interstitial)
        interstitial->Destroy();
    interstitial.reset();
}

// First launch stores the default setting, which requests all three ads;
// later launches request them with the stored setting.
void AdManager::Start()
{
    PreferenceStore* prefs = Services().prefs;
    if (!prefs) {
        // Marks the missing store as reported, so that a later SetPersonalizeAds does not log it
        // again.
        m_missingStoreReported = true;
        Debug::Log("No preference store; the ads setting cannot be read and no ads are requested");
        return;
    }
    if (!prefs->HasKey(kPersonalizeAdsKey)) {
        // This stores 0 and makes the three requests itself, hence the return: falling through
        // would request each ad twice.
        SetPersonalizeAds(false);
        return;
    }
    RequestBanner();
    RequestInterstitial();
    RequestRewardBasedVideo();
}

// The setting is written before the requests because each of them reads it back through
// CreateAdRequest. In the other order the ads would load with the previous choice.
void AdManager::SetPersonalizeAds(bool State)
{
    if (Shell.TapFeedback)
        Shell.TapFeedback();
    if (PreferenceStore* prefs = Services().prefs) {
        // True is stored as 1, which adds the "npa" extra to later requests; false is stored as 0,
        // which leaves it out.
        prefs->SetInt(kPersonalizeAdsKey, State ? 1 : 0);
        if (!prefs->Flush())
            Debug::Log("The ads setting could not be saved yet; it is kept and retried");
    } else if (!m_missingStoreReported) {
        m_missingStoreReported = true;
        Debug::Log("No preference store; the ads setting is not kept and no ads are requested");
    }
    // Without a store these calls still replace the ad objects, but CreateAdRequest returns none
    // and nothing is loaded into them.
    RequestBanner();
    RequestInterstitial();
    RequestRewardBasedVideo();
    if (Shell.CloseAdSettings)
        Shell.CloseAdSettings();
}

// Built afresh for each load, so a request carries the setting as it stands at that moment. A
// stored 0 gives a plain request, a stored 1 gives one with "npa" set to "1", and with no key the
// callers skip their load.
std::optional<AdsRequest> AdManager::CreateAdRequest() const
{
    PreferenceStore* prefs = Services().prefs;
    if (!prefs || !prefs->HasKey(kPersonalizeAdsKey))
        return std::nullopt;
    int stored = prefs->GetInt(kPersonalizeAdsKey);
    AdsRequestBuilder builder;
    // The extra ad networks read as "non-personalised ads only".
    if (stored != 0)
        builder.AddExtra("npa", "1");
    return builder.Build();
}

// Uses the same test as CreateAdRequest, where any value but 0 means non-personalised, so the
// panel and the requests agree.
AdManager::AdsChoice AdManager::StoredChoice()
{
    PreferenceStore* prefs = Services().prefs;
    if (!prefs || !prefs->HasKey(kPersonalizeAdsKey))
        return AdsChoice::NotChosen;
    return prefs->GetInt(kPersonalizeAdsKey) != 0 ? AdsChoice::NonPersonalised : AdsChoice::Personalised;
}

AdsSdk* AdManager::Sdk() const
{
    // Asked on every call and not cached, so an SDK set up later is found by the next request.
    AdsSdk* sdk = AdsSdk::Current();
    if (!sdk && !m_missingSdkReported) {
        m_missingSdkReported = true;
        Debug::Log("No advertising SDK is set up; the game runs without ads");
    }
    return sdk;
}

// Banner

void AdManager::RequestBanner()
{
    // The old banner is taken down before the new one is made, so this manager never holds two.
    if (bannerView) {
        bannerView->Destroy();
        bannerView.reset();
    }
    AdsSdk* sdk = Sdk();
    if (!sdk)
        return;
    bannerView = sdk->CreateBanner(BannerId, AdsSize::Banner(), AdsPosition::Bottom);
    if (!bannerView) {
        Debug::Log("The advertising SDK made no banner; none is shown");
        return;
    }
    // A first height, read before anything has loaded; HandleBannerLoaded reads it again and a
    // failed load sets it to 0.
    HeightBanner = bannerView->GetHeightInPixels();
    // The banner belongs to this manager, so its handlers cannot outlive it.
    bannerView->OnAdLoaded.AddListener("AdManager.HandleOnAdLoaded", [this] { HandleBannerLoaded(); });
    bannerView->OnAdFailedToLoad.AddListener("AdManager.HandleOnAdFailedToLoad",
        [this](const std::string& message) { HandleBannerFailedToLoad(message); });
    // Loading comes last, so the handlers are already attached if the SDK raises an event from
    // inside LoadAd.
    if (auto request = CreateAdRequest())
        bannerView->LoadAd(*request);
}

void AdManager::HandleBannerLoaded()
{
    // Must be set before the HideBanner call below, which does nothing while this is false.
    BannerIsLoad = true;
    HeightBanner = bannerView ? bannerView->GetHeightInPixels() : HeightBanner;
    // The glow and fireworks screens have no room for a banner.
    if (Shell.IsAwayFromHome && Shell.IsAwayFromHome())
        HideBanner();
}

void AdManager::HandleBannerFailedToLoad(const std::string&)
{
    // With the height at 0 and the flag off, HideBanner does nothing and the next ShowBanner makes
    // a new request.
    HeightBanner = 0;
    BannerIsLoad = false;
}

void AdManager::ShowBanner()
{
    if (BannerIsLoad && bannerView)
        bannerView->Show();
    else
        RequestBanner();
}

// A banner still on its first load is not touched here. If the player leaves home in that time,
// HandleBannerLoaded hides the banner once it arrives.
void AdManager::HideBanner()
{
    if (BannerIsLoad && bannerView)
        bannerView->Hide();
}

// Interstitial

void AdManager::RequestInterstitial()
{
    // The old interstitial goes first, so if no SDK is found or it makes none, the pointer is null
    // and ShowInterstitial asks again.
    if (interstitial) {
        interstitial->Destroy();
        interstitial.reset();
    }
    AdsSdk* sdk = Sdk();
    if (!sdk)
        return;
    interstitial = sdk->CreateInterstitial(InterstitialId);
    if (!interstitial) {
        Debug::Log("The advertising SDK made no interstitial; none is shown");
        return;
    }
    // A failed load is ignored: the next ShowInterstitial asks again.
    interstitial->OnAdFailedToLoad.AddListener("AdManager.HandleOnAdFailedToLoad", [](const std::string&) {});
    interstitial->OnAdOpening.AddListener("AdManager.HandleOnAdOpened", [] {});
    interstitial->OnAdClosed.AddListener("AdManager.HandleOnAdClosed", [this] { HandleInterstitialClosed(); });
    interstitial->OnAdLeavingApplication.AddListener("AdManager.HandleOnAdLeavingApplication", [] {});
    if (auto request = CreateAdRequest())
        interstitial->LoadAd(*request);
}

// The closed interstitial is replaced here, from inside its own event; the
// SDKs fire that event last, so nothing touches it afterwards.
void AdManager::HandleInterstitialClosed() { RequestInterstitial(); }

void AdManager::ShowInterstitial()
{
    // An interstitial can be held but not yet loaded, so both the pointer and its state are
    // tested.
    if (interstitial && interstitial->IsLoaded())
        interstitial->Show();
    else
        RequestInterstitial();
}

// Rewarded video

void AdManager::RequestRewardBasedVideo()
{
    AdsSdk* sdk = Sdk();
    if (!sdk)
        return;
    // The service belongs to the SDK: this pointer is only borrowed, and OnDestroy does not
    // destroy what it points to.
    rewardBasedVideo = &sdk->RewardedVideo();
    // This method runs again after every closed video and every change of setting. The test keeps
    // those runs from attaching the handlers again to the same service, so that one watched video
    // pays one reward.
    if (m_rewardHandlersOn != rewardBasedVideo) {
        m_rewardHandlersOn = rewardBasedVideo;
        // The service outlives this manager (and sees the next launch's), so
        // each handler checks that its manager is still there.
        Liveness life = Life();
        rewardBasedVideo->OnAdLoaded.AddListener("AdManager.HandleRewardBasedVideoLoaded", [this, life] {
            if (life.IsAlive())
                HandleRewardBasedVideoLoaded();
        });
        rewardBasedVideo->OnAdFailedToLoad.AddListener("AdManager.HandleRewardBasedVideoFailedToLoad",
            [this, life](const std::string& message) {
                if (life.IsAlive())
                    HandleRewardBasedVideoFailedToLoad(message);
            });
        rewardBasedVideo->OnAdRewarded.AddListener("AdManager.HandleRewardBasedVideoRewarded", [this, life](const AdsReward& reward) {
            if (life.IsAlive())
                HandleRewardBasedVideoRewarded(reward);
        });
        rewardBasedVideo->OnAdClosed.AddListener("AdManager.HandleRewardBasedVideoClosed", [this, life] {
            if (life.IsAlive())
                HandleRewardBasedVideoClosed();
        });
    }
    // Switched off before LoadAd: were it done afterwards, a load event raised inside that call
    // would turn the button on only for this line to turn it off again. Without a stored setting
    // nothing loads and the button stays off.
    SetWatchButtonInteractable(false);
    if (auto request = CreateAdRequest())
        rewardBasedVideo->LoadAd(*request, RewardBasedVideoadId);
}

void AdManager::HandleRewardBasedVideoLoaded() { SetWatchButtonInteractable(true); }

void AdManager::HandleRewardBasedVideoFailedToLoad(const std::string&) { SetWatchButtonInteractable(false); }

// The reward's type and amount do not matter: one video, one picture.
void AdManager::HandleRewardBasedVideoRewarded(const AdsReward&)
{
    // The reward is paid on this event alone. Closing a video only requests the next one, so a
    // video closed without a reward unlocks nothing.
    if (Shell.PayReward)
        Shell.PayReward();
}

// Going through the full request also turns the watch button off until the next video has loaded.
void AdManager::HandleRewardBasedVideoClosed() { RequestRewardBasedVideo(); }

// The pointer is null until a request has found an SDK.
bool AdManager::CheckRewardBasedVideo() const { return rewardBasedVideo && rewardBasedVideo->IsLoaded(); }

void AdManager::WatchAd()
{
    // Offline the button does nothing, and the panel stays open.
    if (!Application::IsInternetReachable())
        return;
    // With no video ready this asks for one; the panel closes either way, and the new video is not
    // played by itself when it loads.
    if (CheckRewardBasedVideo())
        rewardBasedVideo->Show();
    else
        RequestRewardBasedVideo();
    if (Shell.CloseWatchAd)
        Shell.CloseWatchAd();
}

void AdManager::SetWatchButtonInteractable(bool interactable) const
{
    // The button is looked up on each call, and both a hook left empty and a null button are
    // accepted.
    Button* button = Shell.WatchVideoButton ? Shell.WatchVideoButton() : nullptr;
    if (button)
        button->SetInteractable(interactable);
}

void AdManager::Describe(DumpFields& out) const
{
    char height[32];
    // Four significant digits: 157.5 prints as "157.5" and 12346 as "1.235e+04".
    std::snprintf(height, sizeof height, "%.4g", static_cast<double>(HeightBanner));
    out.Set("bannerIsLoad", BannerIsLoad ? "true" : "false");
    out.Set("heightBanner", height);
}
