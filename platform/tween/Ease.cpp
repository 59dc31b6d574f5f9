#include "platform/tween/Ease.h"

#include "platform/core/Log.h"
#include "platform/core/Math.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// How far the Back curves pull past their ends: about 10% of the distance.
constexpr float BackOvershoot = 1.70158f;
// The in-out variant spreads the same overshoot over half the time each way.
constexpr float BackOvershootInOut = BackOvershoot * 1.525f;

float OutBounce(float t)
{
    // Four parabolic arcs of shrinking height: the first rises to 1 at
    // t = 1/2.75, the later ones bounce back up to 1 with dips of 1/4, 1/16
    // and 1/64.
    constexpr float scale = 7.5625f;
    constexpr float span = 2.75f;
    if (t < 1.0f / span)
        return scale * t * t;
    if (t < 2.0f / span) {
        float u = t - 1.5f / span;
        return scale * u * u + 0.75f;
    }
    if (t < 2.5f / span) {
        float u = t - 2.25f / span;
        return scale * u * u + 0.9375f;
    }
    float u = t - 2.625f / span;
    return scale * u * u + 0.984375f;
}

// Rounding at the arcs' joins could step a hair above 1; a bounce never does.
float OutBounceClamped(float t) { return std::min(OutBounce(t), 1.0f); }

float Flash(float t)
{
    // f(t) = 1 - (1 - t) * |cos(3πt / 2)|. The cosine reaches zero at t = 1/3,
    // so the value snaps up to 1 there, falls back to 2/3 at t = 2/3 and comes
    // up to 1 again at t = 1, where both factors vanish and the slope is flat,
    // so the second pulse settles on the target instead of bouncing off it.
    float wave = std::fabs(std::cos(1.5f * Mathf::PI * t));
    return 1.0f - (1.0f - t) * wave;
}

}

float EvaluateEase(Ease ease, float t)
{
    if (!(t > 0.0f))
        return 0.0f;
    if (t >= 1.0f)
        return 1.0f;

    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return 1.0f - (1.0f - t) * (1.0f - t);
    case Ease::InOutQuad: {
        if (t < 0.5f)
            return 2.0f * t * t;
        float u = 1.0f - t;
        return 1.0f - 2.0f * u * u;
    }
    case Ease::InCubic:
        return t * t * t;
    case Ease::OutCubic: {
        float u = 1.0f - t;
        return 1.0f - u * u * u;
    }
    case Ease::InBack:
        return t * t * ((BackOvershoot + 1.0f) * t - BackOvershoot);
    case Ease::OutBack: {
        float u = t - 1.0f;
        return 1.0f + u * u * ((BackOvershoot + 1.0f) * u + BackOvershoot);
    }
    case Ease::InOutBack: {
        constexpr float k = BackOvershootInOut;
        if (t < 0.5f) {
            float u = 2.0f * t;
            return 0.5f * u * u * ((k + 1.0f) * u - k);
        }
        float u = 2.0f * t - 2.0f;
        return 0.5f * (u * u * ((k + 1.0f) * u + k) + 2.0f);
    }
    case Ease::InBounce:
        return 1.0f - OutBounceClamped(1.0f - t);
    case Ease::OutBounce:
        return OutBounceClamped(t);
    case Ease::Flash:
        return Flash(t);
    }

    Debug::Log("Ease: unknown ease value " + std::to_string(static_cast<int>(ease)) + ", using linear");
    return t;
}
