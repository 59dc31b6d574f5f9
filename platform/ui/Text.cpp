/*
 * Draws a label from a cached texture of its rendered text. Both Draw and AddDrawInputs go through
 * Place, which renders again only when an input of the rendering changed and works out the screen
 * rectangle afresh on each call, so moving or scaling a label costs no new rendering.
 */
#include "platform/ui/Text.h"

#include "platform/core/GameObject.h"
#include "platform/core/JsonQuote.h"
#include "platform/core/Log.h"
#include "platform/graphics/RenderSignature.h"
#include "platform/ui/RectTransform.h"

#include <cmath>

// The cache is left out, so a copy makes its own rendering when first placed. A new public field
// must be added to this list to survive copying.
Text::Text(const Text& other)
    : ComponentOf<Text, Graphic>(other)
    , text(other.text)
    , fontSize(other.fontSize)
    , weight(other.weight)
    , alignment(other.alignment)
{
}

namespace {
// The canvas's own pixels per unit: texts are rasterised at that size and
// then scaled with their object, so a shaking label is not re-rendered.
float CanvasScale(const RectTransform& rt)
{
    const Transform* t = &rt;
    while (t->parent() && t->parent()->IsRectTransform())
        t = t->parent();
    return static_cast<const RectTransform*>(t)->rootScreenScale;
}
}

Text::Placement Text::Place() const
{
    if (text.empty())
        return {};
    FontRasterizer* font = FontRasterizer::Current();
    if (!font) {
        static bool warned = false;
        if (!warned)
            Debug::Log("No font is available; texts are not drawn");
        warned = true;
        return {};
    }
    const RectTransform& rt = rectTransform();
    float canvasScale = CanvasScale(rt);
    // A fontSize of 40 on a canvas scale of 1.5 is rendered at 60 pixels; tiny sizes stop at 1.
    int pixelSize = std::max(1, static_cast<int>(std::lround(fontSize * canvasScale)));
    Rect local = rt.rect();
    int wrap = std::max(1, static_cast<int>(local.width * canvasScale));
    // Relies on TextAnchor listing three columns for each row: MiddleRight is 5, so column 2 and
    // row 1.
    const int column = static_cast<int>(alignment) % 3;
    const TextAlign align = column == 0 ? TextAlign::Left : (column == 1 ? TextAlign::Center : TextAlign::Right);
    if (!m_cache || m_cacheText != text || m_cachePixelSize != pixelSize || m_cacheWrap != wrap || m_cacheWeight != weight
        || m_cacheAlign != align || m_cacheFont != font) {
        // A null result is not kept as an answer, because the test on m_cache makes the next call
        // try again.
        m_cache = font->Render(text, pixelSize, weight, wrap, align);
        m_cacheAlign = align;
        m_cacheText = text;
        m_cachePixelSize = pixelSize;
        m_cacheWrap = wrap;
        m_cacheWeight = weight;
        m_cacheFont = font;
    }
    if (!m_cache)
        return {};
    Rect box = rt.ScreenRect();
    Vector2 s = rt.ScreenScale();
    // The object's own scale stretches the finished texture: 3 on screen over a canvas scale of 2
    // draws it 1.5 times as large.
    float relative = canvasScale > 0 ? std::fabs(s.y) / canvasScale : 1.0f;
    float w = static_cast<float>(m_cache->Width()) * relative;
    float h = static_cast<float>(m_cache->Height()) * relative;
    int row = static_cast<int>(alignment) / 3; // 0 upper, 1 middle, 2 lower
    float x = column == 0 ? box.x : (column == 1 ? box.x + (box.width - w) * 0.5f : box.xMax() - w);
    float y = row == 0 ? box.yMax() - h : (row == 1 ? box.y + (box.height - h) * 0.5f : box.y);
    // The corner is rounded to whole pixels, the size is not. The texture is borrowed from
    // m_cache, so use it before a later Place can replace it.
    return {m_cache.get(), {std::round(x), std::round(y), w, h}};
}

void Text::Draw(UiDrawContext& ctx) const
{
    Color tint = EffectiveColor(ctx.groupAlpha);
    if (tint.a <= 0)
        return;
    Placement placed = Place();
    if (placed.texture)
        DrawTexture(ctx.target, placed.rect, *placed.texture, {0, 0, 1, 1}, tint, ctx.clip);
}

Rect Text::AddDrawInputs(RenderSignature& signature) const
{
    AddGraphicInputs(signature);
    // The rendering is made from the text, its size, wrap, weight and font,
    // so the texture and where it lands say all the rest.
    Placement placed = Place();
    signature.AddTexture(placed.texture);
    signature.Add(text);
    signature.Add(placed.rect);
    return placed.texture ? placed.rect : Rect {};
}

void Text::Describe(DumpFields& out) const
{
    Graphic::Describe(out);
    out.Set("text", JsonQuote(text));
}
