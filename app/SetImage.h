#pragma once

#include "platform/core/Component.h"
#include "platform/graphics/Sprite.h"
#include "platform/ui/PointerEvents.h"

#include <memory>
#include <string>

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

    void LoadImage(std::shared_ptr<Sprite> _sprite, bool isAd, bool isLocked, const std::string& URlGame);
    void Unlock();
    void OnPointerClick(const PointerEventData& data) override;

    void RemapReferences(const CloneMap& map) override;
    void Describe(DumpFields& out) const override;
};
