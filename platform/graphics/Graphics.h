#pragma once

class Texture;
class RenderTexture;

namespace Graphics {
// Replaces every pixel of `destination` with `source` stretched over it
// (filtered per source.filterMode, edges clamped). RenderTexture::active is
// left as it was. A released destination is logged once and left alone.
void Blit(const Texture& source, RenderTexture& destination);

// Copies the rectangle (x, y, width, height), in pixels with the origin at the
// bottom-left, of RenderTexture::active into `destination` with its corner at
// (destX, destY). The copy is clipped to both textures; with no active target
// it logs once and does nothing.
void ReadPixels(Texture& destination, int x, int y, int width, int height, int destX, int destY);
}
