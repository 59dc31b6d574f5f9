#pragma once

#include "platform/core/Component.h"
#include "platform/graphics/Sprite.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The catalogue: the pictures the gallery offers, in gallery order, and the
// cross-promoted games. A picture is known everywhere (stored colourings,
// the lock list, the gallery's tiles, the canvas) by its picture number: a
// built-in picture's is its index here; the family's own pages, which follow
// the built-in ones, keep numbers of their own from kFirstOwnPageNumber up,
// so that built-in pictures added in a later version never take one.
class ImageManager : public ComponentOf<ImageManager> {
public:
    const char* TypeName() const override { return "ImageManager"; }

    // Built-in numbers stay below this, own pages' numbers start here.
    static constexpr int32_t kFirstOwnPageNumber = 1000;

    struct ColoringImage {
        // The line art: the outline the canvas loads, and the gallery
        // thumbnail while no colouring is stored.
        std::shared_ptr<Sprite> OriginImage;
        // A promotional link instead of a picture to colour.
        bool Ads = false;
        std::string URL = "https://colourmeadow.org/";
        // Locked on a first launch; afterwards the stored lock list decides.
        bool Locked = false;
        // A family's own page: its picture number (kFirstOwnPageNumber or
        // more). -1 for a built-in picture, whose number is its index.
        int32_t OwnNumber = -1;

        bool IsOwnPage() const { return OwnNumber >= 0; }
    };
    struct MoreGame {
        std::shared_ptr<Sprite> Icon;
        std::string GameName = "Put Your Game Name Here!";
        std::string GameURL = "https://colourmeadow.org/";
    };

    static ImageManager* instance;
    std::vector<ColoringImage> coloringImage;
    std::vector<MoreGame> moreGame;

    // The picture number of the entry at `index`.
    int32_t NumberAt(size_t index) const;
    // The index of the entry with picture number `number`, or -1.
    int IndexOf(int32_t number) const;
    // The entry with picture number `number`, or null.
    ColoringImage* EntryOf(int32_t number);
    const ColoringImage* EntryOf(int32_t number) const;

protected:
    void Awake() override { instance = this; }
    void OnDestroy() override
    {
        if (instance == this)
            instance = nullptr;
    }
};
