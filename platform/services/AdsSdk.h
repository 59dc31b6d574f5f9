#pragma once

#include "platform/core/Event.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One ad request: the key/value extras the network reads with it. A request
// is built once per load and copied into the load.
struct AdsRequest {
    std::vector<std::pair<std::string, std::string>> Extras;

    // The value of an extra, if the request carries it.
    std::optional<std::string> Extra(std::string_view key) const;
};

class AdsRequestBuilder {
public:
    // A later value for the same key replaces the earlier one.
    AdsRequestBuilder& AddExtra(std::string key, std::string value);
    AdsRequest Build() const { return m_request; }

private:
    AdsRequest m_request;
};

// Banner sizes in density-independent pixels.
struct AdsSize {
    int Width = 0;
    int Height = 0;
    // The standard phone banner.
    static constexpr AdsSize Banner() { return {320, 50}; }
};

enum class AdsPosition { Top, Bottom };

// What a rewarded video pays; the game only cares that it paid.
struct AdsReward {
    std::string Type;
    double Amount = 0;
};

// A banner that shows itself at its position once it has loaded. Events
// are delivered on the main thread, from the frame loop.
class AdsBanner {
public:
    virtual ~AdsBanner() = default;

    virtual void LoadAd(const AdsRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Takes the banner off the screen and drops a load in flight; no event
    // fires afterwards. The owner releases the object next.
    virtual void Destroy() = 0;
    // Known at once (from the size and the screen density), and again after a load.
    virtual float GetHeightInPixels() const = 0;

    Event<> OnAdLoaded;
    Event<const std::string&> OnAdFailedToLoad;
};

// A full-screen ad: one per request; once shown it is used up.
class AdsInterstitial {
public:
    virtual ~AdsInterstitial() = default;

    virtual void LoadAd(const AdsRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;

    Event<const std::string&> OnAdFailedToLoad;
    Event<> OnAdOpening;
    // The player dismissed the ad.
    Event<> OnAdClosed;
    Event<> OnAdLeavingApplication;
};

// The application-wide rewarded-video service. Handlers stay attached for
// as long as the service lives, so attach them once.
class AdsRewardedVideo {
public:
    virtual ~AdsRewardedVideo() = default;

    // A load while another is in flight replaces it.
    virtual void LoadAd(const AdsRequest& request, const std::string& unitId) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;

    Event<> OnAdLoaded;
    Event<const std::string&> OnAdFailedToLoad;
    // The player has earned the reward (the video played to its end).
    Event<const AdsReward&> OnAdRewarded;
    // The video was dismissed, rewarded or not.
    Event<> OnAdClosed;
};

// The advertising SDK. The program (or a test) owns one and makes it
// current; game code reaches it through Current().
class AdsSdk {
public:
    virtual ~AdsSdk() = default;

    [[nodiscard]] virtual std::unique_ptr<AdsBanner> CreateBanner(const std::string& unitId, AdsSize size, AdsPosition position) = 0;
    [[nodiscard]] virtual std::unique_ptr<AdsInterstitial> CreateInterstitial(const std::string& unitId) = 0;
    virtual AdsRewardedVideo& RewardedVideo() = 0;

    // Null until someone sets one up; not owned.
    static AdsSdk* Current();
    static void SetCurrent(AdsSdk* sdk);
};

enum class AdsKind { Banner, Interstitial, RewardedVideo };
const char* AdsKindName(AdsKind kind);

// One load as an SDK saw it; both SDKs of the desktop keep every one, so
// tests can check what was asked for.
struct AdsRequestRecord {
    AdsKind Kind = AdsKind::Banner;
    std::string UnitId;
    AdsRequest Request;

    // "banner house-banner npa=1", for the log and test messages.
    std::string Describe() const;
};
