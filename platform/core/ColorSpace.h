#pragma once

#include "platform/core/Math.h"

// Hue, saturation and brightness to red, green and blue. `hue` is in degrees
// and walks six sectors of 60 degrees; `saturation` and `brightness` are
// 0..1. A hue above 360 (or one that is not a number) gives black; zero
// saturation gives the grey of `brightness` whatever the hue. Each channel
// is clamped to 0..1 and `alpha` is passed through.
[[nodiscard]] Color HsbToRgb(float hue, float saturation, float brightness, float alpha);
