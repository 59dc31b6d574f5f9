#pragma once

#include "platform/core/Component.h"
#include "platform/graphics/FontRasterizer.h"

#include <string>

// Keeps a label on the lines its author broke it into ("Your picture\nunlocks
// in"): the font shrinks, down to `minFontSize`, until no line needs wrapping
// at the label's width and every line fits its height. It refits whenever
// the text, the label's size or the canvas scale change, so the label fits
// at every window size. Below the smallest size the label wraps as usual.
class FitText : public ComponentOf<FitText> {
public:
    const char* TypeName() const override { return "FitText"; }
    // Canvas units.
    float maxFontSize = 40;
    float minFontSize = 20;

protected:
    void Start() override { Refit(); }
    // Before the frame is drawn, after whatever changed the text this frame.
    void LateUpdate() override { Refit(); }

private:
    void Refit();

    std::string m_fittedText;
    float m_fittedWidth = -1;
    float m_fittedHeight = -1;
    float m_fittedScale = -1;
    float m_fittedMax = -1;
};

// The largest font size in canvas units, from `maxFontSize` down to
// `minFontSize`, at which every line of `text` fits `width` x `height` canvas
// units without wrapping, drawn at `pixelsPerUnit` (the canvas scale) as a
// label draws it. `maxFontSize` when no font is available.
float FittingFontSize(FontRasterizer* font, const std::string& text, FontWeight weight, float maxFontSize,
    float minFontSize, float width, float height, float pixelsPerUnit);
