#pragma once

// Curves that shape a tween's progress. Each maps normalised time t in 0..1 to a
// progress value with f(0) = 0 and f(1) = 1; the Back curves leave 0..1 on the
// way, which is the point of them.
enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    Flash,
    Default = OutQuad,
};

// t is clamped to 0..1 (NaN counts as 0), so the endpoints are always exact.
[[nodiscard]] float EvaluateEase(Ease ease, float t);
