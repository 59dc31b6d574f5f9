#include "platform/ui/Text.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/RectTransform.h"

#include <cmath>
#include <cstdio>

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

void Text::Draw(UiDrawContext& ctx) const
{
    if (text.empty())
        return;
    Color tint = EffectiveColor(ctx.groupAlpha);
    if (tint.a <= 0)
        return;
    FontRasterizer* font = FontRasterizer::Current();
    if (!font) {
        static bool warned = false;
        if (!warned)
            Debug::Log("No font is available; texts are not drawn");
        warned = true;
        return;
    }
    const RectTransform& rt = rectTransform();
    float canvasScale = CanvasScale(rt);
    int pixelSize = std::max(1, static_cast<int>(std::lround(fontSize * canvasScale)));
    Rect local = rt.rect();
    int wrap = std::max(1, static_cast<int>(local.width * canvasScale));
    const int column = static_cast<int>(alignment) % 3;
    const TextAlign align = column == 0 ? TextAlign::Left : (column == 1 ? TextAlign::Center : TextAlign::Right);
    if (!m_cache || m_cacheText != text || m_cachePixelSize != pixelSize || m_cacheWrap != wrap || m_cacheWeight != weight
        || m_cacheAlign != align) {
        m_cache = font->Render(text, pixelSize, weight, wrap, align);
        m_cacheAlign = align;
        m_cacheText = text;
        m_cachePixelSize = pixelSize;
        m_cacheWrap = wrap;
        m_cacheWeight = weight;
    }
    if (!m_cache)
        return;
    Rect box = rt.ScreenRect();
    Vector2 s = rt.ScreenScale();
    float relative = canvasScale > 0 ? std::fabs(s.y) / canvasScale : 1.0f;
    float w = static_cast<float>(m_cache->Width()) * relative;
    float h = static_cast<float>(m_cache->Height()) * relative;
    int col = static_cast<int>(alignment) % 3;
    int row = static_cast<int>(alignment) / 3; // 0 upper, 1 middle, 2 lower
    float x = col == 0 ? box.x : (col == 1 ? box.x + (box.width - w) * 0.5f : box.xMax() - w);
    float y = row == 0 ? box.yMax() - h : (row == 1 ? box.y + (box.height - h) * 0.5f : box.y);
    DrawTexture(ctx.target, {std::round(x), std::round(y), w, h}, *m_cache, {0, 0, 1, 1}, tint, ctx.clip);
}

std::string JsonQuote(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

void Text::Describe(DumpFields& out) const
{
    Graphic::Describe(out);
    out.Set("text", JsonQuote(text));
}
