/*
 * Turns pointer clicks into listener calls, for a plain button and for a switch that keeps a
 * value. Both drop a click unless the component is active and interactable. Both setters of the
 * switch update its graphic too, but only one calls the listeners.
 */
#include "platform/ui/Button.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Graphic.h"

void Button::OnPointerClick(const PointerEventData&)
{
    if (!isActiveAndEnabled() || !IsInteractable())
        return;
    onClick.Invoke();
}

void Button::Describe(DumpFields& out) const
{
    Selectable::Describe(out);
    out.bound = onClick.Operations();
}

void Toggle::SetIsOn(bool value)
{
    // Stopping on an equal value also lets a listener set the same value again without recursing.
    if (m_isOn == value)
        return;
    m_isOn = value;
    ShowGraphic();
    onValueChanged.Invoke(value);
}

void Toggle::SetIsOnWithoutNotify(bool value)
{
    m_isOn = value;
    ShowGraphic();
}

void Toggle::ShowGraphic() const
{
    if (graphic)
        graphic->SetEnabled(m_isOn);
}

void Toggle::OnEnable()
{
    Selectable::OnEnable();
    // No setter may have run yet, so the graphic is matched to m_isOn here.
    ShowGraphic();
}

void Toggle::OnPointerClick(const PointerEventData&)
{
    if (!isActiveAndEnabled() || !IsInteractable())
        return;
    SetIsOn(!m_isOn);
}

void Toggle::RemapReferences(const CloneMap& map)
{
    Selectable::RemapReferences(map);
    map.Remap(graphic);
}

void Toggle::Describe(DumpFields& out) const
{
    Selectable::Describe(out);
    out.Set("isOn", m_isOn ? "true" : "false");
    out.bound = onValueChanged.Operations();
}
