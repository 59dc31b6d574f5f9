#pragma once

#include "platform/core/Event.h"
#include "platform/ui/Selectable.h"

// A control that calls its listeners when tapped (pressed and released on it).
class Button : public ComponentOf<Button, Selectable>, public IPointerClickHandler {
public:
    const char* TypeName() const override { return "Button"; }
    Event<> onClick;

    void OnPointerClick(const PointerEventData& data) override;
    void Describe(DumpFields& out) const override;
};

// An on/off switch; `graphic` (a check mark, a "muted" cross) shows while on.
class Toggle : public ComponentOf<Toggle, Selectable>, public IPointerClickHandler {
public:
    const char* TypeName() const override { return "Toggle"; }
    Event<bool> onValueChanged;
    class Graphic* graphic = nullptr;

    bool isOn() const { return m_isOn; }
    // Calls onValueChanged when the value changes.
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);

    void OnPointerClick(const PointerEventData& data) override;
    void RemapReferences(const CloneMap& map) override;
    void Describe(DumpFields& out) const override;

protected:
    void OnEnable() override;

private:
    void ShowGraphic() const;
    bool m_isOn = false;
};
