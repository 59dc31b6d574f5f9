/*
 * Turns a tap on a colour button into the state the glow is drawn with. An unselected button
 * shakes, plays the selection sound, clears the selection of its whole list, and then hands
 * GlowManager either gradient mode or its image's tint. Pointer clicks and calls from code take
 * the same path. The list is cleared before the button marks itself, because the clearing loop
 * reaches this button too.
 */
#include "glow/SetGlowColor.h"

#include "glow/GlowManager.h"
#include "sound/SoundManager.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Tweens.h"

namespace {
constexpr float kShakeSeconds = 0.3f;
constexpr int kShakeVibrato = 10;
constexpr float kShakeRandomness = 90;
}

void SetGlowColor::OnPointerClick(const PointerEventData&) { Tap(); }

void SetGlowColor::Tap()
{
    if (isSelected)
        return;
    if (auto* rect = gameObject().transformAs<RectTransform>()) {
        // A shake can still be running here, for instance when another button was tapped and then
        // this one again within 0.3 s.
        m_shake.Kill(true);
        m_shake = Tweens::ShakeAnchoredPosition(*rect, kShakeSeconds, ShakeStrength, kShakeVibrato, kShakeRandomness, false, true);
    }
    SoundManager::PlayEffect(SoundManager::SelectColor);
    if (GameObject* list = gameObject().parent()) {
        list->ForEachChild([](GameObject& button) {
            if (auto* animator = button.GetComponentInChildren<Animator>(true))
                animator->SetBool("Normal", true);
            if (auto* other = button.GetComponentInChildren<SetGlowColor>(true))
                other->isSelected = false;
        });
    }
    if (GlowManager* glow = GlowManager::instance) {
        if (isGradient) {
            glow->GradientMode = true;
        } else {
            glow->GradientMode = false;
            // Without an image, gradient mode is still switched off but DrawColor keeps its
            // previous value.
            if (const Image* image = gameObject().GetComponentInChildren<Image>(true))
                glow->DrawColor = image->color;
        }
    }
    if (auto* animator = gameObject().GetComponentInChildren<Animator>(true))
        animator->SetBool("Selected", true);
    isSelected = true;
}

void SetGlowColor::Describe(DumpFields& out) const
{
    out.Set("isGradient", isGradient ? "true" : "false");
    out.Set("isSelected", isSelected ? "true" : "false");
    out.bound.push_back("SetGlowColor.Tap");
}
