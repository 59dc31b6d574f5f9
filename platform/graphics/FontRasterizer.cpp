/*
 * Keeps the one font rasteriser in use, held without ownership.
 */
#include "platform/graphics/FontRasterizer.h"

namespace {
FontRasterizer* g_font = nullptr;
}

FontRasterizer* FontRasterizer::Current() { return g_font; }
void FontRasterizer::SetCurrent(FontRasterizer* rasterizer) { g_font = rasterizer; }
