#pragma once

#include "platform/graphics/Texture.h"

// An off-screen texture that shaders, lines and cameras draw into. It is
// created at its size by the constructor; Release frees the pixels (the size
// becomes 0 x 0) until Recreate allocates them again.
class RenderTexture : public Texture {
public:
    // Negative sizes are logged and treated as 0.
    RenderTexture(int width, int height);
    ~RenderTexture() override;
    RenderTexture(const RenderTexture&) = default;
    RenderTexture& operator=(const RenderTexture&) = default;

    void Release();
    // Releases and creates at a new size, cleared to transparent black.
    void Recreate(int width, int height);
    bool IsCreated() const { return m_created; }

    // The target of read-backs (Graphics::ReadPixels) and immediate drawing
    // (GL); null means none. A target that is destroyed while active clears it.
    static RenderTexture* active;

private:
    bool m_created = false;
};
