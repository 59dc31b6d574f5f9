#pragma once

#include "platform/core/Component.h"
#include "platform/core/Liveness.h"
#include "platform/services/AdsPresenter.h"

#include <memory>

class AdsHouseNetwork;
class Canvas;
class Engine;
class GameManager;
class GameObject;
class Text;

// Builds the ad manager (its unit ids, the ad-settings panel's two choices
// and the watch button bound to it) and the house ads' screens. Call after
// the panels are built.
void BuildAds(Engine& engine, GameManager& gameManager);

// The look of the house ads, on a canvas above every screen: the banner bar
// along the bottom, the interstitial card and the rewarded-video card with
// its countdown. It draws what the house network presents and ticks the
// network once a frame, so loads and countdowns run on game time.
//
// When it wakes with no advertising SDK set up, it makes a house network of
// its own and sets it up; a house network the program set up is drawn and
// ticked the same way; any other SDK (a test double) is left alone.
class AdScreens : public ComponentOf<AdScreens>, public AdsPresenter {
public:
    const char* TypeName() const override { return "AdScreens"; }

    Canvas* AdsCanvas = nullptr;
    GameObject* AdBanner = nullptr;
    GameObject* InterstitialCard = nullptr;
    GameObject* InterstitialCloseButton = nullptr;
    GameObject* RewardedCard = nullptr;
    GameObject* RewardedCloseButton = nullptr;
    Text* RewardedTitle = nullptr;
    Text* RewardedCountdown = nullptr;

    // The network drawn here; null when another SDK is in use.
    AdsHouseNetwork* Network() const;
    // The close buttons of both cards.
    void CloseCard();

    void Present(const AdsScreenState& state) override;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    std::unique_ptr<AdsHouseNetwork> m_ownNetwork;
    AdsHouseNetwork* m_network = nullptr;
    // A network the program owns may go first.
    Liveness m_networkLife;
};
