/*
 * Plays the moves between the screens, one at a time, and the tap and particle effects. A public
 * move method refuses while another move plays, then starts Do_Animation, the coroutine that works
 * through the steps. Home elements move by tweens; a switch behind the fader is done by the action
 * given to FadeOut, which swaps the active objects and starts the fade-in. The coroutine shares a
 * handle with that action, so it can wait for both halves. A MoveInFlight in the coroutine's frame
 * keeps the count that IsMoving reads. The effects take no part in that count and may run during a
 * move.
 */
#include "app/GameManager.h"

#include "ads/AdManager.h"
#include "app/SetDisablePanel.h"
#include "fireworks/FireworksManager.h"
#include "glow/GlowManager.h"
#include "sound/SoundManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Screen.h"
#include "platform/core/Log.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Tweens.h"

#include <memory>
#include <string>

namespace {
// HomeOut and HomeIn each play two of these steps in a row, so each takes about 0.6 s.
constexpr float kStep = 0.3f;

// Only for objects known to have a RectTransform: the assert is gone in a build with NDEBUG, and
// the pointer is dereferenced either way.
RectTransform& RectOf(GameObject& o)
{
    auto* rt = o.transformAs<RectTransform>();
    assert(rt && "the home elements are UI objects");
    return *rt;
}

RectTransform& RectOf(Component& c) { return RectOf(c.gameObject()); }

// The tile that carries a gallery selection sits two levels above its image.
GameObject* TileOf(Image* image)
{
    if (!image)
        return nullptr;
    GameObject* p = image->gameObject().parent();
    return p ? p->parent() : nullptr;
}
}

GameManager::MoveInFlight::MoveInFlight(GameManager& manager)
    : m_manager(manager)
    , m_life(manager.Life())
{
    // Do_Animation has checked IsMoving before it gets here, so the count goes from 0 to 1.
    // Without a DisablePanel the move is still counted, but holds no input.
    ++m_manager.m_moves.inFlight;
    if (m_manager.DisablePanel)
        m_hold = m_manager.DisablePanel->HoldInput();
}

GameManager::MoveInFlight::~MoveInFlight()
{
    // The frame of a move can be destroyed after the manager itself. There is then no count left
    // to lower, and m_manager must not be touched; the input hold is released in both cases.
    if (m_life.IsAlive())
        --m_manager.m_moves.inFlight;
    m_hold.Release();
}

bool GameManager::RefuseWhileMoving(const char* operation) const
{
    if (!IsMoving())
        return false;
    Debug::Log(std::string(operation) + " is ignored: a screen move is still playing");
    return true;
}

// Unlike the fireworks and glow buttons this leaves `game` as it is, so CheckGame() still holds in
// the gallery if it held at home.
void GameManager::_DrawButton()
{
    if (RefuseWhileMoving("GameManager._DrawButton"))
        return;
    StartRoutine(Do_Animation(EventMode::GoTo_GroupImage, GamePlay::GroupImage));
}

void GameManager::_FireWorksButton()
{
    // The refusal has to come before `game` changes. Otherwise a tap during another move would set
    // `game` to fireworks while the screen stayed where it was.
    if (RefuseWhileMoving("GameManager._FireWorksButton"))
        return;
    game = Game::fireworks;
    StartRoutine(Do_Animation(EventMode::GoTo_GroupImage, GamePlay::FireWorks));
    if (BackroundEffect)
        BackroundEffect->SetActive(false);
}

void GameManager::_GlowButton()
{
    if (RefuseWhileMoving("GameManager._GlowButton"))
        return;
    game = Game::glow;
    StartRoutine(Do_Animation(EventMode::GoTo_GroupImage, GamePlay::Glow));
    // Goes off as the move starts, not when the screens switch; BackFromGlow turns it on again
    // just as early.
    if (BackroundEffect)
        BackroundEffect->SetActive(false);
}

void GameManager::Play()
{
    if (RefuseWhileMoving("GameManager.Play"))
        return;
    // The two paint moves do not look at the GamePlay value, so Null does for both.
    StartRoutine(Do_Animation(EventMode::GoTo_Paint, GamePlay::Null));
}

void GameManager::Stop()
{
    if (RefuseWhileMoving("GameManager.Stop"))
        return;
    StartRoutine(Do_Animation(EventMode::BackFrom_Paint, GamePlay::Null));
}

void GameManager::BackToMain()
{
    if (RefuseWhileMoving("GameManager.BackToMain"))
        return;
    if (AdManager::instance)
        AdManager::instance->ShowBanner();
    StartRoutine(Do_Animation(EventMode::BackFrom_GroupImage, GamePlay::GroupImage));
    Make_Effect();
}

void GameManager::BackFromFireWorks()
{
    if (RefuseWhileMoving("GameManager.BackFromFireWorks"))
        return;
    game = Game::home;
    if (AdManager::instance)
        AdManager::instance->ShowBanner();
    StartRoutine(Do_Animation(EventMode::BackFrom_GroupImage, GamePlay::FireWorks));
    Make_Effect();
    if (BackroundEffect)
        BackroundEffect->SetActive(true);
}

void GameManager::BackFromGlow()
{
    if (RefuseWhileMoving("GameManager.BackFromGlow"))
        return;
    game = Game::home;
    if (AdManager::instance)
        AdManager::instance->ShowBanner();
    StartRoutine(Do_Animation(EventMode::BackFrom_GroupImage, GamePlay::Glow));
    Make_Effect();
    if (BackroundEffect)
        BackroundEffect->SetActive(true);
}

// Home out: the activity buttons shrink away, then the logo rises by its own
// height while the side buttons slide out by their own widths.
Routine GameManager::HomeOut()
{
    myTween = Tweens::Scale(ModeGameParent->transform(), 0.0f, kStep).SetEase(Ease::InBack);
    co_await WaitTween(myTween);
    RectTransform& logo = RectOf(*Logo);
    // Five tweens run side by side from here, and myTween ends up holding only the last. Waiting
    // for that one is enough because all five last kStep; a longer one would need its own wait. A
    // settings button 120 units wide goes to x = -120, while the new-game button leaves on the
    // other side, to plus its width.
    myTween = Tweens::MoveAnchoredY(logo, logo.rect().height, kStep).SetEase(Ease::Flash);
    myTween = Tweens::MoveAnchoredX(RectOf(*RateUsButton), -RectOf(*RateUsButton).rect().width, kStep).SetEase(Ease::InBack);
    myTween = Tweens::MoveAnchoredX(RectOf(*SettingsButton), -RectOf(*SettingsButton).rect().width, kStep).SetEase(Ease::InBack);
    myTween = Tweens::MoveAnchoredX(RectOf(*NewGameButton), RectOf(*NewGameButton).rect().width, kStep).SetEase(Ease::InBack);
    myTween = Tweens::MoveAnchoredX(RectOf(*MoreGameButton), -RectOf(*MoreGameButton).rect().width, kStep).SetEase(Ease::InBack);
    co_await WaitTween(myTween);
}

// Home in: back to the absolute home positions. The move that plays it
// frees input when it ends.
Routine GameManager::HomeIn()
{
    myTween = Tweens::Scale(ModeGameParent->transform(), 1.0f, kStep).SetEase(Ease::OutBack);
    co_await WaitTween(myTween);
    // HomeOut does not remember where things stood, so the resting places are written out here:
    // 10, 0, 170 and 90. Moving one of these elements in the home layout needs the same change
    // here, or it jumps to the old place after the first return. The wait below again covers all
    // five tweens through the last one.
    myTween = Tweens::MoveAnchoredY(RectOf(*Logo), 0, kStep).SetEase(Ease::Flash);
    myTween = Tweens::MoveAnchoredX(RectOf(*RateUsButton), 10, kStep).SetEase(Ease::OutBack);
    myTween = Tweens::MoveAnchoredX(RectOf(*NewGameButton), 0, kStep).SetEase(Ease::InBack);
    myTween = Tweens::MoveAnchoredX(RectOf(*MoreGameButton), 170, kStep).SetEase(Ease::OutBack);
    myTween = Tweens::MoveAnchoredX(RectOf(*SettingsButton), 90, kStep).SetEase(Ease::OutBack);
    co_await WaitTween(myTween);
}

// One screen move. It is in flight from its first step until its last, a
// fade-in it started included; input is blocked all that time and freed
// when it ends (MoveInFlight), and no second move starts meanwhile.
//   GoTo_GroupImage:     block, shake the pressed button, home out, then
//                        glow/fireworks: fade out -> switch screens -> fade in
//                        gallery: background fades, gallery pops in
//   BackFrom_GroupImage: block, gallery shrinks and background returns (or
//                        fade through the fader for glow/fireworks, 2.5 s), home in
//   GoTo_Paint:          block, shake the tile, fade out -> colouring -> fade in
//   BackFrom_Paint:      fade out -> gallery -> fade in
Routine GameManager::Do_Animation(EventMode eventMode, GamePlay gamePlay)
{
    // The callers have checked already, but this method can also be started directly. The check
    // must stay above MoveInFlight, which raises the count: below it, every move would refuse
    // itself.
    if (RefuseWhileMoving("GameManager.Do_Animation"))
        co_return;
    MoveInFlight move(*this);
    SoundManager::PlayEffect(SoundManager::Click);
    // The fade-in that a fade-out's action starts; the move waits for it.
    auto fadeIn = std::make_shared<RoutineHandle>();
    // The fade-out actions carry this and test it first, since they may run when the manager is
    // gone. For the same reason they share ownership of fadeIn rather than refer to a local of
    // this frame.
    const Liveness life = Life();
    switch (eventMode) {
    case EventMode::GoTo_GroupImage: {
        DisablePanel->blocksRaycasts(true);
        Button* pressed = gamePlay == GamePlay::GroupImage ? DrawButton
            : gamePlay == GamePlay::FireWorks            ? FireWorksButton
            : gamePlay == GamePlay::Glow                 ? GlowButton
                                                         : nullptr;
        if (pressed) {
            myTween = Tweens::ShakeScale(pressed->transform(), kStep, 0.4f);
            co_await WaitTween(myTween);
        }
        co_await WaitRoutine(StartRoutine(HomeOut()));
        if (gamePlay == GamePlay::Glow || gamePlay == GamePlay::FireWorks) {
            GameObject* panel = gamePlay == GamePlay::Glow ? GlowPanel : FireWorksPanel;
            // The action does the whole switch in one go while the fader covers the screen: panel
            // on, its manager set up, fade-in started, home off.
            RoutineHandle fadeOut = DisablePanel->FadeOut([this, life, panel, gamePlay, fadeIn] {
                if (!life.IsAlive())
                    return;
                if (panel)
                    panel->SetActive(true);
                if (gamePlay == GamePlay::Glow && GlowManager::instance)
                    GlowManager::instance->Setup();
                else if (gamePlay == GamePlay::FireWorks && FireworksManager::instance)
                    FireworksManager::instance->Setup();
                *fadeIn = DisablePanel->FadeIN();
                MainParent->SetActive(false);
            });
            // The order of the two waits matters: the action fills *fadeIn during the fade-out.
            // Read earlier, the handle would still be empty, and the move would end and free input
            // with the fade-in yet to play.
            co_await WaitRoutine(fadeOut);
            co_await WaitRoutine(*fadeIn);
            co_return;
        }
        if (gamePlay == GamePlay::GroupImage) {
            myTween = Tweens::Fade(*MainBackground, 0, 1.0f);
            co_await WaitTween(myTween);
            // The last way back to home left the gallery at scale 0 or it was never shown; setting
            // 0 here makes the pop-in start from nothing in both cases.
            ScrollViewImage->transform().localScale = {0, 0, 0};
            ScrollViewImage->SetActive(true);
            myTween = Tweens::Scale(ScrollViewImage->transform(), 1.0f, kStep).SetEase(Ease::OutBack);
            co_await WaitTween(myTween);
            // Builds the gallery on the first visit only. LoadImage sets ImageLoaded on every way
            // out, even with no content to fill. Called again on a built gallery it would refresh
            // and shake the selected tile instead.
            if (!ImageLoaded)
                LoadImage();
        }
        co_return;
    }
    case EventMode::BackFrom_GroupImage: {
        DisablePanel->blocksRaycasts(true);
        // Stays empty on the way back from the gallery, which uses no fader, so the waits at the
        // end have nothing to wait for.
        RoutineHandle fadeOut;
        if (gamePlay == GamePlay::GroupImage) {
            myTween = Tweens::Scale(ScrollViewImage->transform(), 0.0f, kStep).SetEase(Ease::Flash);
            co_await WaitTween(myTween);
            ScrollViewImage->SetActive(false);
            myTween = Tweens::Fade(*MainBackground, 1, 1.0f);
            co_await WaitTween(myTween);
        } else if (gamePlay == GamePlay::FireWorks || gamePlay == GamePlay::Glow) {
            GameObject* panel = gamePlay == GamePlay::Glow ? GlowPanel : FireWorksPanel;
            fadeOut = DisablePanel->FadeOut([this, life, panel, fadeIn] {
                if (!life.IsAlive())
                    return;
                if (panel)
                    panel->SetActive(false);
                *fadeIn = DisablePanel->FadeIN();
                MainParent->SetActive(true);
            });
            // Counted from the start of the fade-out, not from its end. The time lets the action
            // switch MainParent on again before HomeIn moves the elements below it.
            co_await WaitSeconds(2.5);
        }
        co_await WaitRoutine(StartRoutine(HomeIn()));
        // A slow fader may still be fading in once home is back.
        co_await WaitRoutine(fadeOut);
        co_await WaitRoutine(*fadeIn);
        co_return;
    }
    case EventMode::GoTo_Paint: {
        DisablePanel->blocksRaycasts(true);
        // With no selection, or an image without two levels above it, the shake is skipped and the
        // move goes on.
        if (GameObject* tile = TileOf(SelectedImage)) {
            myTween = Tweens::ShakeScale(tile->transform(), kStep, 0.4f);
            co_await WaitTween(myTween);
        }
        RoutineHandle fadeOut = DisablePanel->FadeOut([this, life, fadeIn] {
            if (!life.IsAlive())
                return;
            ScrollViewImage->SetActive(false);
            if (painterPanel)
                painterPanel->SetActive(true);
            MainParent->SetActive(false);
            *fadeIn = DisablePanel->FadeIN();
        });
        co_await WaitRoutine(fadeOut);
        co_await WaitRoutine(*fadeIn);
        co_return;
    }
    case EventMode::BackFrom_Paint: {
        // This case makes no blocksRaycasts call of its own; the hold taken by `move` is what
        // keeps input blocked.
        RoutineHandle fadeOut = DisablePanel->FadeOut([this, life, fadeIn] {
            if (!life.IsAlive())
                return;
            if (AdManager::instance)
                AdManager::instance->ShowInterstitial();
            if (AdManager::instance)
                AdManager::instance->ShowBanner();
            MainParent->SetActive(true);
            if (painterPanel)
                painterPanel->SetActive(false);
            // GoTo_Paint switched the gallery off without shrinking it, so switching it on brings
            // it back at full size.
            ScrollViewImage->SetActive(true);
            // The gallery has its pages by now, so this takes the refresh path for the selected
            // tile. It runs before the fade-in starts, so the tile already shows the stored
            // colouring when the screen comes back into sight.
            LoadImage();
            *fadeIn = DisablePanel->FadeIN();
        });
        co_await WaitRoutine(fadeOut);
        co_await WaitRoutine(*fadeIn);
        co_return;
    }
    // No steps belong to these values; the glow screen is reached through the GroupImage events
    // with GamePlay::Glow. Such a call still plays the click.
    case EventMode::GoTo_Glow:
    case EventMode::BackFrom_Glow:
    case EventMode::Null:
        co_return;
    }
}

void GameManager::Make_Effect()
{
    // A second shake during the first would remember a scale from the middle of it, say 1.1
    // instead of 1, and its end would leave the control at that size.
    if (EffectTween.IsActive())
        return;
    GameObject* selected = UIEventSource ? UIEventSource->currentSelectedGameObject() : nullptr;
    if (!selected)
        return;
    SoundManager::PlayEffect(SoundManager::Click);
    Transform* control = &selected->transform();
    Vector3 scale = control->localScale;
    EffectTween = Tweens::ShakeScale(*control, 0.2f, 0.3f);
    // Puts back the remembered scale rather than 1, so a control laid out at another size keeps
    // it. Clearing the handle lets the next tap shake again.
    EffectTween.OnComplete([this, control, scale] {
        control->localScale = scale;
        EffectTween = TweenHandle {};
    });
}

void GameManager::Draw_Effect(Color color)
{
    if (!DrawEffect)
        return;
    SoundManager::PlayEffect(SoundManager::FinishDrawing);
    // The two emitters of the template take the colour; the copy made next
    // carries it.
    if (auto* first = DrawEffect->GetComponentInChildren<ParticleSystem>(true))
        first->main.startColor = ParticleColor::Constant(color);
    if (DrawEffect->ChildCount() > 0) {
        if (auto* second = DrawEffect->GetChild(0).GetComponent<ParticleSystem>())
            second->main.startColor = ParticleColor::Constant(color);
    }
    // The colour was written to the template itself, which keeps it until the next call overwrites
    // it; the copy must therefore be made after the colouring.
    GameObject& burst = Instantiate(*DrawEffect, nullptr);
    // Without a current camera the burst still plays, at the place the template gives it.
    if (Camera* camera = Camera::Current()) {
        Vector3 world = camera->ScreenToWorldPoint(Input::mousePosition());
        world.z = 0;
        burst.transform().SetPosition(world);
    }
    Destroy(&burst, 1.0f);
}

void GameManager::Celebrate()
{
    // Played before the check, so the fanfare sounds even with no effect object; Draw_Effect stays
    // silent in that case.
    SoundManager::PlayEffect(SoundManager::Celebration);
    if (!CelebrationEffect)
        return;
    GameObject& party = Instantiate(*CelebrationEffect, nullptr);
    if (Camera* camera = Camera::Current()) {
        // The middle of the screen in pixels: 1080 by 1920 gives (540, 960). The depth is then set
        // to 0, as for the burst above.
        Vector3 world = camera->ScreenToWorldPoint({static_cast<float>(Screen::width()) * 0.5f, static_cast<float>(Screen::height()) * 0.5f, 0});
        world.z = 0;
        party.transform().SetPosition(world);
    }
    // Long enough for the last confetti to fall.
    Destroy(&party, 3.0f);
}
