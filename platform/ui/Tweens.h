#pragma once

#include "platform/core/Math.h"
#include "platform/tween/Tween.h"

class Transform;
class RectTransform;
class Graphic;
class CanvasGroup;

// The moves the game animates, on the current engine's tween manager. Each
// tween belongs to the component it writes into: destroying that component
// kills it.
namespace Tweens {
TweenHandle Scale(Transform& target, Vector3 end, float duration);
TweenHandle Scale(Transform& target, float end, float duration);
TweenHandle MoveAnchoredX(RectTransform& target, float end, float duration);
TweenHandle MoveAnchoredY(RectTransform& target, float end, float duration);
TweenHandle MoveAnchored(RectTransform& target, Vector2 end, float duration);
TweenHandle MoveWorld(Transform& target, Vector3 end, float duration);
// Opacity of an image or text, or of a whole group.
TweenHandle Fade(Graphic& target, float alpha, float duration);
TweenHandle Fade(CanvasGroup& target, float alpha, float duration);
TweenHandle ColorTo(Graphic& target, Color end, float duration);
// Shakes end exactly where they started. Strength is the same on every axis.
TweenHandle ShakeScale(Transform& target, float duration, float strength, int vibrato = 10, float randomness = 90,
    bool fadeOut = true);
TweenHandle ShakeAnchoredPosition(RectTransform& target, float duration, float strength, int vibrato = 10,
    float randomness = 90, bool snapping = false, bool fadeOut = true);
}
