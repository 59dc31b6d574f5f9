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
    void Describe(DumpFields& out) const override;

private:
    // The last rendering, reused while text, size and width stay the same.
    mutable std::shared_ptr<Texture> m_cache;
    mutable std::string m_cacheText;
    mutable int m_cachePixelSize = 0;
    mutable int m_cacheWrap = 0;
    mutable FontWeight m_cacheWeight = FontWeight::Regular;
    mutable TextAlign m_cacheAlign = TextAlign::Left;
};

// JSON string literal for the scene dump.
std::string JsonQuote(const std::string& s);
