// The palette generator and the colour-to-text helpers of the carousel.
#include "picker/InfiniteScroll.h"

#include "platform/core/ColorSpace.h"

#include <cmath>
#include <cstdio>

namespace {
// A 39-colour palette: 18 hues, each bright then dark, then these greys.
constexpr int kPaletteSize = 39;
constexpr int kFirstGrey = 36;
constexpr float kGreys[] = {0.6f, 0.1f, 1.0f};
constexpr float kBright = 0.95f;
constexpr float kDark = 0.6f;
constexpr float kHueStep = 20;
}

void InfiniteScroll::MakeColors()
{
    if (m_Colors.empty())
        m_Colors.assign(kPaletteSize, Color {});
    for (size_t i = 0; i < m_Colors.size(); ++i)
        m_Colors[i] = GenerateColor(static_cast<int>(i));
}

// The greys leave the generator alone; every other index takes the current
// hue and shade and steps on: bright to dark, then dark to the next hue's
// bright. After the 36 hue colours the state is back where it began.
Color InfiniteScroll::GenerateColor(int i)
{
    if (i >= kFirstGrey && i < kFirstGrey + 3)
        return HsbToRgb(0, 0, kGreys[i - kFirstGrey], 1);
    const float hue = h, saturation = s, brightness = v;
    if (v <= kDark) {
        h = std::fmod(h + kHueStep, 360.0f);
        if (h < 0)
            h += 360;
        v = kBright;
    } else {
        v = kDark;
    }
    return HsbToRgb(hue, saturation, brightness, 1);
}

uint8_t InfiniteScroll::ToByte(float f)
{
    // NaN clamps to 0 like any value below the range.
    float clamped = f > 1 ? 1.0f : (f >= 0 ? f : 0.0f);
    return static_cast<uint8_t>(clamped * 255.0f);
}

std::string InfiniteScroll::ToRGBHex(Color c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", ToByte(c.r), ToByte(c.g), ToByte(c.b));
    return text;
}
