// The tool strip's highlight and its switches between kinds of paint.
#include "picker/InfiniteScroll.h"

#include "canvas/Painter.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Image.h"

namespace {
Animator* AnimatorOf(Image* icon) { return icon ? icon->gameObject().GetComponent<Animator>() : nullptr; }
}

// Every icon is set "Normal", then the chosen one "Selected"; nothing is
// set false, so each icon's look is the parameter it got last.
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
