/*
 * Draws interface canvases into textures by walking their trees, either painting each shown
 * graphic at once or first recording it as an item that DrawItem can repaint later inside a chosen
 * region. Opacity and clip come from the walk, so a canvas must be fitted before it is walked;
 * CollectDrawItems leaves that to its caller. Items hold plain pointers and are usable only while
 * their graphics live.
 */
#include "platform/ui/UiRenderer.h"

#include "platform/graphics/MipCache.h"
#include "platform/graphics/RenderSignature.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiWalk.h"

#include <algorithm>
#include <cmath>

namespace {
// A fully transparent group or a mask with nothing inside hides a graphic
// from the drawing (not from the walk).
bool IsShown(const UiWalkState& state) { return state.alpha > 0 && !state.clip.IsEmpty(); }

IntRect Intersect(const IntRect& a, const IntRect& b)
{
    // Rectangles that do not meet come out inverted: 0 to 10 against 20 to 30 gives 20 to 10.
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Whole pixels around `area`, one more on each side for the anti-aliased
// edge; anything that is not a number may touch the whole clip.
IntRect PixelsAround(const Rect& area, const IntRect& clip)
{
    // This has to come before the casts below, as turning a NaN or an infinity into an int is
    // undefined.
    if (!std::isfinite(area.x) || !std::isfinite(area.y) || !std::isfinite(area.xMax()) || !std::isfinite(area.yMax()))
        return clip;
    // With a clip of 0 to 100, a low edge of 10.3 becomes 9 and a high edge of 20.2 becomes 22.
    auto lo = [](float v, int limit) { return static_cast<int>(std::max(std::floor(v) - 1.0f, static_cast<float>(limit))); };
    auto hi = [](float v, int limit) { return static_cast<int>(std::min(std::ceil(v) + 1.0f, static_cast<float>(limit))); };
    // A negative width puts xMax left of x, so the ends are sorted before being rounded outwards.
    float x0 = std::min(area.x, area.xMax()), x1 = std::max(area.x, area.xMax());
    float y0 = std::min(area.y, area.yMax()), y1 = std::max(area.y, area.yMax());
    IntRect pixels {lo(x0, clip.x0), lo(y0, clip.y0), hi(x1, clip.x1), hi(y1, clip.y1)};
    return Intersect(pixels, clip);
}
}

void RenderCanvases(Texture& target)
{
    IntRect screen = IntRect::Of(target);
    for (Canvas* canvas : ActiveCanvases()) {
        canvas->FitToScreen(target.Width(), target.Height());
        WalkCanvas(*canvas, screen, [&](const Graphic& g, const UiWalkState& state) {
            // Only this graphic is skipped; a group further down that ignores its parents may be
            // visible again.
            if (!IsShown(state))
                return;
            UiDrawContext ctx {target, state.clip, state.alpha};
            g.Draw(ctx);
        });
    }
    MipCache::Shared().Trim();
}

void RenderTargetCanvases()
{
    for (Canvas* canvas : TargetCanvases()) {
        Texture& target = *canvas->targetTexture;
        if (target.Width() == 0 || target.Height() == 0)
            continue;
        // Otherwise the previous frame would remain wherever nothing is drawn now.
        ClearTexture(target, Color32 {0, 0, 0, 0});
        canvas->FitToTarget();
        WalkCanvas(*canvas, IntRect::Of(target), [&](const Graphic& g, const UiWalkState& state) {
            if (!IsShown(state))
                return;
            UiDrawContext ctx {target, state.clip, state.alpha};
            g.Draw(ctx);
        });
        target.Apply();
    }
}

void CollectDrawItems(const Canvas& canvas, const IntRect& screen, std::vector<UiDrawItem>& out)
{
    WalkCanvas(canvas, screen, [&](const Graphic& g, const UiWalkState& state) {
        if (!IsShown(state))
            return;
        RenderSignature signature;
        Rect drawn = g.AddDrawInputs(signature);
        // The same graphic gives other pixels under another group or mask, so the inherited state
        // counts too.
        signature.Add(state.alpha);
        signature.Add(state.clip.x0);
        signature.Add(state.clip.y0);
        signature.Add(state.clip.x1);
        signature.Add(state.clip.y1);
        out.push_back({&g, state.alpha, PixelsAround(drawn, state.clip), signature.Value()});
    });
}

void DrawItem(Texture& target, const UiDrawItem& item, const IntRect& within)
{
    // An area of 10 to 50 drawn within 40 to 80 touches only 40 to 50.
    UiDrawContext ctx {target, Intersect(item.area, within), item.alpha};
    if (ctx.clip.IsEmpty())
        return;
    item.graphic->Draw(ctx);
}
