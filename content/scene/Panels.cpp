#include "app/GameManager.h"
#include "app/ImageManager.h"
#include "app/ParentalGate.h"
#include "content/scene/AdChoiceMarks.h"
#include "content/scene/Assets.h"
#include "content/scene/FitToCanvas.h"
#include "content/scene/MoreGamesPage.h"
#include "content/scene/PanelArt.h"
#include "content/scene/SceneBuilder.h"
#include "content/scene/UiKit.h"
#include "platform/core/Engine.h"
#include "platform/services/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "widgets/GameInfo.h"
#include "widgets/MoreGameManager.h"

#include <string>

using namespace UiKit;

namespace {
constexpr Vector2 kCentre {0.5f, 0.5f};
const Color kShade {0.1f, 0.15f, 0.3f, 0.45f};
const Color kCoralShade {0.85f, 0.29f, 0.24f, 1};

// The menu panels' sizes in canvas units (the canvas is 1200 high, 675 wide
// on a 9:16 phone; 90 units are 72 px on a 540 x 960 window, the least a
// child's finger needs). Positions in a box are from its centre, y up.
struct PanelStyle {
    float boxWidth = 600;
    // The close button sits in the box's top-right corner.
    float closeSize = 100;
    float closeInset = 14;
    // The title row runs along the top inside the stitches, between two
    // margins as wide as the close button's corner, so it stays centred and
    // never runs under the close button.
    float titleGap = 8;
    float titleHeight = 96;
    float titleFontSize = 44;
    float textFontSize = 30;
    // The rate-us panel's stars, each a button.
    float starSize = 92;
    float starSpacing = 98;
    Vector2 wordButtonSize {340, 110}; // art/btn_word_*.svg, 680 x 220
    float wordFontSize = 38;
    Vector2 choiceSize {500, 120};     // art/btn_choice_*.svg, 1000 x 240
};
const PanelStyle kStyle;

// The grown-ups' gate, in canvas units, top to bottom below its title row:
// the words for the grown-up, the number in words, the three slots that
// fill as it is tapped, and a phone keypad of the ten digits (zero alone on
// the bottom row). The box is as tall as these need inside its stitches.
struct GateStyle {
    float gap = 12;
    float hintHeight = 44;
    float promptHeight = 64;
    float promptFontSize = 46;
    float slotSize = 78;
    float slotSpacing = 16;
    float slotFontSize = 50;
    // 90 units are 72 px at 540 x 960, the least a finger needs.
    float keySize = 112;
    float keySpacing = 16;
    float keyFontSize = 56;
    float bottomMargin = 12;
};
const GateStyle kGate;
const Color kLavenderShade {0.46f, 0.35f, 0.84f, 1};

// Where a panel's content goes: its box's body, which carries the art and
// shrinks to fit a narrow or short screen. The box above it is what the
// panel animations move and scale.
struct Box {
    GameObject* object = nullptr;
    Vector2 size;
};

// A panel: a full-screen shade that takes every tap behind it, and its box
// as first child.
GameObject& Panel(Engine& e, const char* name, GameObject* parent, float height, Box& box)
{
    GameObject& panel = Fill(e, name, parent);
    AddImage(panel, Assets::WhiteSprite(), kShade, false);
    box.size = {kStyle.boxWidth, height};
    GameObject& moving = Node(e, std::string(name) + "Box", &panel, kCentre, {0, 0}, box.size);
    box.object = &Fill(e, std::string(name) + "Body", &moving);
    AddImage(*box.object, Assets::SpriteAt("art/panel.png"), Color::White(), false);
    box.object->AddComponent<FitToCanvas>();
    panel.SetActive(false);
    return panel;
}

// The title row of a box runs from just inside the top stitches down to here.
float TitleBottom(const Box& box)
{
    return PanelArt::InsideStitches(box.size).yMax() - kStyle.titleGap - kStyle.titleHeight;
}

// The title row of a box, clear of its close button.
Text& Title(Engine& e, const Box& box, const char* name, const std::string& text)
{
    float side = kStyle.closeInset + kStyle.closeSize + kStyle.titleGap;
    Vector2 size {box.size.x - 2 * side, kStyle.titleHeight};
    return Label(e, box.object, name, {0, TitleBottom(box) + size.y * 0.5f}, size, text, kStyle.titleFontSize);
}

Button& CloseButton(Engine& e, const Box& box, const char* name)
{
    GameObject& o = Node(e, name, box.object, {1, 1}, {-kStyle.closeInset, -kStyle.closeInset}, {kStyle.closeSize, kStyle.closeSize});
    return AddButton(o, Assets::SpriteAt("art/btn_close.png"));
}

Button& WordButton(Engine& e, const Box& box, const char* name, Vector2 position, const std::string& word, const char* art, Color shade)
{
    GameObject& o = Node(e, name, box.object, kCentre, position, kStyle.wordButtonSize);
    return AddWordButton(e, o, Assets::SpriteAt(art), word, kStyle.wordFontSize, shade);
}

// One of the two ad choices: a pill with a slot at its left end for the tick
// and the words beside it. AdChoiceMarks shows which one is in force.
AdChoiceMarks::Choice ChoiceButton(Engine& e, const Box& box, const char* name, float y, const std::string& words)
{
    const Vector2 size = kStyle.choiceSize;
    GameObject& o = Node(e, name, box.object, kCentre, {0, y}, size);
    Button& button = AddButton(o, Assets::SpriteAt("art/btn_choice_off.png"));
    Image* face = static_cast<Image*>(button.targetGraphic);
    face->preserveAspect = false;
    // The slot: a circle 118 art pixels from the art's left and top edges.
    const Vector2 slot {size.x * 118 / 1000, size.y * (240 - 116) / 240};
    const float tickSize = size.y * 0.56f;
    AdChoiceMarks::Choice choice;
    choice.face = face;
    // The words, between the slot and the pill's right end.
    const float wordsLeft = slot.x + tickSize * 0.5f + 14;
    const float wordsRight = size.x - size.y * 0.4f;
    const struct {
        const char* suffix;
        float drop;
        Text** out;
    } layers[] = {{"Shade", 4, &choice.shade}, {"Label", 0, &choice.label}};
    for (auto& layer : layers) {
        GameObject& layerObject = Node(e, std::string(name) + layer.suffix, &o, {0, 0.5f},
            {wordsLeft, 4 - layer.drop}, {wordsRight - wordsLeft, size.y * 0.6f});
        *layer.out = &AddFittedText(layerObject, words, kStyle.textFontSize, kInk);
    }
    GameObject& tick = Node(e, std::string(name) + "Tick", &o, {0, 0}, slot - Vector2 {tickSize, tickSize} * 0.5f, {tickSize, tickSize});
    AddImage(tick, Assets::SpriteAt("art/mark_tick.png")).raycastTarget = false;
    tick.SetActive(false);
    choice.tick = &tick;
    return choice;
}

// The grown-ups' gate: a scale panel over every other panel, with the keys
// bound to the gate. Built last of the panels so that it covers them all.
ParentalGate& BuildParentalGate(Engine& e, GameObject* canvas)
{
    const float keypadHeight = 4 * kGate.keySize + 3 * kGate.keySpacing;
    const float below = kGate.gap + kGate.hintHeight + kGate.gap + kGate.promptHeight + kGate.gap + kGate.slotSize
        + kGate.gap + keypadHeight + kGate.bottomMargin;
    const float inside = kStyle.titleGap + kStyle.titleHeight + below;
    const float height = inside * PanelArt::kPanelArtSize.y
        / (PanelArt::kPanelArtSize.y - PanelArt::kStitchInnerTop - PanelArt::kStitchInnerBottom);

    Box box;
    GameObject& panel = Panel(e, "ParentalGate", canvas, height, box);
    ParentalGate& gate = panel.AddComponent<ParentalGate>();
    ParentalGate* asked = &gate;
    Title(e, box, "GateTitle", "Ask a grown-up");
    // The same words in a picture, for the child who cannot read them; it
    // sits in the corner across from the close button.
    GameObject& grownUp = Node(e, "GateGrownUp", box.object, {0, 1}, {kStyle.closeInset, -kStyle.closeInset},
        {kStyle.closeSize, kStyle.closeSize});
    AddImage(grownUp, Assets::SpriteAt("art/gate_grownup.png")).raycastTarget = false;
    CloseButton(e, box, "GateClose").onClick.AddListener("ParentalGate.Close", [asked] { asked->Close(); });

    const float width = PanelArt::InsideStitches(box.size).width - 2 * kGate.gap;
    float top = TitleBottom(box) - kGate.gap;
    auto next = [&top](float rowHeight) {
        float centre = top - rowHeight * 0.5f;
        top -= rowHeight + kGate.gap;
        return centre;
    };
    Label(e, box.object, "GateHint", {0, next(kGate.hintHeight)}, {width, kGate.hintHeight}, "Grown-ups, tap these numbers:",
        kStyle.textFontSize);
    gate.Prompt = &Label(e, box.object, "GatePrompt", {0, next(kGate.promptHeight)}, {width, kGate.promptHeight}, "",
        kGate.promptFontSize);

    const float slotsY = next(kGate.slotSize);
    for (int i = 0; i < ParentalGate::kDigits; ++i) {
        const float x = (kGate.slotSize + kGate.slotSpacing) * static_cast<float>(i - 1);
        GameObject& slot = Node(e, "GateSlot " + std::to_string(i), box.object, kCentre, {x, slotsY}, {kGate.slotSize, kGate.slotSize});
        AddImage(slot, Assets::SpriteAt("art/gate_slot.png")).raycastTarget = false;
        GameObject& digit = Fill(e, "GateSlotDigit " + std::to_string(i), &slot);
        gate.Slots[static_cast<size_t>(i)] = &AddText(digit, "", kGate.slotFontSize, kInk);
    }

    // 1 2 3 / 4 5 6 / 7 8 9 / 0 in the middle, as on a phone.
    const float pitch = kGate.keySize + kGate.keySpacing;
    const float firstRowY = top - kGate.keySize * 0.5f;
    for (int digit = 0; digit <= 9; ++digit) {
        const int row = digit == 0 ? 3 : (digit - 1) / 3;
        const int column = digit == 0 ? 1 : (digit - 1) % 3;
        const Vector2 position {pitch * static_cast<float>(column - 1), firstRowY - pitch * static_cast<float>(row)};
        GameObject& key = Node(e, "GateKey " + std::to_string(digit), box.object, kCentre, position, {kGate.keySize, kGate.keySize});
        AddWordButton(e, key, Assets::SpriteAt("art/gate_key.png"), std::to_string(digit), kGate.keyFontSize, kLavenderShade)
            .onClick.AddListener("ParentalGate.Press", [asked, digit] { asked->Press(digit); });
    }
    return gate;
}
}

void BuildPanels(SceneParts& parts)
{
    Engine& e = *parts.engine;
    GameManager& gm = *parts.gameManager;
    GameManager* g = &gm;
    Box box;

    // Rate us: a scale panel that opens freely, since it only asks. Every
    // star rates, as the button below them does, and rating opens the store:
    // a grown-up passes the gate first.
    auto rate = [g] { g->AskGrownUp([g] { g->RateUS(); }); };
    gm.RateUsPanel = &Panel(e, "RateUsPanel", parts.canvas, 560, box);
    Title(e, box, "RateUsTitle", "Do you like\nColour Meadow?");
    for (int i = 0; i < 5; ++i) {
        Vector2 position {kStyle.starSpacing * static_cast<float>(i - 2), 40};
        GameObject& star = Node(e, "Star", box.object, kCentre, position, {kStyle.starSize, kStyle.starSize});
        AddButton(star, Assets::SpriteAt("art/btn_rateus.png")).onClick.AddListener("GameManager.RateUS", rate);
    }
    WordButton(e, box, "RateButton", {0, -120}, "Rate us", "art/btn_word_coral.png", kCoralShade)
        .onClick.AddListener("GameManager.RateUS", rate);
    CloseButton(e, box, "RateUsClose").onClick.AddListener("GameManager.ShowRateUsPanel", [g] { g->ShowRateUsPanel(false); });

    // Options: a drop-down panel with the privacy policy and the ad settings.
    gm.OptionsPanel = &Panel(e, "OptionsPanel", parts.canvas, 520, box);
    Title(e, box, "OptionsTitle", "Options");
    gm.PrivacyPolicyButton = &AddButton(Node(e, "PrivacyPolicyButton", box.object, kCentre, {-120, 0}, {170, 170}), Assets::SpriteAt("art/btn_privacy.png"));
    Label(e, box.object, "PrivacyLabel", {-120, -118}, {240, 56}, "Privacy", kStyle.textFontSize);
    gm.AdSettingsButton = &AddButton(Node(e, "AdSettingsButton", box.object, kCentre, {120, 0}, {170, 170}), Assets::SpriteAt("art/btn_adsettings.png"));
    Label(e, box.object, "AdSettingsLabel", {120, -118}, {240, 56}, "Ads", kStyle.textFontSize);
    // The ad settings change how the game treats the child: grown-ups only.
    gm.AdSettingsButton->onClick.AddListener("GameManager.ShowAdSettingPanel", [g] {
        g->AskGrownUp([g] { g->ShowAdSettingPanel(true); });
    });
    CloseButton(e, box, "OptionsClose").onClick.AddListener("GameManager.ShowOption", [g] { g->ShowOption(false); });

    // Ad settings: a drop-down panel with the two kinds of ads, the one in
    // force ticked. BuildAds binds the two choices to the ad manager.
    gm.AdSettingsPanel = &Panel(e, "AdSettingsPanel", parts.canvas, 620, box);
    Title(e, box, "AdSettingsTitle", "Ads");
    Label(e, box.object, "AdSettingsText", {0, 118}, {510, 100}, "Grown-ups: choose which ads\nthe game may show.", kStyle.textFontSize);
    AdChoiceMarks& marks = gm.AdSettingsPanel->AddComponent<AdChoiceMarks>();
    marks.personalised = ChoiceButton(e, box, "PersonalizedAdsButton", -10, "Personalised ads");
    marks.nonPersonalised = ChoiceButton(e, box, "NonPersonalizedAdsButton", -148, "Non-personalised ads");
    marks.chosenArt = Assets::SpriteAt("art/btn_choice_on.png");
    marks.plainArt = Assets::SpriteAt("art/btn_choice_off.png");
    CloseButton(e, box, "AdSettingsClose").onClick.AddListener("GameManager.ShowAdSettingPanel", [g] { g->ShowAdSettingPanel(false); });

    // Watch a video to unlock a picture: a scale panel.
    gm.AdWatchPanel = &Panel(e, "AdWatchPanel", parts.canvas, 600, box);
    Title(e, box, "AdWatchTitle", "Unlock this picture");
    Label(e, box.object, "AdWatchText", {0, 112}, {510, 90}, "Watch a short video\nto colour it.", kStyle.textFontSize);
    GameObject& watch = Node(e, "WatchVideoButton", box.object, kCentre, {0, -95}, {200, 200});
    gm.WatchVideoButton = &AddButton(watch, Assets::SpriteAt("art/btn_watchvideo.png"));
    // Usable once a video has loaded.
    gm.WatchVideoButton->SetInteractable(false);
    CloseButton(e, box, "AdWatchClose").onClick.AddListener("GameManager.ShowWatchAd", [g] { g->ShowWatchAd(false); });

    // More games: a drop-down panel listing the cross-promoted games.
    gm.MoreGamePanel = &Panel(e, "MoreGamePanel", parts.canvas, 900, box);
    Title(e, box, "MoreGameTitle", "More games");
    MoreGameManager& moreGames = BuildMoreGamesPage(parts, *box.object, {PanelArt::InsideStitches(box.size), TitleBottom(box)});
    CloseButton(e, box, "MoreGameClose").onClick.AddListener("GameManager.ShowMoreGame", [g] { g->ShowMoreGame(false); });

    gm.parentalGate = &BuildParentalGate(e, parts.canvas);
    // Every game's download button passes the gate.
    if (GameInfo* entry = moreGames.GameInfoTemplate ? moreGames.GameInfoTemplate->GetComponent<GameInfo>() : nullptr)
        entry->Gate = gm.parentalGate;

    gm.RateUsButton->onClick.AddListener("GameManager.ShowRateUsPanel", [g] { g->ShowRateUsPanel(true); });
    gm.SettingsButton->onClick.AddListener("GameManager.ShowOption", [g] { g->ShowOption(true); });
    gm.MoreGameButton->onClick.AddListener("GameManager.ShowMoreGame", [g] { g->ShowMoreGame(true); });
}
