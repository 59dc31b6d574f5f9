#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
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
    // Where a picture's line art sits on a colouring canvas of `canvasSize`
    // pixels: the colouring screen's outline display fits it in keeping its
    // aspect, centred (an Image with preserveAspect, Image::FitInside). A
    // stored colouring is that whole canvas, so this is the part of it a
    // tile shows, at the size and place of the line art on its own tile.
    // Without line art, the whole canvas.
    static Rect PictureOnCanvas(Vector2 canvasSize, const Sprite* lineArt);
    // The tile picture of a stored colouring (the whole canvas it was
    // coloured on) of the picture whose line art is `lineArt`.
    static std::shared_ptr<Sprite> ColouredThumbnail(std::shared_ptr<Texture> stored, const Sprite* lineArt);
    void Unlock();
    void OnPointerClick(const PointerEventData& data) override;

    void RemapReferences(const CloneMap& map) override;
    void Describe(DumpFields& out) const override;
};
