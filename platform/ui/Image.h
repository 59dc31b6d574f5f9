#pragma once

#include "platform/graphics/Sprite.h"
#include "platform/ui/Graphic.h"

#include <memory>

// A sprite stretched over its rectangle (or fitted inside it when
// preserveAspect is set), multiplied by its colour.
class Image : public ComponentOf<Image, Graphic> {
public:
    const char* TypeName() const override { return "Image"; }
    std::shared_ptr<Sprite> sprite;
    bool preserveAspect = false;

    void Draw(UiDrawContext& context) const override;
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
};
