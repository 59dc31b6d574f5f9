#pragma once

#include "app/DecodeQueue.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/graphics/Sprite.h"
#include "platform/ui/PointerEvents.h"

#include <memory>
#include <string>

class Image;
class PageProgressSign;

// One gallery tile: shows a picture (its stored colouring, else its line
// art) with its lock and ad marks, and reacts to a tap: a locked picture
// offers a rewarded video, a promotional entry opens its link, an open
// picture starts the colouring screen. A family's own page carries the own
// mark, and while it is still being made into line art its progress sign
// covers the tile (and takes its taps).
class SetImage : public ComponentOf<SetImage>, public IPointerClickHandler {
public:
    const char* TypeName() const override { return "SetImage"; }

    int32_t ID = 0;
    Image* image = nullptr;
    bool Locked = false;
    Image* LockedIcon = nullptr;
    bool Ad = false;
    Image* AdIcon = nullptr;
    std::string URL;
    // The star of a picture coloured all over (see FinishedKey).
    Image* StarIcon = nullptr;
    // The mark of the family's own pages.
    Image* OwnIcon = nullptr;
    // Shown while the tile's own page is being made into line art.
    PageProgressSign* ProgressSign = nullptr;

    // Shows `_sprite` at once; a thumbnail still decoding for this tile is
    // dropped, so what shows is always the newest.
    void LoadImage(std::shared_ptr<Sprite> _sprite, bool isAd, bool isLocked, const std::string& URlGame);
    // Shows the thumbnail `pending` decodes once it is done; until then the
    // picture is hidden and the tile shows its bare card. Should the decode
    // fail, `fallback` shows (if there is one).
    void ShowWhenDecoded(std::shared_ptr<PendingDecode> pending, std::shared_ptr<Sprite> fallback);
    bool IsDecoding() const { return m_pending.decode != nullptr; }
    // Asks the catalogue's loader for this tile's thumbnail, at the size the
    // tile shows it, and shows it once decoded (with the progress sign while
    // an own page is being made first). Without a loader, the catalogue's
    // line art shows.
    void RequestThumbnail(DecodeQueue::Turn turn = DecodeQueue::Turn::InOrder);
    // The window pixels the tile's picture covers, whatever animation scales
    // the gallery just now: its thumbnail is decoded at that size, so it is
    // drawn one texel to a pixel.
    struct PixelSize {
        int width = 0;
        int height = 0;
    };
    PixelSize PicturePixelSize() const;
    bool IsConverting() const;
    void ShowOwn(bool own);
    void Unlock();
    // Shows the star while the stored picture counts as finished.
    void ShowFinished(bool finished);
    void OnPointerClick(const PointerEventData& data) override;

    void RemapReferences(const CloneMap& map) override;
    void Describe(DumpFields& out) const override;

protected:
    // A finished thumbnail shows the frame the tile is shown, or the next.
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

private:
    // Shows the pending thumbnail if it is done.
    void TakeDecoded();
    void DropPending();

    // A copied tile decodes nothing of its template's.
    struct Pending {
        Pending() = default;
        Pending(const Pending&) {}
        Pending& operator=(const Pending&) = delete;
        std::shared_ptr<PendingDecode> decode;
        std::shared_ptr<Sprite> fallback;
    };
    Pending m_pending;
};
