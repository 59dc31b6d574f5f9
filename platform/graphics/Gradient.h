#pragma once

#include "platform/core/Math.h"

#include <vector>

// A colour key: the colour (its alpha is ignored) at `time`, 0..1.
struct GradientColorKey {
    Color color = Color::White();
    float time = 0;
    constexpr bool operator==(const GradientColorKey&) const = default;
};

// An opacity key: `alpha` at `time`, 0..1.
struct GradientAlphaKey {
    float alpha = 1;
    float time = 0;
    constexpr bool operator==(const GradientAlphaKey&) const = default;
};

// Colour over 0..1, from colour keys and separate opacity keys, each blended
// linearly between neighbouring keys and held flat before the first and after
// the last. With no colour keys it is white, with no alpha keys opaque, so a
// default Gradient is plain opaque white.
class Gradient {
public:
    Gradient() = default;
    Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);

    // From `start` at 0 to `end` at 1, opacity included.
    static Gradient Blend(Color start, Color end);

    // Keys are sorted by time and their times clamped to 0..1. Two keys at
    // the same time keep their order and make a hard step: the later one
    // holds from that time on. Keys with a time or value that is not a
    // number are logged and dropped.
    void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
    const std::vector<GradientColorKey>& colorKeys() const { return m_colorKeys; }
    const std::vector<GradientAlphaKey>& alphaKeys() const { return m_alphaKeys; }

    // `time` is clamped to 0..1; not a number reads as 0.
    Color Evaluate(float time) const;

    bool operator==(const Gradient&) const = default;

private:
    std::vector<GradientColorKey> m_colorKeys;
    std::vector<GradientAlphaKey> m_alphaKeys;
};
