/*
 * Opens and closes the menu panels and sends the player to the store or to the grown-ups' gate. A
 * Show method picks its panel and hands it to one of two pairs, one scaling the panel's box and
 * one dropping it from above. Opening switches the panel on and then animates the box; closing
 * animates first and leaves the switch-off to the tween's end. The tap feedback, Make_Effect, is
 * shared with the screen moves.
 */
#include "app/GameManager.h"

#include "ads/AdManager.h"
#include "app/ParentalGate.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Tweens.h"

#include <utility>

namespace {
constexpr float kPanelTime = 0.4f;

// Every panel's first child is its box, the part that moves.
RectTransform* BoxOf(GameObject* panel)
{
    if (!panel || panel->ChildCount() == 0) {
        Debug::Log("A menu panel has no box to animate (its first child); it opens and closes without one");
        return nullptr;
    }
    return panel->GetChild(0).transformAs<RectTransform>();
}

float HeightOf(GameObject* panel)
{
    // Without a RectTransform the height is 0, and a drop panel then opens and closes in place.
    auto* rt = panel ? panel->transformAs<RectTransform>() : nullptr;
    return rt ? rt->rect().height : 0.0f;
}
}

// Scale panels: the box grows from nothing, and shrinks away before the
// panel is switched off.
void GameManager::OpenScalePanel(GameObject* panel)
{
    if (!panel)
        return;
    RectTransform* box = BoxOf(panel);
    // The zero has to be set before the tween to 1 is made: a box still at full size from before
    // would have nothing to grow through.
    if (box)
        box->localScale = {0, 0, 0};
    panel->SetActive(true);
    if (box)
        Tweens::Scale(*box, 1.0f, kPanelTime).SetEase(Ease::OutBack);
}

void GameManager::CloseScalePanel(GameObject* panel)
{
    if (!panel)
        return;
    RectTransform* box = BoxOf(panel);
    // With no box there is no tween whose end could switch the panel off, so it goes off at once.
    if (!box) {
        panel->SetActive(false);
        return;
    }
    Tweens::Scale(*box, 0.0f, kPanelTime).SetEase(Ease::InBack).OnComplete([panel] { panel->SetActive(false); });
}

// Drop-down panels: the box falls from one panel height above its place,
// and rises back before the panel is switched off.
void GameManager::OpenDropPanel(GameObject* panel)
{
    if (!panel)
        return;
    float h = HeightOf(panel);
    RectTransform* box = BoxOf(panel);
    // A panel 800 units high starts its box at y = 800 and lets it fall to 0; x is set to 0 as
    // well.
    if (box)
        box->anchoredPosition = {0, h};
    panel->SetActive(true);
    if (box)
        Tweens::MoveAnchoredY(*box, 0, kPanelTime).SetEase(Ease::OutBounce);
}

void GameManager::CloseDropPanel(GameObject* panel)
{
    if (!panel)
        return;
    float h = HeightOf(panel);
    RectTransform* box = BoxOf(panel);
    if (!box) {
        panel->SetActive(false);
        return;
    }
    Tweens::MoveAnchoredY(*box, h, kPanelTime).OnComplete([panel] { panel->SetActive(false); });
}

void GameManager::ShowRateUsPanel(bool State)
{
    if (State)
        OpenScalePanel(RateUsPanel);
    else
        CloseScalePanel(RateUsPanel);
    Make_Effect();
}

void GameManager::ShowOption(bool State)
{
    if (State)
        OpenDropPanel(OptionsPanel);
    else
        CloseDropPanel(OptionsPanel);
    Make_Effect();
}

void GameManager::ShowMoreGame(bool State)
{
    if (State)
        OpenDropPanel(MoreGamePanel);
    else
        CloseDropPanel(MoreGamePanel);
    Make_Effect();
}

void GameManager::ShowAdSettingPanel(bool State)
{
    if (State) {
        // The options go off without their rise, so their box keeps its open position; the next
        // OpenDropPanel lifts it to the top again.
        if (OptionsPanel && OptionsPanel->activeSelf())
            OptionsPanel->SetActive(false);
        OpenDropPanel(AdSettingsPanel);
    } else {
        CloseDropPanel(AdSettingsPanel);
    }
    Make_Effect();
}

void GameManager::ShowWatchAd(bool State)
{
    // Runs on opening and on closing alike, so a failed check on either occasion asks for a video.
    if (AdManager::instance && !AdManager::instance->CheckRewardBasedVideo())
        AdManager::instance->RequestRewardBasedVideo();
    if (State) {
        GameObject* p = SelectedImage ? SelectedImage->gameObject().parent() : nullptr;
        if (GameObject* tile = p ? p->parent() : nullptr) {
            Transform* t = &tile->transform();
            // The end of the shake sets the scale to exactly 1, whatever the shake left behind.
            Tweens::ShakeScale(*t, 0.3f, 0.4f).OnComplete([t] { t->localScale = {1, 1, 1}; });
        }
        OpenScalePanel(AdWatchPanel);
        // Opening leaves before Make_Effect, so here only closing shakes the pressed control.
        return;
    }
    Make_Effect();
    CloseScalePanel(AdWatchPanel);
}

void GameManager::RateUS()
{
    Make_Effect();
    Application::OpenURL("market://details?id=" + Application::identifier());
}

void GameManager::AskGrownUp(std::function<void()> action)
{
    if (!parentalGate) {
        Debug::Log("There is no grown-ups' gate; a link or the ad settings stay closed");
        return;
    }
    parentalGate->Ask(std::move(action));
}
