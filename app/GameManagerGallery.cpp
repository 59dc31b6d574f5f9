#include "app/GameManager.h"

#include "app/GalleryPage.h"
#include "app/ImageManager.h"
#include "app/PictureLoader.h"
#include "app/SetImage.h"
#include "canvas/StoredPictures.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/PagedScroll.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Tweens.h"

#include <algorithm>
#include <cmath>

namespace {
struct PixelSize {
    int width = 0;
    int height = 0;
};

// The window pixels a tile's picture covers, whatever animation scales the
// gallery just now: its thumbnail is decoded at that size, so it is drawn
// one texel to a pixel.
PixelSize PictureSizeOf(const SetImage& tile)
{
    if (!tile.image)
        return {};
    Rect r = tile.image->rectTransform().rect();
    const Canvas* canvas = tile.image->gameObject().GetComponentInParent<Canvas>();
    const float scale = canvas ? canvas->ScaleFactor() : 1.0f;
    return {std::max(1, static_cast<int>(std::ceil(r.width * scale))), std::max(1, static_cast<int>(std::ceil(r.height * scale)))};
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
    if (content.ChildCount() > 0) {
        if (catalogue && SelectedImageID >= 0 && SelectedImageID < count) {
            const auto& entry = catalogue->coloringImage[static_cast<size_t>(SelectedImageID)];
            if (SetImage* tile = TileOfSelection(SelectedImage)) {
                // The canvas stored this picture just now, and the tile shows
                // it at once; should the store have failed, the line art
                // shows rather than an empty tile.
                PictureLoader* loader = PictureLoader::OfCatalogue();
                const PixelSize size = PictureSizeOf(*tile);
                auto sprite = loader ? loader->ThumbnailNow(SelectedImageID, size.width, size.height) : entry.OriginImage;
                tile->LoadImage(sprite, entry.Ads, entry.Locked, entry.URL);
                tile->ShowFinished(Prefs().HasKey(FinishedKey(SelectedImageID)));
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
    PictureLoader* loader = PictureLoader::OfCatalogue();
    const int perPage = std::max(1, kGalleryPage.tilesPerPage);
    const int pages = (count + perPage - 1) / perPage;
    int k = 0;
    for (int page = 0; page < pages; ++page) {
        GameObject& pageObject = Instantiate(*ParentImageTemplate, &content.gameObject());
        std::vector<SetImage*> tiles;
        for (int onPage = 0; onPage < perPage && k < count; ++onPage, ++k) {
            GameObject& tileObject = Instantiate(*ImageTemplate, &pageObject);
            tileObject.name = "Image " + std::to_string(k);
            const auto& entry = catalogue->coloringImage[static_cast<size_t>(k)];
            if (auto* tile = tileObject.GetComponent<SetImage>()) {
                tile->LoadImage(nullptr, entry.Ads, entry.Locked, entry.URL);
                tile->ID = k;
                tile->ShowFinished(Prefs().HasKey(FinishedKey(k)));
                tiles.push_back(tile);
            }
        }
        if (auto* grid = pageObject.GetComponent<GridLayoutGroup>())
            grid->LayoutNow();
        // Start-up decodes no picture: each tile shows its card until its
        // thumbnail, decoded in the background at the tile's size, is ready.
        // Page by page, so the first page is the first ready.
        for (SetImage* tile : tiles) {
            const PixelSize size = PictureSizeOf(*tile);
            PictureLoader::Thumbnail thumbnail = loader ? loader->RequestThumbnail(tile->ID, size.width, size.height)
                                                        : PictureLoader::Thumbnail {nullptr, catalogue->coloringImage[static_cast<size_t>(tile->ID)].OriginImage};
            tile->ShowWhenDecoded(std::move(thumbnail.pending), std::move(thumbnail.fallback));
        }
    }
}
