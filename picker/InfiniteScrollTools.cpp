// The tool strip's highlight and its switches between kinds of paint.
#include "picker/InfiniteScroll.h"

#include "canvas/Painter.h"
#include "picker/SwatchStrip.h"
#include "platform/core/GameObject.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/Sprite.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Image.h"
#include "platform/ui/Tweens.h"

namespace {
Animator* AnimatorOf(Image* icon) { return icon ? icon->gameObject().GetComponent<Animator>() : nullptr; }
}

// Every icon is set "Normal", then the chosen one "Selected"; nothing is
// set false, so each icon's look is the parameter it got last. While the
// bucket pours glitter, animated glitter or a pattern, the bucket is chosen
// as well, beside the kind of paint, and its paint shows what it pours.
void InfiniteScroll::DoAnimationTools(DrawMode drawMode)
{
    for (Image* icon : {tools.AnimTools, tools.Brush, tools.Pen, tools.Bucket, tools.Glitter, tools.Patterne, tools.Futre}) {
        if (Animator* animator = AnimatorOf(icon))
            animator->SetBool("Normal", true);
    }
    Image* chosen = nullptr;
    switch (drawMode) {
    case DrawMode::Default: chosen = Painter::instance ? ToolIcon(Painter::instance->mode) : nullptr; break;
    case DrawMode::Glitter: chosen = tools.Glitter; break;
    case DrawMode::AnimationGlitter: chosen = tools.AnimTools; break;
    case DrawMode::Pattern: chosen = tools.Patterne; break;
    }
    if (Animator* animator = AnimatorOf(chosen))
        animator->SetBool("Selected", true);
    if (IsPouring(drawMode)) {
        if (Animator* animator = AnimatorOf(tools.Bucket))
            animator->SetBool("Selected", true);
    }
    ShowBucketPaint(drawMode);
}

bool InfiniteScroll::IsPouring(DrawMode drawMode) const
{
    return drawMode != DrawMode::Default && Painter::instance && Painter::instance->mode == Mode::FloodFill;
}

// The bucket's paint: the glitter or pattern it pours (shown over its paint
// by the icon's material) or the colour of the animated glitter it pours;
// otherwise its own remembered colour, which a colour chosen for the bucket
// tints anew.
void InfiniteScroll::ShowBucketPaint(DrawMode drawMode)
{
    Image* bucket = tools.Bucket;
    Painter* painter = Painter::instance;
    if (!bucket || !painter)
        return;
    const bool pouring = IsPouring(drawMode);
    std::shared_ptr<Texture> picture;
    if (pouring && (drawMode == DrawMode::Glitter || drawMode == DrawMode::Pattern)) {
        const auto& pictures = drawMode == DrawMode::Glitter ? m_Glitter : m_Patterne;
        const SwatchStrip* strip = StripOf(drawMode);
        int index = strip ? strip->CurrentPage() : -1;
        if (index >= 0 && static_cast<size_t>(index) < pictures.size() && pictures[static_cast<size_t>(index)])
            picture = pictures[static_cast<size_t>(index)]->texture;
    }
    if (bucket->material)
        bucket->material->SetTexture("_CustomTex", picture);
    std::optional<Color> colour;
    if (pouring)
        colour = drawMode == DrawMode::AnimationGlitter ? painter->PaintColor : Color::White();
    else if (OldBucketColorid >= 0 && static_cast<size_t>(OldBucketColorid) < m_Colors.size())
        colour = m_Colors[static_cast<size_t>(OldBucketColorid)];
    if (colour)
        Tweens::ColorTo(*bucket, *colour, snap.Duration);
}

void InfiniteScroll::DefaultButton()
{
    Spawn(DrawMode::Default);
    DoAnimationTools(DrawMode::Default);
}

void InfiniteScroll::GlitterButton()
{
    Spawn(DrawMode::Glitter);
    DoAnimationTools(DrawMode::Glitter);
}

void InfiniteScroll::GlitterAnimButton()
{
    Spawn(DrawMode::AnimationGlitter);
    DoAnimationTools(DrawMode::AnimationGlitter);
}

void InfiniteScroll::PatterneButton()
{
    Spawn(DrawMode::Pattern);
    DoAnimationTools(DrawMode::Pattern);
}
