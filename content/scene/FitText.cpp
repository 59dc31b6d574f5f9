/*
 * Finds the largest whole-pixel font size that keeps a label's own line breaks, and stores it on
 * the label in canvas units. Refit gathers the text, rectangle and canvas scale, and returns early
 * while they match the m_fitted values of the last search. FittingFontSize does the search and
 * measures by rendering, so that early return spares a label nobody touched the repeated renders.
 */
#include "content/scene/FitText.h"

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Empty lines are kept: "a\n\nb" gives "a", "" and "b", and a trailing newline adds a last empty
// entry.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

// The canvas's pixels per unit, as labels are rasterised.
float CanvasScale(const RectTransform& rt)
{
    // The cast below holds because the climb starts on a RectTransform and steps only onto parents
    // that are one too.
    const Transform* t = &rt;
    while (t->parent() && t->parent()->IsRectTransform())
        t = t->parent();
    return static_cast<const RectTransform*>(t)->rootScreenScale;
}

// Whether every line fits at `pixelSize`, as Text::Draw would lay it out.
bool Fits(FontRasterizer& font, const std::vector<std::string>& lines, const std::string& text, FontWeight weight,
    int pixelSize, int wrap, float heightPixels)
{
    for (const std::string& line : lines) {
        if (line.empty())
            continue;
        auto rendered = font.Render(line, pixelSize, weight, 0);
        if (rendered && rendered->Width() > wrap)
            return false;
    }
    auto whole = font.Render(text, pixelSize, weight, wrap);
    // Half a pixel of slack absorbs fractional heights; text that renders to nothing counts as
    // fitting.
    return !whole || static_cast<float>(whole->Height()) <= heightPixels + 0.5f;
}
}

float FittingFontSize(FontRasterizer* font, const std::string& text, FontWeight weight, float maxFontSize,
    float minFontSize, float width, float height, float pixelsPerUnit)
{
    if (!font || text.empty() || pixelsPerUnit <= 0 || width <= 0)
        return maxFontSize;
    const std::vector<std::string> lines = LinesOf(text);
    // The same rounding as a label's drawing, so the fit holds on screen.
    const int wrap = std::max(1, static_cast<int>(width * pixelsPerUnit));
    const float heightPixels = height * pixelsPerUnit;
    const int largest = std::max(1, static_cast<int>(std::lround(maxFontSize * pixelsPerUnit)));
    // A minimum above the maximum collapses to `largest`, which is at least 1, so the clamp's
    // bounds stay in order.
    const int smallest = std::clamp(static_cast<int>(std::lround(minFontSize * pixelsPerUnit)), 1, largest);
    int size = largest;
    // Glyph widths grow about linearly with the size: one guess from the
    // widest line, then single steps for the hinting.
    int widest = 0;
    for (const std::string& line : lines) {
        if (auto rendered = line.empty() ? nullptr : font->Render(line, largest, weight, 0))
            widest = std::max(widest, rendered->Width());
    }
    // With largest 40, wrap 300 and widest 400 the guess is 30. It may miss either way, so the
    // first loop steps down and the second up; at `smallest` the search stops even if the text
    // still doesn't fit.
    if (widest > wrap)
        size = std::max(smallest, static_cast<int>(static_cast<float>(largest) * static_cast<float>(wrap) / static_cast<float>(widest)));
    while (size > smallest && !Fits(*font, lines, text, weight, size, wrap, heightPixels))
        --size;
    while (size < largest && Fits(*font, lines, text, weight, size + 1, wrap, heightPixels))
        ++size;
    return static_cast<float>(size) / pixelsPerUnit;
}

void FitText::Refit()
{
    Text* label = gameObject().GetComponent<Text>();
    auto* rt = gameObject().transformAs<RectTransform>();
    if (!label || !rt)
        return;
    Rect r = rt->rect();
    float scale = CanvasScale(*rt);
    if (label->text == m_fittedText && r.width == m_fittedWidth && r.height == m_fittedHeight && scale == m_fittedScale
        && maxFontSize == m_fittedMax)
        return;
    label->fontSize = FittingFontSize(FontRasterizer::Current(), label->text, label->weight, maxFontSize, minFontSize,
        r.width, r.height, scale);
    m_fittedText = label->text;
    m_fittedWidth = r.width;
    m_fittedHeight = r.height;
    m_fittedScale = scale;
    m_fittedMax = maxFontSize;
}
