/*
 * Holds what the kinds of graphic share: finding the rectangle, mixing the colour and naming the
 * common redraw inputs.
 */
#include "platform/ui/Graphic.h"

#include "platform/core/GameObject.h"
#include "platform/graphics/RenderSignature.h"
#include "platform/ui/RectTransform.h"

#include <cstdio>

RectTransform& Graphic::rectTransform() const
{
    auto* rt = gameObject().transformAs<RectTransform>();
    assert(rt && "a graphic needs a UI object (one with a RectTransform)");
    return *rt;
}

Rect Graphic::AddGraphicInputs(RenderSignature& signature) const
{
    Rect screen = rectTransform().ScreenRect();
    // Colour and tint are added separately, before mixing. The group alpha is left out because it
    // reaches Draw through its context.
    signature.Add(screen);
    signature.Add(color);
    signature.Add(m_stateTint);
    return screen;
}

Color Graphic::EffectiveColor(float groupAlpha) const
{
    // Channels multiply, so a white tint changes nothing; the group's alpha scales only the alpha.
    Color c = color * m_stateTint;
    c.a *= groupAlpha;
    return c;
}

void Graphic::Describe(DumpFields& out) const
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "[%.4g, %.4g, %.4g, %.4g]", static_cast<double>(color.r), static_cast<double>(color.g),
        static_cast<double>(color.b), static_cast<double>(color.a));
    out.Set("color", buf);
}
