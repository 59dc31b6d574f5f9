/*
 * Keeps a control's tint in step with its pressed and interactable state. Each change refreshes
 * the tint at once, and Update refreshes it again, which is how a change in a canvas group further
 * up shows without any notice.
 */
#include "platform/ui/Selectable.h"

#include "platform/core/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"

void Selectable::SetInteractable(bool value)
{
    m_interactable = value;
    RefreshTint();
}

bool Selectable::IsInteractable() const
{
    if (!m_interactable)
        return false;
    for (const GameObject* o = &gameObject(); o; o = o->parent()) {
        auto* group = o->GetComponent<CanvasGroup>();
        if (!group)
            continue;
        if (!group->interactable)
            return false;
        // This group's own flag has already been tested; only the groups above it are skipped.
        if (group->ignoreParentGroups)
            break;
    }
    return true;
}

void Selectable::OnPointerDown(const PointerEventData&)
{
    m_pressed = true;
    RefreshTint();
}

void Selectable::OnPointerUp(const PointerEventData&)
{
    m_pressed = false;
    RefreshTint();
}

void Selectable::RefreshTint()
{
    if (!targetGraphic || !HasOwner())
        return;
    // Disabled wins over pressed, while m_pressed itself stays set until the pointer is released
    // or the component disabled.
    if (!IsInteractable())
        targetGraphic->SetStateTint(disabledColor);
    else if (m_pressed)
        targetGraphic->SetStateTint(pressedColor);
    else
        targetGraphic->SetStateTint(normalColor);
}

void Selectable::RemapReferences(const CloneMap& map) { map.Remap(targetGraphic); }

void Selectable::Describe(DumpFields& out) const { out.Set("interactable", IsInteractable() ? "true" : "false"); }
