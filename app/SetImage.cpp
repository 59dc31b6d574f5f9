/*
 * Keeps a gallery tile in step with its thumbnail and turns a tap into an action of the
 * controller. RequestThumbnail asks the loader for a decode and hands the result to
 * ShowWhenDecoded, which parks it in m_pending. TakeDecoded then polls it from OnEnable and Update
 * and puts the sprite on screen. A tile has one pending decode at most: LoadImage, ShowWhenDecoded
 * and OnDestroy first go through DropPending, so an older decode can't replace a newer picture.
 */
#include "app/SetImage.h"

#include "ads/AdManager.h"
#include "app/DecodeQueue.h"
#include "app/GameManager.h"
#include "app/ImageManager.h"
#include "app/PageProgressSign.h"
#include "app/PictureLoader.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/Application.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Tweens.h"

#include <algorithm>
#include <cmath>

// Both marks are switched off before the flags switch them on again, so a reused tile keeps no
// mark of its previous entry. URL is replaced for promotional entries alone; OnPointerClick reads
// it just when Ad is set.
void SetImage::LoadImage(std::shared_ptr<Sprite> _sprite, bool isAd, bool isLocked, const std::string& URlGame)
{
    DropPending();
    if (image) {
        image->sprite = std::move(_sprite);
        image->SetEnabled(true);
    }
    if (AdIcon)
        AdIcon->gameObject().SetActive(false);
    if (LockedIcon)
        LockedIcon->gameObject().SetActive(false);
    Ad = isAd;
    Locked = isLocked;
    if (isAd) {
        if (AdIcon)
            AdIcon->gameObject().SetActive(true);
        URL = URlGame;
    }
    if (isLocked && LockedIcon)
        LockedIcon->gameObject().SetActive(true);
}

void SetImage::ShowWhenDecoded(std::shared_ptr<PendingDecode> pending, std::shared_ptr<Sprite> fallback)
{
    DropPending();
    // With nothing to wait for, the fallback shows at once, even if it is null.
    if (!pending) {
        if (image) {
            image->sprite = std::move(fallback);
            image->SetEnabled(true);
        }
        return;
    }
    m_pending.decode = std::move(pending);
    m_pending.fallback = std::move(fallback);
    if (image)
        image->SetEnabled(false);
    // A decode that is already done shows here, without waiting for the next Update.
    TakeDecoded();
}

void SetImage::TakeDecoded()
{
    if (!m_pending.decode || !m_pending.decode->IsDone())
        return;
    std::shared_ptr<Texture> thumbnail = m_pending.decode->Take();
    // A null texture means the decode gave no picture, so the fallback takes its place.
    std::shared_ptr<Sprite> sprite = thumbnail ? Sprite::Whole(std::move(thumbnail)) : m_pending.fallback;
    // Clearing the decode makes later polls return at the guard above, so Take is called once per
    // decode.
    m_pending.decode.reset();
    m_pending.fallback.reset();
    if (ProgressSign)
        ProgressSign->Hide();
    if (image) {
        image->sprite = std::move(sprite);
        image->SetEnabled(true);
    }
}

// Can be called with nothing pending: it then just hides the progress sign.
void SetImage::DropPending()
{
    if (m_pending.decode)
        m_pending.decode->Cancel();
    m_pending.decode.reset();
    m_pending.fallback.reset();
    if (ProgressSign)
        ProgressSign->Hide();
}

void SetImage::RequestThumbnail(DecodeQueue::Turn turn)
{
    PictureLoader* loader = PictureLoader::OfCatalogue();
    if (!loader) {
        ImageManager* catalogue = ImageManager::instance;
        const ImageManager::ColoringImage* entry = catalogue ? catalogue->EntryOf(ID) : nullptr;
        ShowWhenDecoded(nullptr, entry ? entry->OriginImage : nullptr);
        return;
    }
    const PixelSize size = PicturePixelSize();
    // The size is in pixels, the unit the decode works in, not in interface units.
    PictureLoader::Thumbnail thumbnail = loader->RequestThumbnail(ID, size.width, size.height, turn);
    ShowWhenDecoded(std::move(thumbnail.pending), std::move(thumbnail.fallback));
    // The sign goes up last because ShowWhenDecoded hides it through DropPending. If the decode
    // was already done, IsDecoding is false and the sign stays hidden; no later poll would take it
    // down.
    if (thumbnail.progress && IsDecoding() && ProgressSign)
        ProgressSign->Show(std::move(thumbnail.progress));
}

// Interface units times the canvas scale, rounded up: a width of 100.5 at scale 1.5 is 150.75, so
// 151 pixels. An empty rectangle still gives 1 x 1, while a tile without an image gives 0 x 0.
SetImage::PixelSize SetImage::PicturePixelSize() const
{
    if (!image)
        return {};
    Rect r = image->rectTransform().rect();
    const Canvas* canvas = image->gameObject().GetComponentInParent<Canvas>();
    const float scale = canvas ? canvas->ScaleFactor() : 1.0f;
    return {std::max(1, static_cast<int>(std::ceil(r.width * scale))), std::max(1, static_cast<int>(std::ceil(r.height * scale)))};
}

bool SetImage::IsConverting() const { return ProgressSign && ProgressSign->IsShowing(); }

void SetImage::ShowOwn(bool own)
{
    // SetActive is called only on a real change, so repeated calls with the same value cost
    // nothing more.
    if (OwnIcon && OwnIcon->gameObject().activeSelf() != own)
        OwnIcon->gameObject().SetActive(own);
}

void SetImage::OnEnable() { TakeDecoded(); }

void SetImage::Update() { TakeDecoded(); }

// Cancels the outstanding decode, as this tile will no longer poll for it.
void SetImage::OnDestroy() { DropPending(); }

void SetImage::Unlock()
{
    if (AdIcon)
        AdIcon->gameObject().SetActive(false);
    if (LockedIcon)
        LockedIcon->gameObject().SetActive(false);
    Ad = false;
    Locked = false;
    // The lambda runs after this method has returned, so it captures the transform's pointer by
    // value. Setting the scale to exactly 1 leaves no remainder of the shake.
    Transform* tile = &transform();
    Tweens::ShakeScale(*tile, 0.3f, 0.4f).SetDelay(0.2f).OnComplete([tile] { tile->localScale = {1, 1, 1}; });
}

// A tap: locked pictures offer the video that unlocks them; open pictures
// start the colouring screen; promotional entries open their link once a
// grown-up has passed the gate.
void SetImage::OnPointerClick(const PointerEventData&)
{
    GameManager* gm = GameManager::instance;
    if (!gm)
        return;
    // The playing move works on the selection; it must not change under it.
    if (gm->RefuseWhileMoving("A tap on a gallery tile"))
        return;
    // Locked is tested before Ad, so a tile with both flags offers the video and not its link.
    if (Locked) {
        gm->SelectedImage = image;
        gm->SelectedImageID = ID;
        gm->ShowWatchAd(true);
        Debug::Log("Image Locked");
        return;
    }
    if (!Ad) {
        // The canvas needs the line art at full size; it is read while the
        // screen fades.
        if (PictureLoader* loader = PictureLoader::OfCatalogue())
            loader->PrefetchLineArt(ID);
        if (AdManager::instance)
            AdManager::instance->ShowInterstitial();
        // Play takes no argument, so the selection has to be set before it.
        gm->SelectedImage = image;
        gm->SelectedImageID = ID;
        gm->Play();
        return;
    }
    if (URL.empty()) {
        Debug::Log("The promotional tile " + std::to_string(ID) + " has no link; the tap does nothing");
        return;
    }
    // The link leaves the game: a grown-up says so first. The link asked
    // about is the one opened.
    gm->AskGrownUp([url = URL] { Application::OpenURL(url); });
}

void SetImage::ShowFinished(bool finished)
{
    if (StarIcon && StarIcon->gameObject().activeSelf() != finished)
        StarIcon->gameObject().SetActive(finished);
}

// Lists each pointer to another object that the class declares. A new pointer field needs its line
// here too, or a copied tile could go on using its template's object.
void SetImage::RemapReferences(const CloneMap& map)
{
    map.Remap(StarIcon);
    map.Remap(OwnIcon);
    map.Remap(ProgressSign);
    map.Remap(image);
    map.Remap(LockedIcon);
    map.Remap(AdIcon);
}

void SetImage::Describe(DumpFields& out) const
{
    out.Set("locked", Locked ? "true" : "false");
    out.Set("ad", Ad ? "true" : "false");
    // No field records the own mark; the icon's active state is the only record of it.
    out.Set("own", OwnIcon && OwnIcon->gameObject().activeSelf() ? "true" : "false");
    out.bound.push_back("SetImage.OnPointerClick");
}
