/*
 * Builds the ad objects once, then draws whatever state the house network hands over. BuildAds
 * wires the buttons to the ad manager and fills in the pointers that AdScreens draws through. From
 * then on the component ticks the network each frame, the network answers through Present, and
 * Present sets the banner and both cards from that one state. A tap on a close button goes the
 * other way, to the network, and changes nothing on screen by itself. The network may die before
 * the component, so it is reached through Network() once Awake is over.
 */
#include "content/scene/AdScreens.h"

#include "ads/AdManager.h"
#include "app/GameManager.h"
#include "content/scene/Assets.h"
#include "content/scene/UiKit.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/services/AdsHouseNetwork.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <string>
#include <string_view>

using namespace UiKit;

namespace {
// Above every screen, the fader included, as an SDK's own window would be.
constexpr int kAdsSortingOrder = 100;
constexpr Vector2 kCentre {0.5f, 0.5f};
// Anchors are fractions of the parent with y counted upwards, so 1 is the top edge and offsets
// from it are negative to go down.
constexpr Vector2 kTopLeft {0, 1};
constexpr Vector2 kTopRight {1, 1};
const Color kBannerFace {1, 0.96f, 0.8f, 1};
const Color kInterstitialFace {0.75f, 0.91f, 1, 1};
const Color kRewardedFace {0.88f, 0.84f, 1, 1};
// The cards' words keep these line breaks and shrink to fit the screen.
// Titles sit below the close button's corner, above the art.
constexpr const char* kCountingTitle = "Your picture\nunlocks in";
constexpr const char* kPaidTitle = "Well done!\nYour picture is ready.";
// Canvas units: the cards' labels span the screen but for these margins,
// and the close buttons are 88 px on a 540 x 960 window.
constexpr float kCardMargin = 40;
constexpr float kCloseSize = 110;
constexpr float kCloseInset = 24;

// A line of a card, across the card at height `y` from its centre.
Text& CardLine(Engine& e, GameObject* parent, const char* name, float y, float height, const std::string& text, float fontSize)
{
    // The negative width works with the stretched anchors set next: it is added to the card's
    // width, so on a 675-unit card the line is 675 - 80 = 595 units wide.
    Text& line = Label(e, parent, name, {0, y}, {-2 * kCardMargin, height}, text, fontSize);
    RectOf(line.gameObject()).SetAnchors({0, 0.5f}, {1, 0.5f});
    return line;
}

// A full-screen card: an opaque face that takes every tap behind it, the
// house art, a title, and a close button that shows when the network says.
GameObject& Card(Engine& e, const char* name, GameObject* parent, Color face, GameObject*& closeButton, AdScreens* screens)
{
    // The face, the art and the button are children or parts of this one object, so switching the
    // card on or off takes them all along.
    GameObject& card = Fill(e, name, parent);
    AddImage(card, Assets::WhiteSprite(), face, false);
    GameObject& mark = Node(e, std::string(name) + "Mark", &card, kTopLeft, {24, -24}, {80, 80});
    AddImage(mark, Assets::SpriteAt("art/mark_ad.png")).raycastTarget = false;
    GameObject& art = Node(e, std::string(name) + "Art", &card, kCentre, {0, 90}, {400, 400});
    AddImage(art, Assets::SpriteAt("art/promo.png")).raycastTarget = false;
    std::string closeName = name;
    // "InterstitialCard" gives "InterstitialCloseButton". The name must contain "Card": without it
    // find returns npos and replace throws.
    closeName.replace(closeName.find("Card"), 4, "CloseButton");
    GameObject& close = Node(e, closeName, &card, kTopRight, {-kCloseInset, -kCloseInset}, {kCloseSize, kCloseSize});
    AddButton(close, Assets::SpriteAt("art/btn_close.png")).onClick.AddListener("AdScreens.CloseCard", [screens] { screens->CloseCard(); });
    // The button and the card both start hidden; Present decides when each appears.
    close.SetActive(false);
    closeButton = &close;
    card.SetActive(false);
    return card;
}

// The first object called `name` under `root`, at any depth.
GameObject* FindBelow(GameObject* root, std::string_view name)
{
    // A missing panel gives the same answer as a missing button, so the caller needs one check
    // only.
    if (!root)
        return nullptr;
    for (auto& child : root->Children()) {
        if (child->name == name)
            return child.get();
        // Depth first: a child's whole subtree is searched before its next sibling, which settles
        // which object wins when a name occurs twice.
        if (GameObject* found = FindBelow(child.get(), name))
            return found;
    }
    return nullptr;
}

void BindAdSettings(GameManager& gm, AdManager* ads)
{
    // True asks for non-personalised ads.
    const struct {
        const char* name;
        bool nonPersonalised;
    } choices[] = {{"PersonalizedAdsButton", false}, {"NonPersonalizedAdsButton", true}};
    for (auto& choice : choices) {
        GameObject* o = FindBelow(gm.AdSettingsPanel, choice.name);
        Button* button = o ? o->GetComponent<Button>() : nullptr;
        if (!button) {
            Debug::Log(std::string("The ad-settings panel has no ") + choice.name + "; that choice cannot be made");
            // The other choice is still bound when one button is missing.
            continue;
        }
        // Copied into a local so that the listener holds its own value; the table is gone when
        // this function returns, long before a tap.
        bool state = choice.nonPersonalised;
        button->onClick.AddListener("AdManager.SetPersonalizeAds", [ads, state] { ads->SetPersonalizeAds(state); });
    }
}
}

void BuildAds(Engine& e, GameManager& gm)
{
    GameObject& managerObject = e.CreateObject("AdManager");
    AdManager& manager = managerObject.AddComponent<AdManager>();
    manager.BannerId = "colour-meadow-banner";
    manager.InterstitialId = "colour-meadow-interstitial";
    manager.RewardBasedVideoadId = "colour-meadow-rewarded";
    AdManager* ads = &manager;
    BindAdSettings(gm, ads);
    if (gm.WatchVideoButton)
        gm.WatchVideoButton->onClick.AddListener("AdManager.WatchAd", [ads] { ads->WatchAd(); });
    else
        Debug::Log("The watch-ad panel has no watch button; rewarded videos cannot be played");

    GameObject& root = e.CreateObject("AdsCanvas", nullptr, std::make_unique<RectTransform>());
    Canvas& canvas = root.AddComponent<Canvas>();
    // The cards and the banner share this canvas, so its order puts all of them above the game's
    // screens.
    canvas.sortingOrder = kAdsSortingOrder;
    AdScreens& screens = root.AddComponent<AdScreens>();
    screens.AdsCanvas = &canvas;

    // The banner bar: the width of the screen, its height set from the
    // banner's pixels when it shows.
    GameObject& banner = e.CreateObject("AdBanner", &root, std::make_unique<RectTransform>());
    RectTransform& bannerRect = RectOf(banner);
    bannerRect.SetAnchors({0, 0}, {1, 0});
    // With the pivot on the bottom edge, a change of height moves only the bar's top.
    bannerRect.pivot = {0.5f, 0};
    bannerRect.anchoredPosition = {0, 0};
    // Width 0 on stretched anchors is the full screen width. The height of 62 is only a start;
    // Present replaces it when it shows the banner.
    bannerRect.sizeDelta = {0, 62};
    AddImage(banner, Assets::WhiteSprite(), kBannerFace, false);
    // Its icon and words grow with the bar, which is taller in canvas units
    // on a wide window.
    GameObject& bannerIcon = Fill(e, "AdBannerIcon", &banner);
    // The icon takes 84% of the bar's height, about 52 units of 62, while its width stays 84
    // units, from 8 to 92.
    RectOf(bannerIcon).SetAnchors({0, 0.08f}, {0, 0.92f});
    RectOf(bannerIcon).SetOffsetMin({8, 0});
    RectOf(bannerIcon).SetOffsetMax({8 + 84, 0});
    AddImage(bannerIcon, Assets::SpriteAt("art/promo.png")).raycastTarget = false;
    GameObject& bannerText = Fill(e, "AdBannerText", &banner);
    RectOf(bannerText).SetAnchors({0, 0.15f}, {1, 0.85f});
    // The words start 8 units after the icon's right edge at 92.
    RectOf(bannerText).SetOffsetMin({100, 0});
    RectOf(bannerText).SetOffsetMax({-8, 0});
    AddFittedText(bannerText, "Colour Meadow \xE2\x80\x94 more pictures every week", 48, kInk, 12);
    banner.SetActive(false);
    screens.AdBanner = &banner;

    // Card writes the close button through its reference parameter, so this one call fills both
    // fields.
    screens.InterstitialCard = &Card(e, "InterstitialCard", &root, kInterstitialFace, screens.InterstitialCloseButton, &screens);
    CardLine(e, screens.InterstitialCard, "InterstitialTitle", 380, 100, "Colour Meadow", 56);
    CardLine(e, screens.InterstitialCard, "InterstitialText", -210, 140, "New pictures to colour\nevery week!", 38);

    screens.RewardedCard = &Card(e, "RewardedCard", &root, kRewardedFace, screens.RewardedCloseButton, &screens);
    screens.RewardedTitle = &CardLine(e, screens.RewardedCard, "RewardedTitle", 380, 140, kCountingTitle, 48);
    // The "5" is a placeholder; Present writes the real number of seconds.
    screens.RewardedCountdown = &CardLine(e, screens.RewardedCard, "RewardedCountdown", -250, 180, "5", 140);
}

void AdScreens::Awake()
{
    // An SDK that is already set up is kept, so whoever sets one must do it before this component
    // wakes.
    if (!AdsSdk::Current()) {
        m_ownNetwork = std::make_unique<AdsHouseNetwork>();
        AdsSdk::SetCurrent(m_ownNetwork.get());
    }
    // The cast gives null for any other SDK. Network() then stays null, and ticking and closing do
    // nothing.
    m_network = dynamic_cast<AdsHouseNetwork*>(AdsSdk::Current());
    if (!m_network)
        return;
    // Taken while the network is certainly there; later it tells whether the plain pointer may
    // still be followed.
    m_networkLife = m_network->Life();
    m_network->SetPresenter(this);
}

void AdScreens::OnDestroy()
{
    // The presenter is cleared only if it is still this object, so another one that has taken over
    // keeps its place.
    if (AdsHouseNetwork* network = Network(); network && network->Presenter() == this)
        network->SetPresenter(nullptr);
    m_network = nullptr;
    // The current SDK is a plain pointer, so it must be cleared before the network it points to is
    // destroyed. An SDK set by someone else since then is left in place.
    if (m_ownNetwork && AdsSdk::Current() == m_ownNetwork.get())
        AdsSdk::SetCurrent(nullptr);
    m_ownNetwork.reset();
}

// The life is asked first, so a pointer to a network that has gone is never handed out.
AdsHouseNetwork* AdScreens::Network() const { return m_networkLife.IsAlive() ? m_network : nullptr; }

void AdScreens::Update()
{
    if (AdsHouseNetwork* network = Network())
        network->Update(static_cast<double>(Time::deltaTime()));
}

// Only passes the tap on; the card leaves the screen when the network presents a state without it.
void AdScreens::CloseCard()
{
    if (AdsHouseNetwork* network = Network())
        network->CloseCard();
}

// Sets every part from `state` alone, with no memory of the last one, so it may be called
// repeatedly and in any order of states. Parts that were not built are skipped.
void AdScreens::Present(const AdsScreenState& state)
{
    if (AdBanner) {
        AdBanner->SetActive(state.BannerShown);
        // The height test keeps the division below from dividing by zero.
        if (state.BannerShown && AdsCanvas && Screen::height() > 0) {
            // Banner pixels in canvas units.
            float units = state.BannerHeightPixels * AdsCanvas->referenceHeight / static_cast<float>(Screen::height());
            // 75 pixels on a 960-pixel screen with a 1200-unit canvas make 75 * 1200 / 960 = 93.75
            // units.
            AdBanner->transformAs<RectTransform>()->sizeDelta.y = units;
        }
    }
    // The state names a single card, so the two can never show together.
    bool interstitialShown = state.ShownCard == AdsScreenState::Card::Interstitial;
    bool rewardedShown = state.ShownCard == AdsScreenState::Card::RewardedVideo;
    if (InterstitialCard)
        InterstitialCard->SetActive(interstitialShown);
    if (InterstitialCloseButton)
        InterstitialCloseButton->SetActive(interstitialShown && state.CloseShown);
    if (RewardedCard)
        RewardedCard->SetActive(rewardedShown);
    if (RewardedCloseButton)
        RewardedCloseButton->SetActive(rewardedShown && state.CloseShown);
    // The close button's appearance also marks the end of the countdown, so the title changes with
    // it.
    if (RewardedTitle)
        RewardedTitle->text = state.CloseShown ? kPaidTitle : kCountingTitle;
    if (RewardedCountdown) {
        // While the rewarded card is up, exactly one of the countdown and the close button is
        // visible.
        RewardedCountdown->gameObject().SetActive(rewardedShown && !state.CloseShown);
        RewardedCountdown->text = std::to_string(state.SecondsLeft);
    }
}
