#include "app/PictureLoader.h"

#include "app/GameManager.h"
#include "app/ImageManager.h"
#include "canvas/StoredPictures.h"
#include "platform/codec/Png.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"
#include "platform/services/ContentPaths.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"

namespace {
std::shared_ptr<Texture> WhiteTexture(const std::string& name)
{
    auto texture = std::make_shared<Texture>(1, 1);
    texture->SetPixel(0, 0, Color32 {255, 255, 255, 255});
    texture->name = name;
    texture->Apply();
    return texture;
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
    if (!size) {
        Debug::Log("The picture " + relativePath + " is missing or damaged; a blank page shows instead");
        return Sprite::Whole(WhiteTexture(relativePath));
    }
    Picture picture;
    picture.path = std::move(path);
    picture.standIn = WhiteTexture(relativePath);
    picture.sprite = Sprite::Create(picture.standIn, {0, 0, static_cast<float>(size->width), static_cast<float>(size->height)}, {0.5f, 0.5f});
    m_pictures.push_back(picture);
    return picture.sprite;
}

PictureLoader::Picture* PictureLoader::PictureOf(int id)
{
    return const_cast<Picture*>(static_cast<const PictureLoader*>(this)->PictureOf(id));
}

const PictureLoader::Picture* PictureLoader::PictureOf(int id) const
{
    ImageManager* catalogue = ImageManager::instance;
    if (!catalogue || id < 0 || static_cast<size_t>(id) >= catalogue->coloringImage.size())
        return nullptr;
    const Sprite* sprite = catalogue->coloringImage[static_cast<size_t>(id)].OriginImage.get();
    for (const Picture& picture : m_pictures) {
        if (sprite && picture.sprite.get() == sprite)
            return &picture;
    }
    return nullptr;
}

PictureLoader::ThumbnailWork PictureLoader::ThumbnailFor(int id, int maxWidth, int maxHeight)
{
    ImageManager* catalogue = ImageManager::instance;
    if (!catalogue || id < 0 || static_cast<size_t>(id) >= catalogue->coloringImage.size())
        return {};
    std::shared_ptr<Sprite> lineArt = catalogue->coloringImage[static_cast<size_t>(id)].OriginImage;
    const Picture* picture = PictureOf(id);
    std::string key = ColourLayerKey(id);
    StoredLayer stored;
    if (Prefs().HasKey(key))
        stored = TakeStoredLayer(key);
    if (stored.text.empty() && !picture)
        return {nullptr, lineArt}; // nothing to decode: the line art as it is
    const float aspect = lineArt && lineArt->rect.height > 0 ? lineArt->rect.width / lineArt->rect.height : 0;
    std::string file = picture ? picture->path : std::string();
    std::string name = "Thumbnail " + std::to_string(id);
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
    return {std::move(job), picture ? nullptr : lineArt};
}

PictureLoader::Thumbnail PictureLoader::RequestThumbnail(int id, int maxWidth, int maxHeight)
{
    ThumbnailWork work = ThumbnailFor(id, maxWidth, maxHeight);
    if (!work.job)
        return {nullptr, work.fallback};
    return {m_queue->Submit(std::move(work.job)), work.fallback};
}

std::shared_ptr<Sprite> PictureLoader::ThumbnailNow(int id, int maxWidth, int maxHeight)
{
    ThumbnailWork work = ThumbnailFor(id, maxWidth, maxHeight);
    if (!work.job)
        return work.fallback;
    std::shared_ptr<Texture> thumbnail = work.job();
    return thumbnail ? Sprite::Whole(std::move(thumbnail)) : work.fallback;
}

void PictureLoader::PrefetchLineArt(int id)
{
    Picture* picture = PictureOf(id);
    if (!picture)
        return;
    m_wantedFull = id;
    if (picture->isFull || picture->fullSize || picture->isUnreadable)
        return;
    std::string path = picture->path;
    picture->fullSize = m_queue->Submit([path] { return LoadPngFile(path); }, DecodeQueue::Turn::First);
}

bool PictureLoader::HoldsFullLineArt(int id) const
{
    const Picture* picture = PictureOf(id);
    return picture && picture->isFull;
}

void PictureLoader::HoldFull(Picture& picture, std::unique_ptr<Texture> lineArt)
{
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
    picture.sprite->rect = {0, 0, static_cast<float>(picture.sprite->texture->Width()), static_cast<float>(picture.sprite->texture->Height())};
    picture.isFull = true;
}

void PictureLoader::Update()
{
    // Without threads of its own, a few milliseconds of each frame decode.
    m_queue->RunOnFrameLoop(0.004);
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
    if (!picture || picture->isFull || picture->isUnreadable)
        return;
    m_wantedFull = gm->SelectedImageID;
    // Not prefetched (a picture opened without its tile), or not done yet:
    // the canvas needs it this frame, so it is read here.
    std::unique_ptr<Texture> lineArt = picture->fullSize ? DecodeQueue::Wait(*picture->fullSize) : LoadPngFile(picture->path);
    HoldFull(*picture, std::move(lineArt));
}
