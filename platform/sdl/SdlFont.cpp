/*
 * Draws texts into textures through SDL_ttf. Open starts the library and finds the font files;
 * Render then asks FontFor for an open font of the right size and weight, has SDL_ttf draw the
 * text, and copies the pixels into a new texture. Opened fonts stay in m_fonts until the
 * destructor closes them.
 */
#include "platform/sdl/SdlFont.h"

#include "platform/core/Log.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <sys/stat.h>

namespace {
bool Exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::string FindFont(const char* file)
{
    const char* dirs[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/", "/usr/local/share/fonts/"};
    for (const char* d : dirs) {
        std::string p = std::string(d) + file;
        if (Exists(p))
            return p;
    }
    return {};
}
}

std::unique_ptr<SdlFont> SdlFont::Open()
{
    if (!TTF_WasInit() && TTF_Init() != 0) {
        Debug::Log(std::string("Cannot start the font library: ") + TTF_GetError());
        return nullptr;
    }
    std::unique_ptr<SdlFont> f(new SdlFont());
    f->m_regularPath = FindFont("DejaVuSans.ttf");
    f->m_boldPath = FindFont("DejaVuSans-Bold.ttf");
    // Either weight stands in for the other, so an empty m_regularPath after both steps means
    // neither file was found.
    if (f->m_boldPath.empty())
        f->m_boldPath = f->m_regularPath;
    if (f->m_regularPath.empty())
        f->m_regularPath = f->m_boldPath;
    if (f->m_regularPath.empty()) {
        Debug::Log("The DejaVu fonts are missing (install fonts-dejavu-core); texts are not drawn");
        return nullptr;
    }
    return f;
}

// Fonts must be closed while the library is still running, hence before TTF_Quit.
SdlFont::~SdlFont()
{
    for (auto& [key, font] : m_fonts)
        TTF_CloseFont(font);
    TTF_Quit();
}

// Opens a font on first use of a size and weight. A failed open is not stored, so a later call
// tries again.
TTF_Font* SdlFont::FontFor(int pixelSize, FontWeight weight)
{
    auto key = std::make_pair(pixelSize, static_cast<int>(weight));
    auto it = m_fonts.find(key);
    if (it != m_fonts.end())
        return it->second;
    const std::string& path = weight == FontWeight::Bold ? m_boldPath : m_regularPath;
    TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
    if (!font) {
        Debug::Log("Cannot open the font " + path + ": " + TTF_GetError());
        return nullptr;
    }
    m_fonts[key] = font;
    return font;
}

std::unique_ptr<Texture> SdlFont::Render(const std::string& utf8, int pixelSize, FontWeight weight, int wrapWidth, TextAlign align)
{
    if (utf8.empty() || pixelSize <= 0)
        return nullptr;
    // Larger sizes are drawn at 512: asking for 700 gives 512.
    TTF_Font* font = FontFor(std::min(pixelSize, 512), weight);
    if (!font)
        return nullptr;
    // The alignment stays set on the shared font, so each call sets it anew.
    TTF_SetFontWrappedAlign(font, align == TextAlign::Center ? TTF_WRAPPED_ALIGN_CENTER
            : align == TextAlign::Right                       ? TTF_WRAPPED_ALIGN_RIGHT
                                                              : TTF_WRAPPED_ALIGN_LEFT);
    SDL_Color white {255, 255, 255, 255};
    SDL_Surface* surface = wrapWidth > 0
        ? TTF_RenderUTF8_Blended_Wrapped(font, utf8.c_str(), white, static_cast<Uint32>(wrapWidth))
        : TTF_RenderUTF8_Blended(font, utf8.c_str(), white);
    if (!surface) {
        Debug::Log(std::string("Cannot draw a text: ") + TTF_GetError());
        return nullptr;
    }
    // RGBA32 puts the bytes in memory as r, g, b, a on any machine, which the copy loop below
    // relies on.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (!rgba)
        return nullptr;
    auto tex = std::make_unique<Texture>(rgba->w, rgba->h);
    tex->filterMode = FilterMode::Bilinear;
    auto pixels = tex->Pixels();
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        // Surfaces run top-down; textures bottom-up.
        const auto* row = static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * static_cast<size_t>(rgba->pitch);
        // In a surface 20 rows high, row 0 goes to texture row 19.
        Color32* dst = &pixels[static_cast<size_t>((rgba->h - 1 - y) * rgba->w)];
        for (int x = 0; x < rgba->w; ++x)
            dst[x] = Color32 {row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    tex->Apply();
    return tex;
}
