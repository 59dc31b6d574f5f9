#include "platform/ui/UiRenderer.h"

#include "platform/graphics/MipCache.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiWalk.h"

void RenderCanvases(Texture& target)
{
    IntRect screen = IntRect::Of(target);
    for (Canvas* canvas : ActiveCanvases()) {
        canvas->FitToScreen(target.Width(), target.Height());
        WalkCanvas(*canvas, screen, [&](const Graphic& g, const UiWalkState& state) {
            if (state.alpha <= 0 || state.clip.IsEmpty())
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
        ClearTexture(target, Color32 {0, 0, 0, 0});
        canvas->FitToTarget();
        WalkCanvas(*canvas, IntRect::Of(target), [&](const Graphic& g, const UiWalkState& state) {
            if (state.alpha <= 0 || state.clip.IsEmpty())
                return;
            UiDrawContext ctx {target, state.clip, state.alpha};
            g.Draw(ctx);
        });
        target.Apply();
    }
}
