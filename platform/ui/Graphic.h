#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/graphics/Raster.h"

class RectTransform;
class Texture;

// Where and how a graphic draws this frame.
struct UiDrawContext {
    Texture& target;
    IntRect clip;
    float groupAlpha = 1;
};

// Anything the UI draws and the pointer can hit: images, texts.
class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    RectTransform& rectTransform() const;
    virtual void Draw(UiDrawContext& context) const = 0;
    void Describe(DumpFields& out) const override;

    // The tint a control's state (pressed, disabled) lays over the colour.
    void SetStateTint(Color tint) { m_stateTint = tint; }
    Color EffectiveColor(float groupAlpha) const;

protected:
    Graphic() = default;
    Graphic(const Graphic&) = default;

private:
    Color m_stateTint = Color::White();
};
