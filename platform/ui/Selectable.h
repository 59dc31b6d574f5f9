#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/PointerEvents.h"

class Graphic;

// Base of the controls the player presses. It tints its target graphic by
// state (normal, pressed, disabled) and is usable only while it and every
// canvas group above it are interactable.
class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    Graphic* targetGraphic = nullptr;
    Color normalColor = Color::White();
    Color pressedColor {0.82f, 0.82f, 0.82f, 1};
    Color disabledColor {0.78f, 0.78f, 0.78f, 0.5f};

    bool interactable() const { return m_interactable; }
    void SetInteractable(bool value);
    bool IsInteractable() const;

    void OnPointerDown(const PointerEventData& data) override;
    void OnPointerUp(const PointerEventData& data) override;
    void RemapReferences(const CloneMap& map) override;
    void Describe(DumpFields& out) const override;

protected:
    Selectable() = default;
    Selectable(const Selectable&) = default;
    void OnEnable() override { RefreshTint(); }
    void OnDisable() override { m_pressed = false; }
    void Update() override { RefreshTint(); }
    void RefreshTint();

private:
    bool m_interactable = true;
    bool m_pressed = false;
};
