#include "content/scene/SceneBuilder.h"

#include "app/GameManager.h"
#include "app/ImageManager.h"
#include "content/scene/AdScreens.h"
#include "content/scene/Assets.h"
#include "content/scene/SavingPausedSign.h"
#include "content/scene/FireworksScreen.h"
#include "content/scene/GlowScreen.h"
#include "content/sounds/SoundClips.h"
#include "fireworks/FireworksManager.h"
#include "glow/GlowManager.h"
#include "sound/SoundManager.h"
#include "content/scene/UiKit.h"
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

void BuildScene(Engine& engine)
{
    SceneParts parts;
    parts.engine = &engine;
    // The sounds are synthesised and the art decoded side by side with the
    // building, which needs neither until the first frame.
    std::future<SoundClipSet> clips = MakeSoundClipsSoon();
#if !defined(__EMSCRIPTEN__)
    // A browser page's threads are a fixed set of workers, started with the
    // page, that must not be spoken for before its first frame.
    Assets::Preload("art");
#endif

    GameObject& events = engine.CreateObject("EventSystem");
    EventSystem& eventSystem = events.AddComponent<EventSystem>();

    GameObject& catalogue = engine.CreateObject("ImageManager");
    parts.catalogue = &catalogue.AddComponent<ImageManager>();
    BuildCatalogue(parts);

    GameObject& controller = engine.CreateObject("GameManager");
    parts.gameManager = &controller.AddComponent<GameManager>();
    parts.gameManager->UIEventSource = &eventSystem;

    BuildCamera(parts);

    GameObject& canvas = engine.CreateObject("Canvas", nullptr, std::make_unique<RectTransform>());
    canvas.AddComponent<Canvas>();
    parts.canvas = &canvas;

    BuildHomeScreen(parts);

    // Sound and music, switched by the two toggles (on means muted).
    GameObject& sound = engine.CreateObject("SoundManager");
    SoundManager& manager = sound.AddComponent<SoundManager>();
    SoundManager* sm = &manager;
    parts.gameManager->SoundButton->onValueChanged.AddListener("SoundManager.SetEffectState", [sm](bool on) { sm->SetEffectState(on); });
    parts.gameManager->MusicButton->onValueChanged.AddListener("SoundManager.SetMusicState", [sm](bool on) { sm->SetMusicState(on); });
    BuildColouringScreen(parts);
    GlowManager& glow = BuildGlowScreen(parts);
    parts.gameManager->glowManager = &glow;
    BuildFireworksScreen(parts).Glowcam = glow.Glowcam;
    BuildPanels(parts);
    BuildAds(engine, *parts.gameManager);
    BuildEffects(parts);
    // The fader goes last so that it covers every screen.
    BuildFader(parts);

    // For the grown-up, over every screen and the fader: saving is paused.
    GameObject& sign = UiKit::Node(engine, "SavingPausedSign", parts.canvas, {0.5f, 1}, {0, -8}, {72, 72});
    GameObject& badge = UiKit::Fill(engine, "SavingPausedBadge", &sign);
    UiKit::AddImage(badge, Assets::SpriteAt("art/sign_saving_paused.png")).raycastTarget = false;
    badge.SetActive(false);
    sign.AddComponent<SavingPausedSign>().Badge = &badge;

    AssignSoundClips(manager, clips.get());
}
