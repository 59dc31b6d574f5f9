#pragma once

#include "platform/graphics/FontRasterizer.h"

// Texts drawn by the browser's own text engine (a 2D canvas) in the DejaVu
// fonts the page loads, so the web build needs no FreeType: white glyphs
// whose alpha is their coverage, wrapped and aligned as the desktop's.
class BrowserFont final : public FontRasterizer {
public:
    [[nodiscard]] std::unique_ptr<Texture> Render(const std::string& utf8, int pixelSize, FontWeight weight, int wrapWidth,
        TextAlign align) override;
};
