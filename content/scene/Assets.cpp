#include "content/scene/Assets.h"

#include "platform/codec/Png.h"
#include "platform/core/Log.h"
#include "platform/services/ContentPaths.h"

#include <map>

namespace {
std::map<std::string, std::shared_ptr<Texture>>& Cache()
{
    static std::map<std::string, std::shared_ptr<Texture>> cache;
    return cache;
}

std::shared_ptr<Texture> White()
{
    auto t = std::make_shared<Texture>(1, 1);
    t->SetPixel(0, 0, Color32 {255, 255, 255, 255});
    t->name = "White";
    t->Apply();
    return t;
}
}

namespace Assets {

std::shared_ptr<Texture> TextureAt(const std::string& relativePath)
{
    auto& cache = Cache();
    auto it = cache.find(relativePath);
    if (it != cache.end())
        return it->second;
    std::shared_ptr<Texture> texture = LoadPngFile(ContentPaths::Resolve(relativePath));
    if (!texture) {
        Debug::Log("The art file " + relativePath + " is missing or damaged; showing a plain shape instead");
        texture = White();
    }
    texture->name = relativePath;
    cache[relativePath] = texture;
    return texture;
}

std::shared_ptr<Sprite> SpriteAt(const std::string& relativePath) { return Sprite::Whole(TextureAt(relativePath)); }

std::shared_ptr<Sprite> WhiteSprite()
{
    static std::shared_ptr<Texture> white = White();
    return Sprite::Whole(white);
}

void Clear() { Cache().clear(); }

}
