#pragma once

#include "platform/graphics/FontRasterizer.h"
#include "platform/ui/Graphic.h"

#include <memory>
#include <string>

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

// A label drawn inside its rectangle, wrapped to its width.
class Text : public ComponentOf<Text, Graphic> {
public:
    const char* TypeName() const override { return "Text"; }
    Text() { raycastTarget = false; }
    Text(const Text& other);

    std::string text;
    float fontSize = 40; // canvas units
    FontWeight weight = FontWeight::Bold;
    TextAnchor alignment = TextAnchor::MiddleCenter;

    void Draw(UiDrawContext& context) const override;
    // The area is where the rendered lines land, which may reach above and
    // below the rectangle when they do not fit in it.
    Rect AddDrawInputs(RenderSignature& signature) const override;
    void Describe(DumpFields& out) const override;

private:
    // The rendering of the text at the size it is shown and the screen
    // rectangle it is drawn over; no texture when there is nothing to draw.
    struct Placement {
        const Texture* texture = nullptr;
        Rect rect;
    };
    Placement Place() const;

    // The last rendering, reused while text, size and width stay the same.
    mutable std::shared_ptr<Texture> m_cache;
    mutable std::string m_cacheText;
    mutable int m_cachePixelSize = 0;
    mutable int m_cacheWrap = 0;
    mutable FontWeight m_cacheWeight = FontWeight::Regular;
    mutable TextAlign m_cacheAlign = TextAlign::Left;
    mutable const FontRasterizer* m_cacheFont = nullptr;
};
