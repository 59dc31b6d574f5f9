/*
 * Layers a created or released state over Texture, kept in m_created apart from the size, so a
 * target created at 0 x 0 still counts as created.
 */
#include "platform/graphics/RenderTexture.h"

#include "platform/core/Log.h"

#include <string>

RenderTexture* RenderTexture::active = nullptr;

namespace {
int CheckedSize(int size, const char* what)
{
    if (size >= 0)
        return size;
    Debug::Log(std::string("RenderTexture: negative ") + what + " " + std::to_string(size) + "; using 0");
    return 0;
}
}

RenderTexture::RenderTexture(int width, int height)
    : Texture(CheckedSize(width, "width"), CheckedSize(height, "height"))
    , m_created(true)
{
}

RenderTexture::~RenderTexture()
{
    // Destroying any other target must leave the active one in place.
    if (active == this)
        active = nullptr;
}

void RenderTexture::Release()
{
    Reallocate(0, 0);
    m_created = false;
}

void RenderTexture::Recreate(int width, int height)
{
    Reallocate(CheckedSize(width, "width"), CheckedSize(height, "height"));
    m_created = true;
}
