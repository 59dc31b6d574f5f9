#include "app/GameManager.h"
#include "app/SetDisablePanel.h"
#include "content/scene/AboveBanner.h"
#include "content/scene/Assets.h"
#include "content/scene/Drift.h"
#include "content/scene/SceneBuilder.h"
#include "content/scene/UiKit.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>

using namespace UiKit;

namespace {
// The home screen's sizes in canvas units. The canvas is 1200 units high and
// its width follows the screen (675 units on a 9:16 phone); 90 units are
// 72 px on a 540 x 960 window, the least a child's finger needs.
struct HomeLayout {
    // The sound and music switches in the top corners of the logo band.
    float switchSize = 100;
    float switchInset = 18;
    // The activity buttons, their centre above the middle of the screen.
    Vector2 modesPosition {0, 0};
    // Rate us, settings and more games: round badges. The screen moves slide
    // them to X 10, 90 and 170, too close for three such badges in one row,
    // so settings sits between the other two, raised by `raisedBy`.
    float sideButtonSize = 96;
    float raisedBy = 72;
    float newGameSize = 124;
    // Between the banner advertisement and the side buttons.
    float bannerGap = 10;
};
const HomeLayout kLayout;

constexpr Vector2 kBottomLeft {0, 0};
constexpr Vector2 kBottomRight {1, 0};
constexpr Vector2 kTopLeft {0, 1};
constexpr Vector2 kTopRight {1, 1};
constexpr Vector2 kCentre {0.5f, 0.5f};

Button& SideButton(Engine& e, const char* name, GameObject* parent, Vector2 anchor, Vector2 position, const char* art, float size)
{
    GameObject& o = Node(e, name, parent, anchor, position, {size, size});
    return AddButton(o, Assets::SpriteAt(art));
}
}

void BuildHomeScreen(SceneParts& parts)
{
    Engine& e = *parts.engine;
    GameManager& gm = *parts.gameManager;

    GameObject& mainParent = Fill(e, "MainParent", parts.canvas);
    gm.MainParent = &mainParent;

    GameObject& background = Fill(e, "MainBackground", &mainParent);
    gm.MainBackground = &AddImage(background, Assets::SpriteAt("art/background.png"), Color::White(), false);
    gm.MainBackground->raycastTarget = false;

    // Clouds drifting over the meadow; hidden while glow or fireworks is open.
    GameObject& effect = Fill(e, "BackroundEffect", &mainParent);
    gm.BackroundEffect = &effect;
    const struct { Vector2 position; float width; float phase; } clouds[] = {
        {{-180, 300}, 200, 0.0f}, {{170, 180}, 150, 2.1f}, {{-60, -420}, 120, 4.2f}};
    for (auto& c : clouds) {
        GameObject& cloud = Node(e, "Cloud", &effect, kCentre, c.position, {c.width, c.width * 0.55f});
        Image& image = AddImage(cloud, Assets::SpriteAt("art/cloud.png"), Color {1, 1, 1, 0.85f});
        image.raycastTarget = false;
        cloud.AddComponent<Drift>().phase = c.phase;
    }

    // The logo band across the top, with the sound switches in its corners;
    // it slides up by its own height when the gallery opens.
    GameObject& logo = Node(e, "Logo", &mainParent, {0.5f, 1}, {0, 0}, {0, 330});
    RectTransform& logoRect = RectOf(logo);
    logoRect.anchorMin = {0, 1};
    logoRect.anchorMax = {1, 1};
    gm.Logo = &logo;
    GameObject& title = Node(e, "LogoArt", &logo, kCentre, {0, -20}, {560, 224});
    AddImage(title, Assets::SpriteAt("art/logo.png")).raycastTarget = false;
    const Vector2 switchSize {kLayout.switchSize, kLayout.switchSize};
    GameObject& sound = Node(e, "SoundButton", &logo, kTopLeft, {kLayout.switchInset, -kLayout.switchInset}, switchSize);
    gm.SoundButton = &AddToggle(e, sound, Assets::SpriteAt("art/sound_on.png"), Assets::SpriteAt("art/sound_off.png"));
    GameObject& music = Node(e, "MusicButton", &logo, kTopRight, {-kLayout.switchInset, -kLayout.switchInset}, switchSize);
    gm.MusicButton = &AddToggle(e, music, Assets::SpriteAt("art/music_on.png"), Assets::SpriteAt("art/music_off.png"));

    // The three activities: colouring in the middle, glow and fireworks below.
    GameObject& modes = Node(e, "ModeGameParent", &mainParent, kCentre, kLayout.modesPosition, {620, 640});
    gm.ModeGameParent = &modes;
    gm.DrawButton = &AddButton(Node(e, "DrawButton", &modes, kCentre, {0, 120}, {360, 360}), Assets::SpriteAt("art/btn_draw.png"));
    gm.GlowButton = &AddButton(Node(e, "GlowButton", &modes, kCentre, {-150, -200}, {250, 250}), Assets::SpriteAt("art/btn_glow.png"));
    gm.FireWorksButton = &AddButton(Node(e, "FireWorksButton", &modes, kCentre, {150, -200}, {250, 250}), Assets::SpriteAt("art/btn_fireworks.png"));

    // The side buttons sit at their home positions: rate-us and more-games
    // along the bottom at X 10 and 170 with settings raised between them at
    // X 90, new-game at the right edge; all of them above the banner.
    GameObject& side = Node(e, "SideButtons", &mainParent, {0.5f, 0}, {0, 0},
        {0, std::max(kLayout.sideButtonSize + kLayout.raisedBy, kLayout.newGameSize)});
    RectOf(side).SetAnchors({0, 0}, {1, 0});
    side.AddComponent<AboveBanner>().gap = kLayout.bannerGap;
    const float badge = kLayout.sideButtonSize;
    gm.RateUsButton = &SideButton(e, "RateUsButton", &side, kBottomLeft, {10, 0}, "art/btn_rateus.png", badge);
    gm.SettingsButton = &SideButton(e, "SettingsButton", &side, kBottomLeft, {90, kLayout.raisedBy}, "art/btn_settings.png", badge);
    gm.MoreGameButton = &SideButton(e, "MoreGameButton", &side, kBottomLeft, {170, 0}, "art/btn_moregames.png", badge);
    gm.NewGameButton = &SideButton(e, "NewGameButton", &side, kBottomRight, {0, 0}, "art/btn_newgame.png", kLayout.newGameSize);

    BuildGallery(parts, mainParent);

    gm.UrlPrivacyPolicy = "https://colourmeadow.org/privacy";
    gm.UrlNewGame = "https://colourmeadow.org/new";
    gm.Notification = {
        "Your crayons are waiting. Come and colour a picture!",
        "The meadow has new colours to try today.",
        "Draw a line and watch the fireworks fly!",
        "A picture is waiting for its colours.",
    };
}

void BuildFader(SceneParts& parts)
{
    Engine& e = *parts.engine;
    GameObject& fader = Fill(e, "DisablePanel", parts.canvas);
    Image& image = AddImage(fader, Assets::WhiteSprite(), Color {0.97f, 0.99f, 1, 1}, false);
    CanvasGroup& group = fader.AddComponent<CanvasGroup>();
    // Opaque and blocking at launch; start-up fades it away.
    group.alpha = 1;
    group.blocksRaycasts = true;
    SetDisablePanel& panel = fader.AddComponent<SetDisablePanel>();
    panel.m_Image = &image;
    panel.Speed = 0.5f;
    parts.gameManager->DisablePanel = &panel;
}
