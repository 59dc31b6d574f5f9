#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/graphics/Raster.h"

class RectTransform;
class RenderSignature;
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
    // Adds everything Draw reads, apart from its context, to `signature`,
    // and returns the screen area (pixels, origin bottom-left) Draw may touch
    // before its clip. The frame composer redraws a graphic only when these
    // change, so a graphic that leaves out an input shows a stale picture.
    // Each kind of graphic names its own, starting with AddGraphicInputs.
    virtual Rect AddDrawInputs(RenderSignature& signature) const = 0;
    void Describe(DumpFields& out) const override;

    // The tint a control's state (pressed, disabled) lays over the colour.
    void SetStateTint(Color tint) { m_stateTint = tint; }
    Color EffectiveColor(float groupAlpha) const;

protected:
    Graphic() = default;
    Graphic(const Graphic&) = default;
    // What every graphic's drawing reads: the rectangle (returned, in
    // screen pixels), colour and tint.
    Rect AddGraphicInputs(RenderSignature& signature) const;

private:
    Color m_stateTint = Color::White();
};
