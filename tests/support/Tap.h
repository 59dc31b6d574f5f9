#pragma once

#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"

// A tap of the primary pointer at `p`, engine pixels (origin bottom-left):
// down, one frame of `runFrame`, up at the same point, another frame.
template <class RunFrame>
void Tap(InputState& input, Vector2 p, RunFrame&& runFrame)
{
    input.QueuePointerDown(p);
    runFrame();
    input.QueuePointerUp(p);
    runFrame();
}

// The same on a bare engine, one RunFrame a step.
inline void Tap(Engine& engine, Vector2 p)
{
    Tap(engine.input(), p, [&engine] { engine.RunFrame(); });
}

// A tap on the centre of a button's rectangle on the screen.
inline void Tap(Engine& engine, const Button& button)
{
    Tap(engine, button.gameObject().transformAs<RectTransform>()->ScreenRect().center());
}
