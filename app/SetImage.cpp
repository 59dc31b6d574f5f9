#include "app/SetImage.h"

#include "ads/AdManager.h"
#include "app/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Tweens.h"

void SetImage::LoadImage(std::shared_ptr<Sprite> _sprite, bool isAd, bool isLocked, const std::string& URlGame)
{
    if (image)
        image->sprite = std::move(_sprite);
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

Rect SetImage::PictureOnCanvas(Vector2 canvasSize, const Sprite* lineArt)
{
    Rect canvas {0, 0, canvasSize.x, canvasSize.y};
    if (!lineArt || lineArt->rect.width <= 0 || lineArt->rect.height <= 0)
        return canvas;
    return Image::FitInside(canvas, lineArt->rect.width / lineArt->rect.height);
}

std::shared_ptr<Sprite> SetImage::ColouredThumbnail(std::shared_ptr<Texture> stored, const Sprite* lineArt)
{
    Vector2 size {static_cast<float>(stored->Width()), static_cast<float>(stored->Height())};
    return Sprite::Create(std::move(stored), PictureOnCanvas(size, lineArt), {0.5f, 0.5f});
}

void SetImage::Unlock()
{
    if (AdIcon)
        AdIcon->gameObject().SetActive(false);
    if (LockedIcon)
        LockedIcon->gameObject().SetActive(false);
    Ad = false;
    Locked = false;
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
    if (Locked) {
        gm->SelectedImage = image;
        gm->SelectedImageID = ID;
        gm->ShowWatchAd(true);
        Debug::Log("Image Locked");
        return;
    }
    if (!Ad) {
        if (AdManager::instance)
            AdManager::instance->ShowInterstitial();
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

void SetImage::RemapReferences(const CloneMap& map)
{
    map.Remap(image);
    map.Remap(LockedIcon);
    map.Remap(AdIcon);
}

void SetImage::Describe(DumpFields& out) const
{
    out.Set("locked", Locked ? "true" : "false");
    out.Set("ad", Ad ? "true" : "false");
    out.bound.push_back("SetImage.OnPointerClick");
}
