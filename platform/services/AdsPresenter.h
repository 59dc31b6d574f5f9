#pragma once

// What the house ads put on the screen. The network decides; the game's
// interface draws it.
struct AdsScreenState {
    enum class Card { None, Interstitial, RewardedVideo };

    bool BannerShown = false;
    float BannerHeightPixels = 0;
    // At most one full-screen card, on top of everything, taking every tap.
    Card ShownCard = Card::None;
    bool CloseShown = false;
    // Rewarded video: whole seconds left, counted up (5 at the start, 0 at the end).
    int SecondsLeft = 0;

    bool operator==(const AdsScreenState&) const = default;
};

// Draws the house ads. The network calls Present whenever the state changes;
// the interface reports a tap on the card's close button back to the network.
class AdsPresenter {
public:
    virtual ~AdsPresenter() = default;

    virtual void Present(const AdsScreenState& state) = 0;
};
