#pragma once

#include "platform/graphics/Texture.h"

#include <memory>
#include <string>

enum class FontWeight { Regular, Bold };
// How wrapped lines line up with each other.
enum class TextAlign { Left, Center, Right };

// Turns a line of text into pixels: white glyphs whose alpha is their
// coverage, so the UI can tint them. `wrapWidth` > 0 breaks lines at that
// many pixels. Implemented by the platform back end (SDL_ttf).
class FontRasterizer {
public:
    virtual ~FontRasterizer() = default;
    [[nodiscard]] virtual std::unique_ptr<Texture> Render(const std::string& utf8, int pixelSize, FontWeight weight,
        int wrapWidth, TextAlign align = TextAlign::Left) = 0;

    // The rasteriser texts use; null means texts draw nothing (logged once).
    static FontRasterizer* Current();
    static void SetCurrent(FontRasterizer* rasterizer);
};
