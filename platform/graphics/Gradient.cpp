/*
 * Turns colour keys and alpha keys into one colour for a given time. The constructor and Blend
 * both go through SetKeys, which filters, clamps and sorts each list before storing it. Evaluate
 * relies on that order to search each list on its own, so the two may differ in length and timing.
 */
#include "platform/graphics/Gradient.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace {

// The colour's alpha is not tested, since Evaluate overwrites it with the opacity.
bool IsFinite(const GradientColorKey& k)
{
    return std::isfinite(k.time) && std::isfinite(k.color.r) && std::isfinite(k.color.g) && std::isfinite(k.color.b);
}

bool IsFinite(const GradientAlphaKey& k) { return std::isfinite(k.time) && std::isfinite(k.alpha); }

template <class Key>
void Tidy(std::vector<Key>& keys, const char* kind)
{
    size_t before = keys.size();
    // Has to come before the sort, because a NaN time would break the ordering that stable_sort
    // requires.
    keys.erase(std::remove_if(keys.begin(), keys.end(), [](const Key& k) { return !IsFinite(k); }), keys.end());
    if (keys.size() != before)
        Debug::Log("Gradient: dropped " + std::to_string(before - keys.size()) + " " + kind
            + " key(s) whose time or value is not a number");
    // Clamping before the sort makes times 1.5 and 1.2 both 1, so they keep the order given.
    for (Key& k : keys)
        k.time = Mathf::Clamp01(k.time);
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

// The index of the last key at or before `time`, or -1 when `time` is before
// every key; keys are sorted.
template <class Key>
std::ptrdiff_t KeyBefore(const std::vector<Key>& keys, float time)
{
    // With times 0, 0.5, 0.5, 1 and time 0.5 this stops at index 3, so the result is 2, the later
    // equal key.
    auto after = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
    return (after - keys.begin()) - 1;
}

// Linear between the keys around `time`, flat outside them.
template <class Key, class Value, class Mix>
Value Sample(const std::vector<Key>& keys, float time, Value (*valueOf)(const Key&), Mix mix)
{
    std::ptrdiff_t i = KeyBefore(keys, time);
    if (i < 0)
        return valueOf(keys.front());
    size_t lo = static_cast<size_t>(i);
    if (lo + 1 >= keys.size())
        return valueOf(keys.back());
    const Key& a = keys[lo];
    const Key& b = keys[lo + 1];
    float span = b.time - a.time;
    // Here a.time <= time < b.time, so time 0.3 between keys at 0.2 and 0.6 gives 0.25.
    float f = span > 0 ? (time - a.time) / span : 1;
    return mix(valueOf(a), valueOf(b), f);
}

Color ColorOf(const GradientColorKey& k) { return k.color; }
float AlphaOf(const GradientAlphaKey& k) { return k.alpha; }

}

Gradient::Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys)
{
    SetKeys(std::move(colorKeys), std::move(alphaKeys));
}

Gradient Gradient::Blend(Color start, Color end)
{
    return Gradient({{start, 0}, {end, 1}}, {{start.a, 0}, {end.a, 1}});
}

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys)
{
    Tidy(colorKeys, "colour");
    Tidy(alphaKeys, "alpha");
    m_colorKeys = std::move(colorKeys);
    m_alphaKeys = std::move(alphaKeys);
}

Color Gradient::Evaluate(float time) const
{
    // Positive infinity also reads as 0, so it gives the colour at the start.
    float t = std::isfinite(time) ? Mathf::Clamp01(time) : 0;
    Color c = m_colorKeys.empty()
        ? Color::White()
        : Sample(m_colorKeys, t, &ColorOf, [](Color a, Color b, float f) { return Color::Lerp(a, b, f); });
    c.a = m_alphaKeys.empty()
        ? 1
        : Sample(m_alphaKeys, t, &AlphaOf, [](float a, float b, float f) { return Mathf::Lerp(a, b, f); });
    return c;
}
