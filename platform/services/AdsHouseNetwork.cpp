/*
 * Runs simulated ads off one clock: a load only sets a due time, and Update later delivers its
 * outcome, so LoadAd itself fires no event. Ads register with the network, and each side holds a
 * liveness flag of the other, because a handler may delete an ad or the network in the middle of a
 * call. Ads keep their own loaded flags while the network holds the single open card;
 * RefreshScreen derives the whole screen state from both. Where one step does all three, state
 * changes first, the screen is refreshed next and the event fires last.
 */
#include "platform/services/AdsHouseNetwork.h"

#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/services/Application.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {
// Sums of frame steps drift by a few ulps; a countdown of 5 s at 1/60 s a
// frame must end on its 300th frame, not its 301st.
constexpr double kTimeEpsilon = 1e-6;
}

// What the three kinds share: a link to the network that may go away before
// them, and a load in flight that finishes at a due time.
class AdsHouseNetwork::HouseAd {
public:
    HouseAd(AdsHouseNetwork& network, AdsKind kind, std::string unitId)
        : m_kind(kind), m_unitId(std::move(unitId)), m_network(&network), m_networkLife(network.m_life)
    {
        // Registering from the base constructor is harmless because Register only stores the
        // pointer; no virtual call or cast reaches the half-built ad.
        network.Register(this);
    }
    virtual ~HouseAd()
    {
        // Killed first, so the copies Update holds see the ad as dead. After the network has gone,
        // Network() is null and there is no list left to leave.
        m_life.Kill();
        if (AdsHouseNetwork* network = Network())
            network->Unregister(this);
    }
    HouseAd(const HouseAd&) = delete;
    HouseAd& operator=(const HouseAd&) = delete;

    AdsKind Kind() const { return m_kind; }
    Liveness Life() const { return m_life; }
    bool IsDue(double clock) const { return m_due && *m_due <= clock + kTimeEpsilon; }
    // The load in flight has its outcome: `failure` is null for a success.
    // Fires the ad's event last; the ad may be gone when this returns.
    virtual void Finish(const char* failure) = 0;

protected:
    AdsHouseNetwork* Network() const { return m_networkLife.IsAlive() ? m_network : nullptr; }
    // False (after logging) when the network has gone.
    bool StartLoad(const AdsRequest& request, const std::string& unitId)
    {
        AdsHouseNetwork* network = Network();
        if (!network) {
            Debug::Log(Named() + " was loaded after the ad network shut down; nothing loads");
            return false;
        }
        network->Record(m_kind, unitId, request);
        // A second load overwrites the due time, so the two share one outcome. Loaded at 1.0 s and
        // again at 1.5 s with a 0.75 s delay, the ad finishes once, at 2.25 s.
        m_due = network->m_clock + network->m_timings.LoadDelaySeconds;
        return true;
    }
    // Finish calls this before it fires events; called afterwards, it would wipe out a new load
    // started by a handler.
    void EndLoad() { m_due.reset(); }
    // The network to open this ad's card on, or null (after logging) when
    // the ad has not loaded, the network has gone or another card is open.
    AdsHouseNetwork* NetworkToShowOn(bool loaded) const
    {
        AdsHouseNetwork* network = Network();
        if (!loaded || !network) {
            Debug::Log(Named() + " was shown before it had loaded; ask IsLoaded first");
            return nullptr;
        }
        // The callers clear their loaded flag only after getting a network, so an ad refused here
        // stays loaded and can be shown later.
        if (network->IsCardOpen()) {
            Debug::Log(Named() + " was shown while another ad covers the screen; not shown");
            return nullptr;
        }
        return network;
    }
    // "A banner", "An interstitial", for the log.
    std::string Named() const
    {
        const std::string name = AdsKindName(m_kind);
        return (name.find_first_of("aeiou") == 0 ? "An " : "A ") + name;
    }
    const std::string& UnitId() const { return m_unitId; }
    void LogFailure(const char* failure, const std::string& unitId) const
    {
        Debug::Log(std::string("House ads: ") + AdsKindName(m_kind) + " " + unitId + " failed to load (" + failure + ")");
    }

private:
    AdsKind m_kind;
    std::string m_unitId;
    AdsHouseNetwork* m_network;
    Liveness m_networkLife;
    Liveness m_life = Liveness::Make();
    std::optional<double> m_due;
};

class AdsHouseNetwork::HouseBanner final : public AdsBanner, public HouseAd {
public:
    HouseBanner(AdsHouseNetwork& network, const std::string& unitId, AdsSize size)
        : HouseAd(network, AdsKind::Banner, unitId), m_size(size)
    {
    }
    // Destroy has to run while the object is still a banner: its refresh takes the banner off the
    // screen, whereas the base destructor only unregisters.
    ~HouseBanner() override { Destroy(); }

    void LoadAd(const AdsRequest& request) override
    {
        if (m_destroyed) {
            Debug::Log("A destroyed banner was asked to load; create a new one instead");
            return;
        }
        // The loaded flag is left alone, so a banner already on screen stays there during a reload
        // and goes only if that reload fails.
        StartLoad(request, UnitId());
    }
    void Show() override { SetHidden(false); }
    void Hide() override { SetHidden(true); }
    void Destroy() override
    {
        if (m_destroyed)
            return;
        m_destroyed = true;
        m_loaded = false;
        EndLoad();
        Refresh();
    }
    // One density-independent pixel is one real pixel at 160 dpi, so a height of 50 gives 100
    // pixels at 320 dpi.
    float GetHeightInPixels() const override { return Screen::dpi() / 160.0f * static_cast<float>(m_size.Height); }

    bool IsOnScreen() const { return m_loaded && !m_hidden && !m_destroyed; }

    void Finish(const char* failure) override
    {
        EndLoad();
        if (failure) {
            m_loaded = false;
            LogFailure(failure, UnitId());
            Refresh();
            OnAdFailedToLoad.Invoke(failure);
            return;
        }
        // A banner shows itself once it has loaded.
        m_loaded = true;
        // This also overrides a Hide made while the load was in flight; a Hide from an OnAdLoaded
        // handler comes later and holds.
        m_hidden = false;
        Refresh();
        OnAdLoaded.Invoke();
    }

private:
    void SetHidden(bool hidden)
    {
        m_hidden = hidden;
        Refresh();
    }
    void Refresh() const
    {
        if (AdsHouseNetwork* network = Network())
            network->RefreshScreen();
    }

    AdsSize m_size;
    bool m_loaded = false;
    bool m_hidden = false;
    bool m_destroyed = false;
};

class AdsHouseNetwork::HouseInterstitial final : public AdsInterstitial, public HouseAd {
public:
    HouseInterstitial(AdsHouseNetwork& network, const std::string& unitId)
        : HouseAd(network, AdsKind::Interstitial, unitId)
    {
    }
    ~HouseInterstitial() override { Destroy(); }

    void LoadAd(const AdsRequest& request) override
    {
        if (m_destroyed) {
            Debug::Log("A destroyed interstitial was asked to load; create a new one instead");
            return;
        }
        m_loaded = false;
        StartLoad(request, UnitId());
    }
    bool IsLoaded() const override { return m_loaded; }
    void Show() override
    {
        AdsHouseNetwork* network = NetworkToShowOn(m_loaded);
        if (!network)
            return;
        // One show per load.
        m_loaded = false;
        // The loaded flag is already down and the card already up when OnAdOpening fires, so a
        // handler can start the next load without losing it.
        network->Open(AdsScreenState::Card::Interstitial, this);
        OnAdOpening.Invoke();
    }
    void Destroy() override
    {
        if (m_destroyed)
            return;
        m_destroyed = true;
        m_loaded = false;
        EndLoad();
        AdsHouseNetwork* network = Network();
        // Compared by identity, so destroying one interstitial leaves a card that belongs to
        // another ad alone.
        if (network && network->m_card.Interstitial == this) {
            // Its card goes with it, without a closed event: the owner asked.
            network->m_card = {};
            network->RefreshScreen();
        }
    }

    void Finish(const char* failure) override
    {
        EndLoad();
        if (failure) {
            LogFailure(failure, UnitId());
            OnAdFailedToLoad.Invoke(failure);
            return;
        }
        // Interstitials have no loaded event; callers find out by asking IsLoaded.
        m_loaded = true;
    }

private:
    bool m_loaded = false;
    bool m_destroyed = false;
};

class AdsHouseNetwork::HouseRewardedVideo final : public AdsRewardedVideo, public HouseAd {
public:
    explicit HouseRewardedVideo(AdsHouseNetwork& network) : HouseAd(network, AdsKind::RewardedVideo, "") {}

    void LoadAd(const AdsRequest& request, const std::string& unitId) override
    {
        m_loaded = false;
        // The unit id comes with each load rather than at construction, and is kept so that a
        // later failure can be logged under it.
        if (StartLoad(request, unitId))
            m_loadingUnit = unitId;
    }
    bool IsLoaded() const override { return m_loaded; }
    void Show() override
    {
        AdsHouseNetwork* network = NetworkToShowOn(m_loaded);
        if (!network)
            return;
        m_loaded = false;
        // No owner is passed because the network itself owns the one rewarded video, which
        // CloseCard reaches through m_rewarded.
        network->Open(AdsScreenState::Card::RewardedVideo, nullptr);
    }

    void Finish(const char* failure) override
    {
        EndLoad();
        if (failure) {
            LogFailure(failure, m_loadingUnit);
            OnAdFailedToLoad.Invoke(failure);
            return;
        }
        m_loaded = true;
        OnAdLoaded.Invoke();
    }

private:
    bool m_loaded = false;
    std::string m_loadingUnit;
};

AdsHouseNetwork::AdsHouseNetwork(AdsHouseTimings timings)
    : m_timings(timings)
{
    // Made in the body because the ad copies m_life, which is declared after m_rewarded and would
    // not yet exist in the initializer list.
    m_rewarded = std::make_unique<HouseRewardedVideo>(*this);
}

AdsHouseNetwork::~AdsHouseNetwork()
{
    // Must come before the members are destroyed: m_rewarded then finds no network and does not
    // try to unregister from it.
    m_life.Kill();
    if (AdsSdk::Current() == this)
        AdsSdk::SetCurrent(nullptr);
}

std::unique_ptr<AdsBanner> AdsHouseNetwork::CreateBanner(const std::string& unitId, AdsSize size, AdsPosition position)
{
    if (position != AdsPosition::Bottom)
        Debug::Log("House banners are drawn at the bottom of the screen; one asked for elsewhere goes there too");
    return std::make_unique<HouseBanner>(*this, unitId, size);
}

std::unique_ptr<AdsInterstitial> AdsHouseNetwork::CreateInterstitial(const std::string& unitId)
{
    return std::make_unique<HouseInterstitial>(*this, unitId);
}

AdsRewardedVideo& AdsHouseNetwork::RewardedVideo() { return *m_rewarded; }

void AdsHouseNetwork::Update(double deltaSeconds)
{
    // A local copy, since a handler may delete the network; after each event it is checked before
    // any member is touched again.
    Liveness self = m_life;
    // Negative steps count as zero, so the clock never runs backwards.
    m_clock += std::max(0.0, deltaSeconds);

    // Handlers may create, load and destroy ads, so walk a copy and skip the dead.
    std::vector<std::pair<HouseAd*, Liveness>> due;
    for (HouseAd* ad : m_ads) {
        if (ad->IsDue(m_clock))
            due.emplace_back(ad, ad->Life());
    }
    for (auto& [ad, life] : due) {
        if (!self.IsAlive())
            return;
        // An earlier handler in this pass may have destroyed this ad or restarted its load, so
        // both conditions are tested again.
        if (life.IsAlive() && ad->IsDue(m_clock))
            ad->Finish(FailureReason());
    }
    if (!self.IsAlive())
        return;

    if (m_card.Kind == AdsScreenState::Card::RewardedVideo && !m_card.RewardPaid
        && m_clock - m_card.OpenedAt + kTimeEpsilon >= m_timings.RewardedVideoSeconds) {
        // Set before the event so that the reward is paid once per card, and refreshed so that a
        // handler already finds the close button shown.
        m_card.RewardPaid = true;
        RefreshScreen();
        m_rewarded->OnAdRewarded.Invoke(AdsReward {"picture", 1});
        if (!self.IsAlive())
            return;
    }
    // The countdown and the interstitial's close button change with time alone, so they need a
    // refresh even when no load finished.
    RefreshScreen();
}

void AdsHouseNetwork::SetPresenter(AdsPresenter* presenter)
{
    m_presenter = presenter;
    // RefreshScreen reports only changes, so a new presenter is given the current state here.
    if (m_presenter)
        m_presenter->Present(m_screen);
}

void AdsHouseNetwork::CloseCard()
{
    // A handler running inside Update can get here after the clock moved but before the last
    // refresh, so CloseShown is brought up to date first.
    RefreshScreen();
    if (!IsCardOpen() || !m_screen.CloseShown)
        return;
    // The card is copied and cleared before the event, which lets an OnAdClosed handler show
    // another ad at once.
    OpenCard card = m_card;
    m_card = {};
    RefreshScreen();
    if (card.Kind == AdsScreenState::Card::Interstitial) {
        if (card.InterstitialLife.IsAlive())
            card.Interstitial->OnAdClosed.Invoke();
        return;
    }
    m_rewarded->OnAdClosed.Invoke();
}

void AdsHouseNetwork::Record(AdsKind kind, const std::string& unitId, const AdsRequest& request)
{
    AdsRequestRecord& record = m_requests.emplace_back(AdsRequestRecord {kind, unitId, request});
    Debug::Log("Ad request: " + record.Describe());
}

const char* AdsHouseNetwork::FailureReason() const
{
    if (m_failing)
        return "no fill: failure mode is on";
    if (!Application::IsInternetReachable())
        return "the network is not reachable";
    return nullptr;
}

void AdsHouseNetwork::Open(AdsScreenState::Card kind, HouseInterstitial* interstitial)
{
    // Starts from an empty card so that RewardPaid does not carry over from the one before.
    m_card = {};
    m_card.Kind = kind;
    m_card.OpenedAt = m_clock;
    m_card.Interstitial = interstitial;
    if (interstitial)
        m_card.InterstitialLife = interstitial->Life();
    RefreshScreen();
}

void AdsHouseNetwork::Register(HouseAd* ad) { m_ads.push_back(ad); }

void AdsHouseNetwork::Unregister(HouseAd* ad)
{
    // Keeps the order of the remaining ads, on which the choice of banner in RefreshScreen
    // depends.
    m_ads.erase(std::remove(m_ads.begin(), m_ads.end(), ad), m_ads.end());
}

void AdsHouseNetwork::RefreshScreen()
{
    AdsScreenState state;
    // Walks from newest to oldest: with two loaded banners the later one shows, and hiding it
    // brings back the earlier.
    for (auto it = m_ads.rbegin(); it != m_ads.rend(); ++it) {
        if ((*it)->Kind() != AdsKind::Banner)
            continue;
        auto* banner = static_cast<HouseBanner*>(*it);
        if (banner->IsOnScreen()) {
            state.BannerShown = true;
            state.BannerHeightPixels = banner->GetHeightInPixels();
            break;
        }
    }
    state.ShownCard = m_card.Kind;
    double elapsed = m_clock - m_card.OpenedAt + kTimeEpsilon;
    if (m_card.Kind == AdsScreenState::Card::Interstitial) {
        state.CloseShown = elapsed >= m_timings.InterstitialCloseSeconds;
    } else if (m_card.Kind == AdsScreenState::Card::RewardedVideo) {
        // Rounds up, so a 5 s video reads 5 at the start and 4 after one second. The epsilon in
        // `elapsed` stops a sum just short of 1 s from still reading 5; the clamp holds 0 after
        // the end.
        state.SecondsLeft = static_cast<int>(std::max(0.0, std::ceil(m_timings.RewardedVideoSeconds - elapsed)));
        // Follows the paid flag rather than the time, so the video cannot be closed before Update
        // has marked the reward as paid.
        state.CloseShown = m_card.RewardPaid;
    }
    if (state == m_screen)
        return;
    // Stored before Present, so a presenter that calls back into the network is compared against
    // the new state.
    m_screen = state;
    if (m_presenter)
        m_presenter->Present(m_screen);
}
