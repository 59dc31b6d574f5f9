#pragma once

#include "platform/graphics/Sprite.h"

#include <memory>
#include <string>

// The baked art of the game, loaded on first use and shared. A missing or
// broken file is reported once and replaced by a plain white texture, so a
// damaged install still runs.
namespace Assets {
std::shared_ptr<Texture> TextureAt(const std::string& relativePath);
// Decodes every PNG of the content folder `relativeFolder` ("art") that is not
// loaded yet, side by side on the worker pool, so that building the scene
// finds them ready instead of decoding them one after another.
void Preload(const std::string& relativeFolder);
std::shared_ptr<Sprite> SpriteAt(const std::string& relativePath);
// A 1x1 white texture, for plain coloured rectangles.
std::shared_ptr<Sprite> WhiteSprite();
void Clear();
}
