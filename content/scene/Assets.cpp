/*
 * Keeps one texture for each path in a map, and hands out sprites made over those textures. A
 * lookup goes to the map first and decodes on a miss; Preload fills the same map ahead of time.
 * Both ways end in Keep, which stores failures too, so a bad file is not tried again until Clear.
 */
#include "content/scene/Assets.h"

#include "platform/codec/Png.h"
#include "platform/core/Log.h"
#include "platform/core/WorkerPool.h"
#include "platform/services/ContentPaths.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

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

// Caches a decoded file under its path; a file that did not decode is
// reported here, once, and cached as plain white.
std::shared_ptr<Texture> Keep(const std::string& relativePath, std::shared_ptr<Texture> texture)
{
    if (!texture) {
        Debug::Log("The art file " + relativePath + " is missing or damaged; showing a plain shape instead");
        texture = White();
    }
    // Every failed file gets a white texture of its own, so this renaming does not touch the one
    // WhiteSprite shares.
    texture->name = relativePath;
    Cache()[relativePath] = texture;
    return texture;
}
}

namespace Assets {

std::shared_ptr<Texture> TextureAt(const std::string& relativePath)
{
    auto& cache = Cache();
    auto it = cache.find(relativePath);
    if (it != cache.end())
        return it->second;
    return Keep(relativePath, LoadPngFile(ContentPaths::Resolve(relativePath)));
}

void Preload(const std::string& relativeFolder)
{
    std::vector<std::string> wanted;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(ContentPaths::Resolve(relativeFolder), error)) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() != ".png")
            continue;
        std::string relative = relativeFolder + "/" + path.filename().string();
        // Files already cached are skipped, so textures in use are not replaced by second copies.
        if (!Cache().contains(relative))
            wanted.push_back(std::move(relative));
    }
    if (error) {
        // Nothing lost: each file is still loaded (and reported) when first used.
        Debug::Log("The art folder " + relativeFolder + " could not be listed (" + error.message() + "); art loads as it is used");
        return;
    }
    // The order of a directory listing is unspecified; sorting makes the order of reports the same
    // on every run.
    std::sort(wanted.begin(), wanted.end());
    // Sized beforehand so that each job writes only its own slot and needs no lock. The map is
    // filled afterwards, on the calling thread.
    std::vector<std::shared_ptr<Texture>> decoded(wanted.size());
    WorkerPool::Shared().Run(static_cast<int>(wanted.size()), [&](int i) {
        decoded[static_cast<size_t>(i)] = LoadPngFile(ContentPaths::Resolve(wanted[static_cast<size_t>(i)]));
    });
    for (size_t i = 0; i < wanted.size(); ++i)
        Keep(wanted[i], std::move(decoded[i]));
}

std::shared_ptr<Sprite> SpriteAt(const std::string& relativePath) { return Sprite::Whole(TextureAt(relativePath)); }

std::shared_ptr<Sprite> WhiteSprite()
{
    // Held outside the map, so Clear does not drop it.
    static std::shared_ptr<Texture> white = White();
    return Sprite::Whole(white);
}

// Releases only the map's own references; a texture still held elsewhere lives on, and the next
// request for its path decodes a new one.
void Clear() { Cache().clear(); }

}
