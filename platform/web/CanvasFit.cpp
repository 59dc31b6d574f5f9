/*
 * Works out the frame's pixel size from the window, and the frame's place inside it. ChooseFrame
 * fixes shape, pixel count and density; FitFrame takes the resulting size and can be repeated for
 * each new window size, as neither keeps any state.
 */
#include "platform/web/CanvasFit.h"

#include <algorithm>
#include <cmath>

namespace {
bool Usable(double v) { return std::isfinite(v) && v > 0; }
// Each side of the game's frame stays within what its options accept.
constexpr int kSmallestSide = 64;
constexpr int kLargestSide = 8192;
}

FrameChoice ChooseFrame(double cssWidth, double cssHeight, double devicePixelRatio, const FitRules& rules)
{
    if (!Usable(cssWidth) || !Usable(cssHeight))
        return {};
    double ratio = Usable(devicePixelRatio) ? devicePixelRatio : 1.0;
    // A 1920 x 1080 window has shape 1.78, clamped to 0.5625, which fits as 607.5 x 1080.
    double shape = std::clamp(cssWidth / cssHeight, rules.narrowest, rules.widest);
    // The largest rectangle of that shape inside the window.
    double fittedWidth = std::min(cssWidth, cssHeight * shape);
    double fittedHeight = fittedWidth / shape;
    double width = fittedWidth * ratio;
    double height = fittedHeight * ratio;
    // Both sides shrink by the square root of the excess. A 400 x 800 window at ratio 3 wants 1200
    // x 2400; the scale is about 0.589, giving 707 x 1414 and a dpi of 160 * 707 / 400 = 282.8.
    if (width * height > rules.maxPixels) {
        double scale = std::sqrt(rules.maxPixels / (width * height));
        width *= scale;
        height *= scale;
    }
    FrameChoice choice;
    choice.height = std::clamp(static_cast<int>(std::lround(height)), kSmallestSide, kLargestSide);
    // Taken from the rounded height, not from `width`, so that the sides keep the shape to within
    // a pixel.
    choice.width = std::clamp(static_cast<int>(std::lround(static_cast<double>(choice.height) * shape)), kSmallestSide, kLargestSide);
    choice.dpi = rules.dpiPerCssPixel * static_cast<double>(choice.width) / fittedWidth;
    return choice;
}

CssRect FitFrame(double cssWidth, double cssHeight, double devicePixelRatio, int frameWidth, int frameHeight)
{
    if (!Usable(cssWidth) || !Usable(cssHeight) || frameWidth <= 0 || frameHeight <= 0)
        return {};
    double ratio = Usable(devicePixelRatio) ? devicePixelRatio : 1.0;
    double scale = std::min(cssWidth / frameWidth, cssHeight / frameHeight);
    // Whole device pixels, so the browser's scaling lines up with the screen's.
    auto snap = [ratio](double css) { return std::floor(css * ratio + 1e-6) / ratio; };
    CssRect rect;
    rect.width = snap(frameWidth * scale);
    rect.height = snap(frameHeight * scale);
    rect.x = snap((cssWidth - rect.width) / 2);
    rect.y = snap((cssHeight - rect.height) / 2);
    return rect;
}
