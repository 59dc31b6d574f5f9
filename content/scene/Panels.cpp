#include "app/GameManager.h"
#include "app/ImageManager.h"
#include "content/scene/Assets.h"
#include "content/scene/MoreGamesPage.h"
#include "content/scene/SceneBuilder.h"
#include "content/scene/UiKit.h"
#include "platform/core/Engine.h"
#include "platform/services/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace UiKit;

namespace {
constexpr Vector2 kCentre {0.5f, 0.5f};
const Color kInk {0.24f, 0.2f, 0.33f, 1};
const Color kShade {0.1f, 0.15f, 0.3f, 0.45f};

// A panel: a full-screen shade that takes every tap behind it, and its box
// as first child (the part the animations move).
GameObject& Panel(Engine& e, const char* name, GameObject* parent, Vector2 boxSize, GameObject*& box)
{
    GameObject& panel = Fill(e, name, parent);
    AddImage(panel, Assets::WhiteSprite(), kShade, false);
    box = &Node(e, std::string(name) + "Box", &panel, kCentre, {0, 0}, boxSize);
    AddImage(*box, Assets::SpriteAt("art/panel.png"), Color::White(), false);
    panel.SetActive(false);
    return panel;
}

Text& Label(Engine& e, GameObject* parent, const char* name, Vector2 position, Vector2 size, const std::string& text, float fontSize)
{
    GameObject& o = Node(e, name, parent, kCentre, position, size);
    return AddText(o, text, fontSize, kInk);
}

Button& CloseButton(Engine& e, GameObject* box, const char* name)
{
    GameObject& o = Node(e, name, box, {1, 1}, {-18, -18}, {84, 84});
    return AddButton(o, Assets::SpriteAt("art/btn_close.png"));
}

// A wide button with a word on it.
Button& WordButton(Engine& e, GameObject* parent, const char* name, Vector2 position, Vector2 size, const std::string& word, Color colour)
{
    GameObject& o = Node(e, name, parent, kCentre, position, size);
    Button& b = AddButton(o, nullptr);
    static_cast<Image*>(b.targetGraphic)->color = colour;
    GameObject& text = Fill(e, std::string(name) + "Label", &o);
    AddText(text, word, 34, Color::White());
    return b;
}
}

void BuildPanels(SceneParts& parts)
{
    Engine& e = *parts.engine;
    GameManager& gm = *parts.gameManager;
    GameManager* g = &gm;
    GameObject* box = nullptr;

    // Rate us: a scale panel.
    gm.RateUsPanel = &Panel(e, "RateUsPanel", parts.canvas, {580, 560}, box);
    Label(e, box, "RateUsTitle", {0, 170}, {500, 120}, "Do you like Colour Meadow?", 40);
    for (int i = 0; i < 5; ++i) {
        GameObject& star = Node(e, "Star", box, kCentre, {-200.0f + 100.0f * static_cast<float>(i), 30}, {88, 88});
        AddImage(star, Assets::SpriteAt("art/btn_rateus.png")).raycastTarget = false;
    }
    WordButton(e, box, "RateButton", {0, -150}, {320, 96}, "Rate us", Color {0.98f, 0.45f, 0.38f, 1})
        .onClick.AddListener("GameManager.RateUS", [g] { g->RateUS(); });
    CloseButton(e, box, "RateUsClose").onClick.AddListener("GameManager.ShowRateUsPanel", [g] { g->ShowRateUsPanel(false); });

    // Options: a drop-down panel with the privacy policy and the ad settings.
    gm.OptionsPanel = &Panel(e, "OptionsPanel", parts.canvas, {580, 620}, box);
    Label(e, box, "OptionsTitle", {0, 220}, {500, 80}, "Options", 48);
    gm.PrivacyPolicyButton = &AddButton(Node(e, "PrivacyPolicyButton", box, kCentre, {-120, 40}, {170, 170}), Assets::SpriteAt("art/btn_privacy.png"));
    Label(e, box, "PrivacyLabel", {-120, -80}, {240, 60}, "Privacy", 30);
    gm.AdSettingsButton = &AddButton(Node(e, "AdSettingsButton", box, kCentre, {120, 40}, {170, 170}), Assets::SpriteAt("art/btn_adsettings.png"));
    Label(e, box, "AdSettingsLabel", {120, -80}, {240, 60}, "Ads", 30);
    gm.AdSettingsButton->onClick.AddListener("GameManager.ShowAdSettingPanel", [g] { g->ShowAdSettingPanel(true); });
    CloseButton(e, box, "OptionsClose").onClick.AddListener("GameManager.ShowOption", [g] { g->ShowOption(false); });

    // Ad settings: a drop-down panel with the two kinds of ads.
    gm.AdSettingsPanel = &Panel(e, "AdSettingsPanel", parts.canvas, {600, 640}, box);
    Label(e, box, "AdSettingsTitle", {0, 230}, {520, 80}, "Ads", 48);
    Label(e, box, "AdSettingsText", {0, 120}, {520, 130}, "Grown-ups: choose which ads the game may show.", 30);
    WordButton(e, box, "PersonalizedAdsButton", {0, -20}, {460, 100}, "Personalised ads", Color {0.26f, 0.71f, 0.94f, 1});
    WordButton(e, box, "NonPersonalizedAdsButton", {0, -150}, {460, 100}, "Non-personalised ads", Color {0.42f, 0.8f, 0.27f, 1});
    CloseButton(e, box, "AdSettingsClose").onClick.AddListener("GameManager.ShowAdSettingPanel", [g] { g->ShowAdSettingPanel(false); });

    // Watch a video to unlock a picture: a scale panel.
    gm.AdWatchPanel = &Panel(e, "AdWatchPanel", parts.canvas, {580, 580}, box);
    Label(e, box, "AdWatchTitle", {0, 190}, {500, 90}, "Unlock this picture", 44);
    Label(e, box, "AdWatchText", {0, 90}, {500, 100}, "Watch a short video to colour it.", 30);
    GameObject& watch = Node(e, "WatchVideoButton", box, kCentre, {0, -90}, {200, 200});
    gm.WatchVideoButton = &AddButton(watch, Assets::SpriteAt("art/btn_watchvideo.png"));
    // Usable once a video has loaded.
    gm.WatchVideoButton->SetInteractable(false);
    CloseButton(e, box, "AdWatchClose").onClick.AddListener("GameManager.ShowWatchAd", [g] { g->ShowWatchAd(false); });

    // More games: a drop-down panel listing the cross-promoted games.
    gm.MoreGamePanel = &Panel(e, "MoreGamePanel", parts.canvas, {600, 760}, box);
    Label(e, box, "MoreGameTitle", {0, 300}, {520, 80}, "More games", 48);
    BuildMoreGamesPage(parts, *box);
    CloseButton(e, box, "MoreGameClose").onClick.AddListener("GameManager.ShowMoreGame", [g] { g->ShowMoreGame(false); });

    gm.RateUsButton->onClick.AddListener("GameManager.ShowRateUsPanel", [g] { g->ShowRateUsPanel(true); });
    gm.SettingsButton->onClick.AddListener("GameManager.ShowOption", [g] { g->ShowOption(true); });
    gm.MoreGameButton->onClick.AddListener("GameManager.ShowMoreGame", [g] { g->ShowMoreGame(true); });
}
