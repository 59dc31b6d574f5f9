#include "platform/core/ColorSpace.h"

Color HsbToRgb(float hue, float saturation, float brightness, float alpha)
{
    if (saturation == 0)
        return {Mathf::Clamp01(brightness), Mathf::Clamp01(brightness), Mathf::Clamp01(brightness), alpha};
    const float max = brightness;
    const float dif = brightness * saturation;
    const float min = brightness - dif;
    const float h = hue;
    float r = 0, g = 0, b = 0;
    // Each sector holds one channel at max, one at min and ramps the third.
    if (h < 60) {
        r = max;
        g = min + h * dif / 60;
        b = min;
    } else if (h < 120) {
        r = min + (h - 120) * dif / -60;
        g = max;
        b = min;
    } else if (h < 180) {
        r = min;
        g = max;
        b = min + (h - 120) * dif / 60;
    } else if (h < 240) {
        r = min;
        g = min + (h - 240) * dif / -60;
        b = max;
    } else if (h < 300) {
        r = min + (h - 240) * dif / 60;
        g = min;
        b = max;
    } else if (h <= 360) {
        r = max;
        g = min;
        b = min + (h - 360) * dif / -60;
    }
    // Past 360, or not a number: every test above failed and it stays black.
    return {Mathf::Clamp01(r), Mathf::Clamp01(g), Mathf::Clamp01(b), alpha};
}
