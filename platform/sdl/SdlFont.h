#pragma once

#include "platform/graphics/FontRasterizer.h"

#include <map>
#include <memory>
#include <utility>

typedef struct _TTF_Font TTF_Font;

// Texts through SDL_ttf with the DejaVu fonts.
class SdlFont final : public FontRasterizer {
public:
    // Null, after logging, when the font library or the font files are missing.
    [[nodiscard]] static std::unique_ptr<SdlFont> Open();
    ~SdlFont() override;
    SdlFont(const SdlFont&) = delete;
    SdlFont& operator=(const SdlFont&) = delete;

    [[nodiscard]] std::unique_ptr<Texture> Render(const std::string& utf8, int pixelSize, FontWeight weight, int wrapWidth,
        TextAlign align) override;

private:
    SdlFont() = default;
    TTF_Font* FontFor(int pixelSize, FontWeight weight);

    std::string m_regularPath;
    std::string m_boldPath;
    std::map<std::pair<int, int>, TTF_Font*> m_fonts;
};
