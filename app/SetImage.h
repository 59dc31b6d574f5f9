#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/graphics/Sprite.h"
#include "platform/ui/PointerEvents.h"

#include <memory>
#include <string>

class PendingDecode;
class Image;

// One gallery tile: shows a picture (its stored colouring, else its line
// art) with its lock and ad marks, and reacts to a tap: a locked picture
// offers a rewarded video, a promotional entry opens its link, an open
// picture starts the colouring screen.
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

    // Shows `_sprite` at once; a thumbnail still decoding for this tile is
    // dropped, so what shows is always the newest.
    void LoadImage(std::shared_ptr<Sprite> _sprite, bool isAd, bool isLocked, const std::string& URlGame);
    // Shows the thumbnail `pending` decodes once it is done; until then the
    // picture is hidden and the tile shows its bare card. Should the decode
    // fail, `fallback` shows (if there is one).
    void ShowWhenDecoded(std::shared_ptr<PendingDecode> pending, std::shared_ptr<Sprite> fallback);
    bool IsDecoding() const { return m_pending.decode != nullptr; }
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
