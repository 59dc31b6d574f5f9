/*
 * Draws sprites and plain textures into the UI target, and names the inputs that decide when they
 * need redrawing. Both kinds mix their tint, skip drawing when it is fully transparent, and fill
 * the rectangle with the tint when there is no texture. An image can also keep its sprite's aspect
 * ratio and run a material over the result. Whatever Draw reads must also be added in
 * AddDrawInputs.
 */
#include "platform/ui/Image.h"

#include "platform/core/Time.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/MipCache.h"
#include "platform/graphics/RenderSignature.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

// Shrinks one side and centres the result: a 200 x 100 rectangle with aspect 1 becomes 100 x 100,
// moved right by 50. A non-positive aspect or height returns the rectangle unchanged.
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
    // A flipped UV rectangle has a negative extent, so sizes are taken as absolute values.
    float texW = std::fabs(uv.width) * static_cast<float>(texture.Width());
    float texH = std::fabs(uv.height) * static_cast<float>(texture.Height());
    // The more strongly reduced axis decides: 512 x 512 texels shown at 128 x 256 give 0.25. An
    // empty UV area counts as unscaled.
    float scale = texW > 0 && texH > 0 ? std::min(rect.width / texW, rect.height / texH) : 1.0f;
    const Texture& level = MipCache::Shared().LevelFor(texture, scale);
    DrawTexture(ctx.target, rect, level, uv, tint, ctx.clip);
}

// Runs pass 0 of `material` over the pixels whose centres lie in `rect`,
// inside the clip, row by row.
void ShadeOver(UiDrawContext& ctx, const Rect& rect, const Material& material, Rect uv, Color tint)
{
    if (material.PassCount() == 0 || rect.width <= 0 || rect.height <= 0)
        return;
    Texture& target = ctx.target;
    // Pixel x has its centre at x + 0.5. A left edge of 10.3 gives ceil(9.8) = 10, and a right
    // edge of 20.5 gives an exclusive end of 20, so rectangles sharing an edge do not shade a
    // pixel twice.
    int x0 = std::max({static_cast<int>(std::ceil(rect.x - 0.5f)), ctx.clip.x0, 0});
    int x1 = std::min({static_cast<int>(std::ceil(rect.xMax() - 0.5f)), ctx.clip.x1, target.Width()});
    int y0 = std::max({static_cast<int>(std::ceil(rect.y - 0.5f)), ctx.clip.y0, 0});
    int y1 = std::min({static_cast<int>(std::ceil(rect.yMax() - 0.5f)), ctx.clip.y1, target.Height()});
    if (x0 >= x1 || y0 >= y1)
        return;
    SpanFunction pass = material.shader().passes[0];
    float uStep = uv.width / rect.width;
    // Measured from the unclipped rectangle, so clipping cuts the picture off instead of squeezing
    // it.
    float u0 = uv.x + (static_cast<float>(x0) + 0.5f - rect.x) * uStep;
    std::span<Color32> pixels = target.Pixels();
    for (int y = y0; y < y1; ++y) {
        float v = uv.y + (static_cast<float>(y) + 0.5f - rect.y) / rect.height * uv.height;
        SpanInput in {material, x0, y, x1 - x0, {u0, v}, {uStep, 0}, tint, static_cast<float>(Time::time()),
            target.Width(), target.Height()};
        pass(in, &pixels[static_cast<size_t>(x0) + static_cast<size_t>(y) * static_cast<size_t>(target.Width())]);
    }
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
        // The material runs after the fill, over pixels that already hold it. With no sprite to
        // supply UVs, it gets the full 0 to 1 range.
        if (material)
            ShadeOver(ctx, r, *material, {0, 0, 1, 1}, tint);
        return;
    }
    // Uses the sprite's own rectangle, which may be only part of its texture.
    if (preserveAspect && sprite->rect.height > 0)
        r = FitInside(r, sprite->rect.width / sprite->rect.height);
    DrawScaled(ctx, r, *sprite->texture, sprite->UV(), tint);
    if (material)
        ShadeOver(ctx, r, *material, sprite->UV(), tint);
}

Rect Image::AddDrawInputs(RenderSignature& signature) const
{
    // The area is the whole rectangle even with preserveAspect, as the fitted picture lies inside
    // it.
    Rect area = AddGraphicInputs(signature);
    signature.AddIdentity(sprite.get());
    if (sprite) {
        signature.AddTexture(sprite->texture.get());
        signature.Add(sprite->rect);
    }
    signature.Add(preserveAspect);
    signature.AddMaterial(material.get());
    return area;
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

// Needs only the texture and uvRect beyond the shared inputs, since this Draw uses no sprite,
// aspect or material.
Rect RawImage::AddDrawInputs(RenderSignature& signature) const
{
    Rect area = AddGraphicInputs(signature);
    signature.AddTexture(texture.get());
    signature.Add(uvRect);
    return area;
}
