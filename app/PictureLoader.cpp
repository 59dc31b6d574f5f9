/*
 * Decodes line art and thumbnails on demand, so that a picture costs a one-pixel texture until
 * something needs more. AddPicture and AddOwnPage record a Picture and hand out its shared sprite,
 * and PictureOf finds the record again through the sprite in the catalogue entry. Thumbnail jobs
 * go to one queue, or to a second one when an own page still needs its line art made. Full-size
 * art comes from a prefetch taken in by Update or from a blocking read in LateUpdate, and both end
 * in HoldFull. Jobs report undecodable own pages through a shared flag that TakeFailedOwnPages
 * collects.
 */
#include "app/PictureLoader.h"

#include "app/GameManager.h"
#include "app/ImageManager.h"
#include "canvas/StoredPictures.h"
#include "imaging/ConversionProgress.h"
#include "imaging/TextureScale.h"
#include "platform/codec/Png.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"
#include "platform/services/ContentPaths.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"

#include <algorithm>
#include <filesystem>

namespace {
std::shared_ptr<Texture> WhiteTexture(const std::string& name)
{
    auto texture = std::make_shared<Texture>(1, 1);
    texture->SetPixel(0, 0, Color32 {255, 255, 255, 255});
    texture->name = name;
    texture->Apply();
    return texture;
}

// Line art in memory shrunk to fit inside maxWidth x maxHeight, for a tile.
std::unique_ptr<Texture> Shrunk(const Texture& art, int maxWidth, int maxHeight)
{
    // An empty texture has no ratio to work out: the divisions below would be by zero.
    if (art.Width() <= 0 || art.Height() <= 0)
        return nullptr;
    // The smaller ratio keeps the whole picture inside the box, and the 1.0 stops small art from
    // being enlarged. Art of 1000 x 500 for a 200 x 200 box gives min(0.2, 0.4, 1.0) = 0.2, so
    // about 200 x 100.
    const float scale = std::min({static_cast<float>(maxWidth) / static_cast<float>(art.Width()),
        static_cast<float>(maxHeight) / static_cast<float>(art.Height()), 1.0f});
    return TextureScale::ResizeTexture(art, TextureScale::ImageFilterMode::Average, scale);
}
}

PictureLoader::~PictureLoader()
{
    // A conversion may take a few hundred milliseconds more; told to stop,
    // it gives up at its next step, and the queue's threads are joined.
    for (Picture& picture : m_pictures) {
        if (picture.own)
            picture.own->progress->Cancel();
    }
}

PictureLoader* PictureLoader::OfCatalogue()
{
    ImageManager* catalogue = ImageManager::instance;
    return catalogue && catalogue->HasOwner() ? catalogue->gameObject().GetComponent<PictureLoader>() : nullptr;
}

std::shared_ptr<Sprite> PictureLoader::AddPicture(const std::string& relativePath)
{
    std::string path = ContentPaths::Resolve(relativePath);
    std::optional<PngSize> size = PeekPngFileSize(path);
    // The blank sprite is not recorded in m_pictures, so PictureOf finds nothing for it and its
    // file is not tried again. ThumbnailFor then offers the blank sprite itself as the fallback.
    if (!size) {
        Debug::Log("The picture " + relativePath + " is missing or damaged; a blank page shows instead");
        return Sprite::Whole(WhiteTexture(relativePath));
    }
    Picture picture;
    picture.path = std::move(path);
    picture.standIn = WhiteTexture(relativePath);
    picture.sprite = Sprite::Create(picture.standIn, {0, 0, static_cast<float>(size->width), static_cast<float>(size->height)}, {0.5f, 0.5f});
    // Adding may move the vector's elements, so a Picture pointer from PictureOf must not be kept
    // across this call. The copy shares the same sprite object as the one returned.
    m_pictures.push_back(picture);
    return picture.sprite;
}

std::shared_ptr<Sprite> PictureLoader::AddOwnPage(int32_t number, const OwnPage& page, std::shared_ptr<OwnPages> pages, Vector2 lineArtSize)
{
    auto own = std::make_shared<OwnSource>();
    own->number = number;
    own->page = page;
    own->pages = std::move(pages);
    Picture picture;
    picture.own = std::move(own);
    picture.standIn = WhiteTexture(std::filesystem::path(page.path).filename().string());
    picture.sprite = Sprite::Create(picture.standIn, {0, 0, lineArtSize.x, lineArtSize.y}, {0.5f, 0.5f});
    m_pictures.push_back(picture);
    return picture.sprite;
}

void PictureLoader::ForgetOwnPage(int32_t number)
{
    // Searched by the page's own number and not through PictureOf, so this works whether or not
    // the catalogue still has the entry.
    auto it = std::find_if(m_pictures.begin(), m_pictures.end(), [number](const Picture& p) { return p.own && p.own->number == number; });
    if (it == m_pictures.end())
        return;
    if (it->fullSize)
        it->fullSize->Cancel();
    // Jobs hold their own shared reference to the OwnSource, so one that is already running can
    // finish after the record is gone.
    m_pictures.erase(it);
    // Cleared so that a later picture given the same number is not taken for the wanted one.
    if (m_wantedFull == number)
        m_wantedFull = -1;
}

std::vector<int32_t> PictureLoader::TakeFailedOwnPages()
{
    std::vector<int32_t> failed;
    for (Picture& picture : m_pictures) {
        // The failed flag stays set once a job has raised it, so isReported is what keeps a page
        // from being returned by every later call.
        if (picture.own && !picture.own->isReported && picture.own->failed->load()) {
            picture.own->isReported = true;
            failed.push_back(picture.own->number);
        }
    }
    return failed;
}

PictureLoader::Picture* PictureLoader::PictureOf(int number)
{
    // The cast is sound because this overload is called on a non-const loader, whose pictures are
    // not const either.
    return const_cast<Picture*>(static_cast<const PictureLoader*>(this)->PictureOf(number));
}

// Goes from number to catalogue entry to its line-art sprite, then looks for the record that owns
// the same sprite object. The result is null when there is no catalogue, no such entry, or the
// sprite was not made by AddPicture or AddOwnPage.
const PictureLoader::Picture* PictureLoader::PictureOf(int number) const
{
    ImageManager* catalogue = ImageManager::instance;
    const ImageManager::ColoringImage* entry = catalogue ? catalogue->EntryOf(number) : nullptr;
    const Sprite* sprite = entry ? entry->OriginImage.get() : nullptr;
    for (const Picture& picture : m_pictures) {
        if (sprite && picture.sprite.get() == sprite)
            return &picture;
    }
    return nullptr;
}

PendingDecode::Job PictureLoader::FullLineArtJob(const Picture& picture)
{
    if (!picture.own) {
        // The path is copied so that the job does not refer to the Picture, which may have moved
        // or been erased by the time it runs.
        std::string path = picture.path;
        return [path] { return LoadPngFile(path); };
    }
    // From the cache, or made now should the cache have lost it.
    return [own = picture.own, pages = picture.own->pages, page = picture.own->page]() -> std::unique_ptr<Texture> {
        std::unique_ptr<Texture> art = pages->LineArt(page);
        // The flag is atomic and shared because a queue thread may set it while the frame loop
        // reads it in TakeFailedOwnPages.
        if (!art)
            own->failed->store(true);
        return art;
    };
}

// Gathers everything the decode needs on the calling thread and packs it into a job that captures
// values and shared pointers, not this loader. The job prefers the stored colouring and falls back
// to line art; for an own page without cached line art, making that comes before either.
PictureLoader::ThumbnailWork PictureLoader::ThumbnailFor(int number, int maxWidth, int maxHeight)
{
    ImageManager* catalogue = ImageManager::instance;
    const ImageManager::ColoringImage* entry = catalogue ? catalogue->EntryOf(number) : nullptr;
    if (!entry)
        return {};
    std::shared_ptr<Sprite> lineArt = entry->OriginImage;
    const Picture* picture = PictureOf(number);
    std::string key = ColourLayerKey(number);
    StoredLayer stored;
    if (Prefs().HasKey(key))
        stored = TakeStoredLayer(key);
    if (stored.text.empty() && !picture)
        return {nullptr, lineArt, nullptr}; // nothing to decode: the line art as it is
    // Width over height, so 1200 x 900 gives about 1.33; it stays 0 when there is no line art or
    // its height is not positive, which avoids a division by zero.
    const float aspect = lineArt && lineArt->rect.height > 0 ? lineArt->rect.width / lineArt->rect.height : 0;
    std::string name = "Thumbnail " + std::to_string(number);

    if (picture && picture->own) {
        std::shared_ptr<OwnSource> own = picture->own;
        // With an error code, exists does not throw: a check that fails gives false, and the page
        // counts as not made yet.
        std::error_code error;
        const std::string cache = own->pages->CachePath(own->page);
        // A page is shown once it can be opened: one without line art has it
        // made first, and its tile shows how far that has got.
        const bool isMade = std::filesystem::exists(cache, error);
        // Non-null only when the line art still has to be made. RequestThumbnail picks the queue
        // by it, and the job decides by it whether to convert first.
        std::shared_ptr<ConversionProgress> progress = isMade ? nullptr : own->progress;
        PendingDecode::Job job = [own, stored = std::move(stored), cache, progress, name = std::move(name), aspect, maxWidth,
                                     maxHeight]() -> std::unique_ptr<Texture> {
            std::unique_ptr<Texture> art;
            if (progress) {
                art = own->pages->LineArt(own->page, progress.get());
                if (!art) {
                    // A cancelled conversion says nothing about the page itself, so only a real
                    // failure marks it.
                    if (!progress->IsCancelled())
                        own->failed->store(true);
                    return nullptr;
                }
            }
            std::unique_ptr<Texture> thumbnail;
            if (!stored.text.empty())
                thumbnail = DecodeStoredThumbnail(stored, aspect, maxWidth, maxHeight);
            // Line art made just above is still in memory, so it is shrunk below instead of being
            // read back from the cache.
            if (!thumbnail && !art) {
                PngScaledDecode scaled;
                scaled.maxWidth = maxWidth;
                scaled.maxHeight = maxHeight;
                thumbnail = LoadPngFileScaled(cache, scaled);
            }
            if (!thumbnail && !art) {
                // The cache lost it (or cannot keep it): made again.
                art = own->pages->LineArt(own->page);
                if (!art) {
                    own->failed->store(true);
                    return nullptr;
                }
            }
            // Either thumbnail or art is set by now, since the block above returns when both are
            // missing; that is what makes *art valid here.
            if (!thumbnail)
                thumbnail = Shrunk(*art, maxWidth, maxHeight);
            if (thumbnail)
                thumbnail->name = name;
            return thumbnail;
        };
        return {std::move(job), nullptr, std::move(progress)};
    }

    // The path is empty when the line art is not one of this loader's. The job then has only the
    // stored colouring to decode, as the case of having neither has already returned.
    std::string file = picture ? picture->path : std::string();
    PendingDecode::Job job = [stored = std::move(stored), file = std::move(file), name = std::move(name), aspect, maxWidth,
                                maxHeight]() -> std::unique_ptr<Texture> {
        std::unique_ptr<Texture> thumbnail;
        if (!stored.text.empty())
            thumbnail = DecodeStoredThumbnail(stored, aspect, maxWidth, maxHeight);
        if (!thumbnail && !file.empty()) {
            PngScaledDecode scaled;
            scaled.maxWidth = maxWidth;
            scaled.maxHeight = maxHeight;
            thumbnail = LoadPngFileScaled(file, scaled);
        }
        if (thumbnail)
            thumbnail->name = name;
        return thumbnail;
    };
    // Should the stored colouring and the file both fail, a line art that
    // is not the catalogue's own file still shows.
    return {std::move(job), picture ? nullptr : lineArt, nullptr};
}

PictureLoader::Thumbnail PictureLoader::RequestThumbnail(int number, int maxWidth, int maxHeight, DecodeQueue::Turn turn)
{
    ThumbnailWork work = ThumbnailFor(number, maxWidth, maxHeight);
    if (!work.job)
        return {nullptr, work.fallback, nullptr};
    // The queue is chosen before work.progress is moved into the result, because the choice
    // depends on that pointer.
    DecodeQueue& queue = work.progress ? *m_conversions : *m_queue;
    return {queue.Submit(std::move(work.job), turn), work.fallback, std::move(work.progress)};
}

std::shared_ptr<Sprite> PictureLoader::ThumbnailNow(int number, int maxWidth, int maxHeight)
{
    ThumbnailWork work = ThumbnailFor(number, maxWidth, maxHeight);
    if (!work.job)
        return work.fallback;
    // Runs the job on the calling thread, past both queues. For an own page without line art this
    // includes the whole conversion, and the caller waits for it.
    std::shared_ptr<Texture> thumbnail = work.job();
    return thumbnail ? Sprite::Whole(std::move(thumbnail)) : work.fallback;
}

void PictureLoader::PrefetchLineArt(int number)
{
    Picture* picture = PictureOf(number);
    if (!picture)
        return;
    // Set before the early return so that a read already under way counts as wanted again. If 5, 8
    // and 5 are prefetched before either read ends, Update keeps 5 and drops 8.
    m_wantedFull = number;
    if (picture->isFull || picture->fullSize || picture->isUnreadable)
        return;
    picture->fullSize = m_queue->Submit(FullLineArtJob(*picture), DecodeQueue::Turn::First);
}

bool PictureLoader::HoldsFullLineArt(int number) const
{
    const Picture* picture = PictureOf(number);
    return picture && picture->isFull;
}

void PictureLoader::HoldFull(Picture& picture, std::unique_ptr<Texture> lineArt)
{
    // The pending decode is finished with whether or not it gave a texture: both callers have
    // already taken its result.
    picture.fullSize.reset();
    if (!lineArt) {
        // The decoder has said why; the canvas gets a blank page.
        picture.isUnreadable = true;
        return;
    }
    for (Picture& other : m_pictures) {
        if (&other != &picture && other.isFull) {
            other.sprite->texture = other.standIn;
            other.isFull = false;
        }
    }
    lineArt->name = picture.standIn->name;
    // The sprite is shared with whatever shows the line art, so its texture
    // is changed in place.
    picture.sprite->texture = std::shared_ptr<Texture>(std::move(lineArt));
    // The decoded size replaces the one given at registration, so the rectangle matches the pixels
    // now under it.
    picture.sprite->rect = {0, 0, static_cast<float>(picture.sprite->texture->Width()), static_cast<float>(picture.sprite->texture->Height())};
    picture.isFull = true;
}

void PictureLoader::HoldConversionsUntil(std::shared_future<void> release)
{
    // A job that only waits and yields no texture keeps the conversion queue busy; Turn::First
    // puts it before conversions that are already waiting.
    m_conversions->Submit([release] { release.wait(); return std::unique_ptr<Texture>(); }, DecodeQueue::Turn::First);
}

void PictureLoader::Update()
{
    // Without threads of its own, a few milliseconds of each frame decode.
    m_queue->RunOnFrameLoop(0.004);
    // HoldFull changes records but neither adds nor removes any, so it can be called from inside
    // this loop.
    for (Picture& picture : m_pictures) {
        if (!picture.fullSize || !picture.fullSize->IsDone())
            continue;
        if (&picture == PictureOf(m_wantedFull))
            HoldFull(picture, picture.fullSize->Take());
        else
            picture.fullSize.reset(); // asked for, then another picture was opened
    }
}

void PictureLoader::LateUpdate()
{
    GameManager* gm = GameManager::instance;
    if (!gm || !gm->painterPanel || !gm->painterPanel->activeInHierarchy())
        return;
    Picture* picture = PictureOf(gm->SelectedImageID);
    // This runs each frame while the panel shows, so isUnreadable matters as much as isFull:
    // without it a damaged file would be read again every frame.
    if (!picture || picture->isFull || picture->isUnreadable)
        return;
    // Makes the open picture the wanted one, so a prefetch still running for another picture is
    // dropped by Update when it ends.
    m_wantedFull = gm->SelectedImageID;
    // Not prefetched (a picture opened without its tile), or not done yet:
    // the canvas needs it this frame, so it is read here.
    std::unique_ptr<Texture> lineArt = picture->fullSize ? DecodeQueue::Wait(*picture->fullSize) : FullLineArtJob(*picture)();
    HoldFull(*picture, std::move(lineArt));
}
