#include "app/GameManager.h"

#include "app/ImageManager.h"
#include "app/SetImage.h"
#include "canvas/StoredPictures.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/PagedScroll.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Tweens.h"

namespace {
constexpr int kTilesPerPage = 8;

// The tile picture of entry `id`: its stored colouring where there is one,
// cropped to where the line art sits in it, else the line art.
std::shared_ptr<Sprite> StoredThumbnailOr(int id, const std::shared_ptr<Sprite>& lineArt)
{
    std::string key = "image_" + std::to_string(id);
    if (!Prefs().HasKey(key))
        return lineArt;
    std::shared_ptr<Texture> stored = ReadTextureFromStore(key);
    return stored ? SetImage::ColouredThumbnail(std::move(stored), lineArt.get()) : lineArt;
}

SetImage* TileOfSelection(Image* selected)
{
    if (!selected)
        return nullptr;
    GameObject* p = selected->gameObject().parent();
    GameObject* tile = p ? p->parent() : nullptr;
    return tile ? tile->GetComponent<SetImage>() : nullptr;
}
}

// First call: every page and tile. Later calls (the return from colouring):
// the selected tile shows the colouring just stored, and shakes.
void GameManager::LoadImage()
{
    ImageManager* catalogue = ImageManager::instance;
    const int count = catalogue ? static_cast<int>(catalogue->coloringImage.size()) : 0;
    ScrollRect* scroll = ScrollViewImage ? ScrollViewImage->GetComponent<ScrollRect>() : nullptr;
    if (!scroll || !scroll->content) {
        Debug::Log("The gallery has no scroll view content; there is nothing to show pictures in");
        ImageLoaded = true;
        return;
    }
    RectTransform& content = *scroll->content;
    if (content.childCount() > 0) {
        if (catalogue && SelectedImageID >= 0 && SelectedImageID < count) {
            const auto& entry = catalogue->coloringImage[static_cast<size_t>(SelectedImageID)];
            // The canvas stored this picture just now; should that have
            // failed, the line art is shown rather than an empty tile.
            std::shared_ptr<Texture> stored = ReadTextureFromStore("image_" + std::to_string(SelectedImageID));
            auto sprite = stored ? SetImage::ColouredThumbnail(std::move(stored), entry.OriginImage.get()) : entry.OriginImage;
            if (SetImage* tile = TileOfSelection(SelectedImage)) {
                tile->LoadImage(sprite, entry.Ads, entry.Locked, entry.URL);
                Tweens::ShakeScale(tile->transform(), 0.3f, 0.4f).SetDelay(0.7f);
            }
        }
        ImageLoaded = true;
        return;
    }
    BuildGallery(content, count);
    if (auto* paged = ScrollViewImage->GetComponent<PagedScroll>())
        paged->Setup();
    ImageLoaded = true;
}

void GameManager::BuildGallery(RectTransform& content, int count)
{
    ImageManager* catalogue = ImageManager::instance;
    if (!ParentImageTemplate || !ImageTemplate) {
        Debug::Log("The gallery's page or tile template is missing; the gallery stays empty");
        return;
    }
    const int pages = (count + kTilesPerPage - 1) / kTilesPerPage;
    int k = 0;
    for (int page = 0; page < pages; ++page) {
        GameObject& pageObject = Instantiate(*ParentImageTemplate, &content.gameObject());
        for (int onPage = 0; onPage < kTilesPerPage && k < count; ++onPage, ++k) {
            GameObject& tileObject = Instantiate(*ImageTemplate, &pageObject);
            tileObject.name = "Image " + std::to_string(k);
            const auto& entry = catalogue->coloringImage[static_cast<size_t>(k)];
            if (auto* tile = tileObject.GetComponent<SetImage>()) {
                tile->LoadImage(StoredThumbnailOr(k, entry.OriginImage), entry.Ads, entry.Locked, entry.URL);
                tile->ID = k;
            }
        }
        if (auto* grid = pageObject.GetComponent<GridLayoutGroup>())
            grid->LayoutNow();
    }
}
