#pragma once

#include "platform/graphics/Sprite.h"
#include "platform/ui/Graphic.h"

#include <memory>

class Material;

// A sprite stretched over its rectangle (or fitted inside it when
// preserveAspect is set), multiplied by its colour.
class Image : public ComponentOf<Image, Graphic> {
public:
    const char* TypeName() const override { return "Image"; }
    std::shared_ptr<Sprite> sprite;
    bool preserveAspect = false;
    // Optional. Pass 0 of its shader runs over the pixels the image covers,
    // after the sprite is drawn, and blends into them itself (a glitter
    // overlay, re-texturing). Its spans carry texture coordinates over the
    // sprite's rectangle of its texture (0..1 over the image without a
    // sprite) and the image's tint as vertex colour. The material holds
    // whatever textures the pass reads; the sprite is not passed on.
    std::shared_ptr<Material> material;

    void Draw(UiDrawContext& context) const override;
    Rect AddDrawInputs(RenderSignature& signature) const override;
    // The drawn area when preserveAspect fits the sprite inside `rect`.
    static Rect FitInside(Rect rect, float aspect);
};

// A texture (often a render target) shown over its rectangle.
class RawImage : public ComponentOf<RawImage, Graphic> {
public:
    const char* TypeName() const override { return "RawImage"; }
    std::shared_ptr<Texture> texture;
    Rect uvRect {0, 0, 1, 1};

    void Draw(UiDrawContext& context) const override;
    Rect AddDrawInputs(RenderSignature& signature) const override;
};
