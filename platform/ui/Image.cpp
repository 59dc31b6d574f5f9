#include "platform/ui/Image.h"

#include "platform/graphics/MipCache.h"
#include "platform/ui/RectTransform.h"

#include <cmath>

Rect Image::FitInside(Rect rect, float aspect)
{
    if (aspect <= 0 || rect.height <= 0)
        return rect;
    float w = rect.width, h = rect.height;
    if (w / h > aspect)
        w = h * aspect;
    else
        h = w / aspect;
    return {rect.x + (rect.width - w) * 0.5f, rect.y + (rect.height - h) * 0.5f, w, h};
}

namespace {
// Draws `uv` of `texture` over `rect`, through a smaller level when the
// texture is shown much smaller than it is.
void DrawScaled(UiDrawContext& ctx, const Rect& rect, const Texture& texture, Rect uv, Color tint)
{
    float texW = std::fabs(uv.width) * static_cast<float>(texture.Width());
    float texH = std::fabs(uv.height) * static_cast<float>(texture.Height());
    float scale = texW > 0 && texH > 0 ? std::min(rect.width / texW, rect.height / texH) : 1.0f;
    const Texture& level = MipCache::Shared().LevelFor(texture, scale);
    DrawTexture(ctx.target, rect, level, uv, tint, ctx.clip);
}
}

void Image::Draw(UiDrawContext& ctx) const
{
    Color tint = EffectiveColor(ctx.groupAlpha);
    if (tint.a <= 0)
        return;
    Rect r = rectTransform().ScreenRect();
    if (!sprite || !sprite->texture) {
        FillRect(ctx.target, r, tint, ctx.clip);
        return;
    }
    if (preserveAspect && sprite->rect.height > 0)
        r = FitInside(r, sprite->rect.width / sprite->rect.height);
    DrawScaled(ctx, r, *sprite->texture, sprite->UV(), tint);
}

void RawImage::Draw(UiDrawContext& ctx) const
{
    Color tint = EffectiveColor(ctx.groupAlpha);
    if (tint.a <= 0)
        return;
    Rect r = rectTransform().ScreenRect();
    if (!texture) {
        FillRect(ctx.target, r, tint, ctx.clip);
        return;
    }
    DrawScaled(ctx, r, *texture, uvRect, tint);
}
