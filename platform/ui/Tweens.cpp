/*
 * Starts ready-made tweens on transforms, graphics and canvas groups. Each function hands the
 * engine's tween manager the object's Life(), its address, a getter and setter for one property,
 * and the end value or shake settings, then returns the handle. The lambdas capture a bare pointer
 * that keeps nothing alive, so they must not run once the object is gone.
 */
#include "platform/ui/Tweens.h"

#include "platform/core/Engine.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <cmath>

namespace Tweens {

namespace {
TweenManager& Manager() { return Engine::Current().tweens(); }
}

TweenHandle Scale(Transform& t, Vector3 end, float duration)
{
    Transform* p = &t;
    return Manager().To<Vector3>(
        t.Life(), p, [p] { return p->localScale; }, [p](const Vector3& v) { p->localScale = v; }, end, duration);
}

TweenHandle Scale(Transform& t, float end, float duration) { return Scale(t, Vector3 {end, end, end}, duration); }

// Writes x alone, so whatever moves y meanwhile is not overwritten.
TweenHandle MoveAnchoredX(RectTransform& t, float end, float duration)
{
    RectTransform* p = &t;
    return Manager().To<float>(
        t.Life(), p, [p] { return p->anchoredPosition.x; }, [p](const float& v) { p->anchoredPosition.x = v; }, end,
        duration);
}

TweenHandle MoveAnchoredY(RectTransform& t, float end, float duration)
{
    RectTransform* p = &t;
    return Manager().To<float>(
        t.Life(), p, [p] { return p->anchoredPosition.y; }, [p](const float& v) { p->anchoredPosition.y = v; }, end,
        duration);
}

TweenHandle MoveAnchored(RectTransform& t, Vector2 end, float duration)
{
    RectTransform* p = &t;
    return Manager().To<Vector2>(
        t.Life(), p, [p] { return p->anchoredPosition; }, [p](const Vector2& v) { p->anchoredPosition = v; }, end,
        duration);
}

// The end is in world space, so it goes through position() and SetPosition instead of a local
// field.
TweenHandle MoveWorld(Transform& t, Vector3 end, float duration)
{
    Transform* p = &t;
    return Manager().To<Vector3>(
        t.Life(), p, [p] { return p->position(); }, [p](const Vector3& v) { p->SetPosition(v); }, end, duration);
}

// Touches only the alpha of the colour, whereas ColorTo writes all four channels; run together on
// one graphic, both would write alpha.
TweenHandle Fade(Graphic& g, float alpha, float duration)
{
    Graphic* p = &g;
    return Manager().To<float>(
        g.Life(), p, [p] { return p->color.a; }, [p](const float& v) { p->color.a = v; }, alpha, duration);
}

TweenHandle Fade(CanvasGroup& g, float alpha, float duration)
{
    CanvasGroup* p = &g;
    return Manager().To<float>(
        g.Life(), p, [p] { return p->alpha; }, [p](const float& v) { p->alpha = v; }, alpha, duration);
}

TweenHandle ColorTo(Graphic& g, Color end, float duration)
{
    Graphic* p = &g;
    return Manager().To<Color>(
        g.Life(), p, [p] { return p->color; }, [p](const Color& v) { p->color = v; }, end, duration);
}

// All three axes get the same strength, around the localScale the getter reads.
TweenHandle ShakeScale(Transform& t, float duration, float strength, int vibrato, float randomness, bool fadeOut)
{
    Transform* p = &t;
    return Manager().Shake(
        t.Life(), p, [p] { return p->localScale; }, [p](const Vector3& v) { p->localScale = v; }, duration,
        Vector3 {strength, strength, strength}, vibrato, randomness, fadeOut);
}

TweenHandle ShakeAnchoredPosition(RectTransform& t, float duration, float strength, int vibrato, float randomness,
    bool snapping, bool fadeOut)
{
    RectTransform* p = &t;
    return Manager().Shake(
        t.Life(), p, [p] { return Vector3 {p->anchoredPosition.x, p->anchoredPosition.y, 0}; },
        [p, snapping](const Vector3& v) {
            // Snapping rounds the resulting position, not the shake's offset: 10.4 lands on 10
            // even if the label rested at 10.3. The z strength is 0 because an anchored position
            // has only two axes.
            p->anchoredPosition = snapping ? Vector2 {std::round(v.x), std::round(v.y)} : v.XY();
        },
        duration, Vector3 {strength, strength, 0}, vibrato, randomness, fadeOut);
}

}
