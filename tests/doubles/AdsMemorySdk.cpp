/*
 * Stands in for an ad SDK by keeping a small state machine per ad: LoadAd records a request and
 * marks a load in flight, and a Deliver call settles it and fires the matching event. A delivery
 * with no load in flight is logged and changes nothing. Requests and the lists of live banners and
 * interstitials sit in one shared state, which the factory methods add to and the ads' destructors
 * remove from. The rewarded video is a single object owned by the double.
 */
#include "doubles/AdsMemorySdk.h"

#include "platform/core/Log.h"
#include "platform/core/Screen.h"

#include <algorithm>

namespace {
// Drops the pointer without deleting the object and keeps the others in order; an item not in the
// list changes nothing.
template <class T>
void Remove(std::vector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// A delivery nothing waits for is a mistake in the test, not in the game.
void ReportStrayDelivery(const char* what) { Debug::Log(std::string("Test ads: ") + what + " delivered with no load in flight; ignored"); }
}

// The rewarded video takes a copy of m_state, so m_state has to be declared, and so initialised,
// before it.
AdsMemorySdk::AdsMemorySdk()
    : m_state(std::make_shared<State>())
    , m_rewarded(std::make_unique<MemoryRewardedVideo>(m_state))
{
}

// Unregisters only itself, so a different SDK made current in the meantime stays in place.
AdsMemorySdk::~AdsMemorySdk()
{
    if (AdsSdk::Current() == this)
        AdsSdk::SetCurrent(nullptr);
}

// The caller owns the banner; the list holds a plain pointer that the banner's destructor takes
// out again. The position is ignored.
std::unique_ptr<AdsBanner> AdsMemorySdk::CreateBanner(const std::string& unitId, AdsSize size, AdsPosition)
{
    auto banner = std::make_unique<MemoryBanner>(m_state, unitId, size);
    m_state->banners.push_back(banner.get());
    return banner;
}

std::unique_ptr<AdsInterstitial> AdsMemorySdk::CreateInterstitial(const std::string& unitId)
{
    auto interstitial = std::make_unique<MemoryInterstitial>(m_state, unitId);
    m_state->interstitials.push_back(interstitial.get());
    return interstitial;
}

// Creation order is kept, so after making A then B and releasing B, this gives A.
AdsMemorySdk::MemoryBanner* AdsMemorySdk::LatestBanner() const
{
    return m_state->banners.empty() ? nullptr : m_state->banners.back();
}

AdsMemorySdk::MemoryInterstitial* AdsMemorySdk::LatestInterstitial() const
{
    return m_state->interstitials.empty() ? nullptr : m_state->interstitials.back();
}

// A banner that was destroyed but not yet released still counts.
size_t AdsMemorySdk::LiveBanners() const { return m_state->banners.size(); }

const std::vector<AdsRequestRecord>& AdsMemorySdk::Requests() const { return m_state->requests; }

std::vector<AdsRequestRecord> AdsMemorySdk::RequestsOf(AdsKind kind) const
{
    std::vector<AdsRequestRecord> out;
    for (auto& r : m_state->requests) {
        if (r.Kind == kind)
            out.push_back(r);
    }
    return out;
}

// Banners

AdsMemorySdk::MemoryBanner::MemoryBanner(std::shared_ptr<State> state, std::string unitId, AdsSize size)
    : m_state(std::move(state)), m_unitId(std::move(unitId)), m_size(size)
{
}

AdsMemorySdk::MemoryBanner::~MemoryBanner() { Remove(m_state->banners, this); }

void AdsMemorySdk::MemoryBanner::LoadAd(const AdsRequest& request)
{
    if (m_destroyed) {
        Debug::Log("Test ads: a destroyed banner was asked to load; ignored");
        return;
    }
    // Loading again before a delivery records a second request, yet one delivery settles both, as
    // only a flag is kept.
    m_state->requests.push_back({AdsKind::Banner, m_unitId, request});
    m_loading = true;
}

// Needs no finished load, but has no effect once the banner is destroyed.
void AdsMemorySdk::MemoryBanner::Show() { m_visible = !m_destroyed; }

void AdsMemorySdk::MemoryBanner::Hide()
{
    m_visible = false;
}

void AdsMemorySdk::MemoryBanner::Destroy()
{
    m_destroyed = true;
    // Any delivery after this counts as stray, so a destroyed banner fires no load events.
    m_loading = false;
    m_visible = false;
}

// Scales the height from a 160 dpi baseline: a height of 50 on a 320 dpi screen gives 100 pixels.
float AdsMemorySdk::MemoryBanner::GetHeightInPixels() const { return Screen::dpi() / 160.0f * static_cast<float>(m_size.Height); }

void AdsMemorySdk::MemoryBanner::DeliverLoaded()
{
    if (!m_loading) {
        ReportStrayDelivery("a banner load");
        return;
    }
    // The flags are settled before the event, because a handler may start a new load or release
    // the banner; nothing here touches the banner afterwards.
    m_loading = false;
    m_visible = true;
    OnAdLoaded.Invoke();
}

void AdsMemorySdk::MemoryBanner::DeliverFailed(const std::string& message)
{
    if (!m_loading) {
        ReportStrayDelivery("a banner failure");
        return;
    }
    m_loading = false;
    // Hides the banner even if an earlier load had left it visible.
    m_visible = false;
    OnAdFailedToLoad.Invoke(message);
}

// Interstitials

AdsMemorySdk::MemoryInterstitial::MemoryInterstitial(std::shared_ptr<State> state, std::string unitId)
    : m_state(std::move(state)), m_unitId(std::move(unitId))
{
}

AdsMemorySdk::MemoryInterstitial::~MemoryInterstitial() { Remove(m_state->interstitials, this); }

void AdsMemorySdk::MemoryInterstitial::LoadAd(const AdsRequest& request)
{
    if (m_destroyed) {
        Debug::Log("Test ads: a destroyed interstitial was asked to load; ignored");
        return;
    }
    m_state->requests.push_back({AdsKind::Interstitial, m_unitId, request});
    m_loading = true;
    // A new load gives up an ad that was ready but not shown.
    m_loaded = false;
}

void AdsMemorySdk::MemoryInterstitial::Show()
{
    if (!m_loaded || m_destroyed)
        return;
    // Cleared before the event, so a handler that calls Show again does nothing until another load
    // is delivered.
    m_loaded = false;
    ++m_shows;
    OnAdOpening.Invoke();
}

void AdsMemorySdk::MemoryInterstitial::Destroy()
{
    m_destroyed = true;
    m_loading = false;
    m_loaded = false;
}

void AdsMemorySdk::MemoryInterstitial::DeliverLoaded()
{
    if (!m_loading) {
        ReportStrayDelivery("an interstitial load");
        return;
    }
    m_loading = false;
    // No event fires here; the result is seen through IsLoaded.
    m_loaded = true;
}

void AdsMemorySdk::MemoryInterstitial::DeliverFailed(const std::string& message)
{
    if (!m_loading) {
        ReportStrayDelivery("an interstitial failure");
        return;
    }
    m_loading = false;
    OnAdFailedToLoad.Invoke(message);
}

void AdsMemorySdk::MemoryInterstitial::DeliverClosed() { OnAdClosed.Invoke(); }

// Rewarded video

void AdsMemorySdk::MemoryRewardedVideo::LoadAd(const AdsRequest& request, const std::string& unitId)
{
    // The unit id comes with each load, since this one object serves every rewarded unit.
    m_state->requests.push_back({AdsKind::RewardedVideo, unitId, request});
    m_loading = true;
    m_loaded = false;
}

void AdsMemorySdk::MemoryRewardedVideo::Show()
{
    if (!m_loaded)
        return;
    m_loaded = false;
    // Unlike the interstitial, showing fires no event.
    ++m_shows;
}

void AdsMemorySdk::MemoryRewardedVideo::DeliverLoaded()
{
    if (!m_loading) {
        ReportStrayDelivery("a rewarded-video load");
        return;
    }
    m_loading = false;
    m_loaded = true;
    OnAdLoaded.Invoke();
}

void AdsMemorySdk::MemoryRewardedVideo::DeliverFailed(const std::string& message)
{
    if (!m_loading) {
        ReportStrayDelivery("a rewarded-video failure");
        return;
    }
    m_loading = false;
    OnAdFailedToLoad.Invoke(message);
}

// Neither this nor DeliverClosed checks for a show or changes a flag, so the test decides whether
// the reward or the close comes first.
void AdsMemorySdk::MemoryRewardedVideo::DeliverRewarded(const AdsReward& reward) { OnAdRewarded.Invoke(reward); }

void AdsMemorySdk::MemoryRewardedVideo::DeliverClosed() { OnAdClosed.Invoke(); }
