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
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/PagedScroll.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Tweens.h"

#include <algorithm>

namespace {
const int kTilesPerPage = std::max(1, kGalleryPage.tilesPerPage);

SetImage* TileOfSelection(Image* selected)
{
    if (!selected)
        return nullptr;
    GameObject* p = selected->gameObject().parent();
    GameObject* tile = p ? p->parent() : nullptr;
    return tile ? tile->GetComponent<SetImage>() : nullptr;
}

RectTransform* GalleryContent(GameObject* scrollView)
{
    ScrollRect* scroll = scrollView ? scrollView->GetComponent<ScrollRect>() : nullptr;
    return scroll ? scroll->content : nullptr;
}

// The gallery's pages, and their tiles in gallery order, leaving out what
// is on its way out at the end of the frame.
std::vector<GameObject*> Pages(RectTransform& content)
{
    std::vector<GameObject*> pages;
    for (auto& page : content.gameObject().Children()) {
        if (!page->IsDestroyed())
            pages.push_back(page.get());
    }
    return pages;
}

std::vector<SetImage*> Tiles(RectTransform& content)
{
    std::vector<SetImage*> tiles;
    for (GameObject* page : Pages(content)) {
        for (auto& tile : page->Children()) {
            if (auto* set = tile->GetComponent<SetImage>(); set && !tile->IsDestroyed())
                tiles.push_back(set);
        }
    }
    return tiles;
}

// A tile for the catalogue entry at `index`, last on `page`, showing its
// marks; its thumbnail is asked for once the page is laid out.
SetImage* AddTile(GameObject& tileTemplate, GameObject& page, const ImageManager& catalogue, size_t index)
{
    GameObject& tileObject = Instantiate(tileTemplate, &page);
    const int32_t number = catalogue.NumberAt(index);
    tileObject.name = "Image " + std::to_string(number);
    const ImageManager::ColoringImage& entry = catalogue.coloringImage[index];
    auto* tile = tileObject.GetComponent<SetImage>();
    if (!tile)
        return nullptr;
    tile->LoadImage(nullptr, entry.Ads, entry.Locked, entry.URL);
    tile->ID = number;
    tile->ShowFinished(Prefs().HasKey(FinishedKey(number)));
    tile->ShowOwn(entry.IsOwnPage());
    return tile;
}

// Takes an object out of the gallery at once (it goes at the end of the
// frame), so that what is left can be laid out again now.
void TakeOut(GameObject& object)
{
    object.SetActive(false);
    object.SetParent(nullptr);
    Destroy(&object);
}

// The pages again after tiles came or went, on the page that showed.
void SetUpPagesAgain(GameObject& scrollView)
{
    auto* paged = scrollView.GetComponent<PagedScroll>();
    if (!paged)
        return;
    RectTransform* content = GalleryContent(&scrollView);
    const int pages = content ? static_cast<int>(Pages(*content).size()) : 0;
    const int starting = paged->startingPage;
    paged->startingPage = std::clamp(paged->CurrentPage(), 0, std::max(0, pages - 1));
    paged->Setup();
    paged->startingPage = starting;
}
}

// First call: every page and tile. Later calls (the return from colouring):
// the selected tile shows the colouring just stored, and shakes.
void GameManager::LoadImage()
{
    ImageManager* catalogue = ImageManager::instance;
    const int count = catalogue ? static_cast<int>(catalogue->coloringImage.size()) : 0;
    RectTransform* content = GalleryContent(ScrollViewImage);
    if (!content) {
        Debug::Log("The gallery has no scroll view content; there is nothing to show pictures in");
        ImageLoaded = true;
        return;
    }
    if (content->ChildCount() > 0) {
        const ImageManager::ColoringImage* entry = catalogue ? catalogue->EntryOf(SelectedImageID) : nullptr;
        if (entry) {
            if (SetImage* tile = TileOfSelection(SelectedImage)) {
                // The canvas stored this picture just now, and the tile shows
                // it at once; should the store have failed, the line art
                // shows rather than an empty tile.
                PictureLoader* loader = PictureLoader::OfCatalogue();
                const SetImage::PixelSize size = tile->PicturePixelSize();
                auto sprite = loader ? loader->ThumbnailNow(SelectedImageID, size.width, size.height) : entry->OriginImage;
                tile->LoadImage(sprite, entry->Ads, entry->Locked, entry->URL);
                tile->ShowFinished(Prefs().HasKey(FinishedKey(SelectedImageID)));
                Tweens::ShakeScale(tile->transform(), 0.3f, 0.4f).SetDelay(0.7f);
            }
        }
        ImageLoaded = true;
        return;
    }
    BuildGallery(*content, count);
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
        std::vector<SetImage*> tiles;
        for (int onPage = 0; onPage < kTilesPerPage && k < count; ++onPage, ++k) {
            if (SetImage* tile = AddTile(*ImageTemplate, pageObject, *catalogue, static_cast<size_t>(k)))
                tiles.push_back(tile);
        }
        if (auto* grid = pageObject.GetComponent<GridLayoutGroup>())
            grid->LayoutNow();
        // Start-up decodes no picture: each tile shows its card until its
        // thumbnail, decoded in the background at the tile's size, is ready.
        // Page by page, so the first page is the first ready.
        for (SetImage* tile : tiles)
            tile->RequestThumbnail();
    }
}

void GameManager::AddGalleryTiles()
{
    ImageManager* catalogue = ImageManager::instance;
    RectTransform* content = GalleryContent(ScrollViewImage);
    // Before the build, the build takes every entry.
    if (!ImageLoaded || !catalogue || !content || !ParentImageTemplate || !ImageTemplate)
        return;
    // Tiles stand in catalogue order, so the entries past the last tile are
    // the new ones.
    const size_t count = catalogue->coloringImage.size();
    size_t k = Tiles(*content).size();
    if (k >= count)
        return;
    std::vector<GameObject*> pages = Pages(*content);
    std::vector<std::pair<GameObject*, std::vector<SetImage*>>> added;
    GameObject* page = pages.empty() ? nullptr : pages.back();
    for (; k < count; ++k) {
        if (!page || page->ChildCount() >= kTilesPerPage)
            page = &Instantiate(*ParentImageTemplate, &content->gameObject());
        if (added.empty() || added.back().first != page)
            added.push_back({page, {}});
        if (SetImage* tile = AddTile(*ImageTemplate, *page, *catalogue, k))
            added.back().second.push_back(tile);
    }
    for (auto& [pageObject, tiles] : added) {
        if (auto* grid = pageObject->GetComponent<GridLayoutGroup>())
            grid->LayoutNow();
        for (SetImage* tile : tiles)
            tile->RequestThumbnail();
    }
    SetUpPagesAgain(*ScrollViewImage);
}

void GameManager::RemoveGalleryTile(int32_t pictureNumber)
{
    RectTransform* content = GalleryContent(ScrollViewImage);
    if (!content)
        return;
    std::vector<SetImage*> tiles = Tiles(*content);
    auto gone = std::find_if(tiles.begin(), tiles.end(), [pictureNumber](const SetImage* t) { return t->ID == pictureNumber; });
    if (gone == tiles.end())
        return;
    if (TileOfSelection(SelectedImage) == *gone)
        SelectedImage = nullptr;
    TakeOut((*gone)->gameObject());
    tiles.erase(gone);

    // Every tile after it moves up one place: the k-th tile belongs on page
    // k / 8, and moving them in order keeps each page's order.
    std::vector<GameObject*> pages = Pages(*content);
    for (size_t k = 0; k < tiles.size(); ++k) {
        GameObject& tile = tiles[k]->gameObject();
        GameObject* home = pages[k / kTilesPerPage];
        if (tile.parent() != home)
            tile.SetParent(home);
    }
    const size_t needed = (tiles.size() + kTilesPerPage - 1) / kTilesPerPage;
    for (size_t p = needed; p < pages.size(); ++p)
        TakeOut(*pages[p]);
    for (size_t p = 0; p < std::min(needed, pages.size()); ++p) {
        if (auto* grid = pages[p]->GetComponent<GridLayoutGroup>())
            grid->LayoutNow();
    }
    SetUpPagesAgain(*ScrollViewImage);
}
