#pragma once

#include "platform/services/AdsSdk.h"

#include <memory>
#include <string>
#include <vector>

// Test double: nothing loads by itself. Every request is recorded, and the
// test delivers each outcome (loaded, failed, rewarded, closed) when it
// likes, as a real SDK would from the frame loop. The double and the ads it
// makes share their bookkeeping, so either may go first.
class AdsMemorySdk final : public AdsSdk {
    struct State;

public:
    class MemoryBanner final : public AdsBanner {
    public:
        MemoryBanner(std::shared_ptr<State> state, std::string unitId, AdsSize size);
        ~MemoryBanner() override;
        MemoryBanner(const MemoryBanner&) = delete;
        MemoryBanner& operator=(const MemoryBanner&) = delete;

        void LoadAd(const AdsRequest& request) override;
        void Show() override;
        void Hide() override;
        void Destroy() override;
        float GetHeightInPixels() const override;

        // The load in flight succeeds: the banner shows itself, then OnAdLoaded
        // fires. The banner may be gone when these return.
        void DeliverLoaded();
        void DeliverFailed(const std::string& message = "No fill");

        bool IsLoading() const { return m_loading; }
        bool IsVisible() const { return m_visible; }
        bool IsDestroyed() const { return m_destroyed; }
        const std::string& UnitId() const { return m_unitId; }

    private:
        std::shared_ptr<State> m_state;
        std::string m_unitId;
        AdsSize m_size;
        bool m_loading = false;
        bool m_visible = false;
        bool m_destroyed = false;
    };

    class MemoryInterstitial final : public AdsInterstitial {
    public:
        MemoryInterstitial(std::shared_ptr<State> state, std::string unitId);
        ~MemoryInterstitial() override;
        MemoryInterstitial(const MemoryInterstitial&) = delete;
        MemoryInterstitial& operator=(const MemoryInterstitial&) = delete;

        void LoadAd(const AdsRequest& request) override;
        bool IsLoaded() const override { return m_loaded; }
        // Shows only when loaded (and then fires OnAdOpening); one show per load.
        void Show() override;
        void Destroy() override;

        void DeliverLoaded();
        void DeliverFailed(const std::string& message = "No fill");
        // The player dismissed the shown ad. It may be gone when this returns.
        void DeliverClosed();

        bool IsLoading() const { return m_loading; }
        bool IsDestroyed() const { return m_destroyed; }
        int ShowCount() const { return m_shows; }

    private:
        std::shared_ptr<State> m_state;
        std::string m_unitId;
        bool m_loading = false;
        bool m_loaded = false;
        bool m_destroyed = false;
        int m_shows = 0;
    };

    class MemoryRewardedVideo final : public AdsRewardedVideo {
    public:
        explicit MemoryRewardedVideo(std::shared_ptr<State> state) : m_state(std::move(state)) {}

        void LoadAd(const AdsRequest& request, const std::string& unitId) override;
        bool IsLoaded() const override { return m_loaded; }
        // Shows only when loaded; one show per load.
        void Show() override;

        void DeliverLoaded();
        void DeliverFailed(const std::string& message = "No fill");
        void DeliverRewarded(const AdsReward& reward = {"picture", 1});
        void DeliverClosed();

        bool IsLoading() const { return m_loading; }
        int ShowCount() const { return m_shows; }

    private:
        std::shared_ptr<State> m_state;
        bool m_loading = false;
        bool m_loaded = false;
        int m_shows = 0;
    };

    AdsMemorySdk();
    ~AdsMemorySdk() override;
    AdsMemorySdk(const AdsMemorySdk&) = delete;
    AdsMemorySdk& operator=(const AdsMemorySdk&) = delete;

    std::unique_ptr<AdsBanner> CreateBanner(const std::string& unitId, AdsSize size, AdsPosition position) override;
    std::unique_ptr<AdsInterstitial> CreateInterstitial(const std::string& unitId) override;
    AdsRewardedVideo& RewardedVideo() override { return *m_rewarded; }

    // The latest banner or interstitial made and not yet released; null when none.
    MemoryBanner* LatestBanner() const;
    MemoryInterstitial* LatestInterstitial() const;
    MemoryRewardedVideo& Rewarded() { return *m_rewarded; }
    // Banners made and not yet released.
    size_t LiveBanners() const;
    // Every load, in order.
    const std::vector<AdsRequestRecord>& Requests() const;
    // Those of one kind.
    std::vector<AdsRequestRecord> RequestsOf(AdsKind kind) const;

private:
    struct State {
        std::vector<AdsRequestRecord> requests;
        std::vector<MemoryBanner*> banners;
        std::vector<MemoryInterstitial*> interstitials;
    };

    std::shared_ptr<State> m_state;
    std::unique_ptr<MemoryRewardedVideo> m_rewarded;
};
