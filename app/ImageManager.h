#pragma once

#include "platform/core/Component.h"
#include "platform/graphics/Sprite.h"

#include <memory>
#include <string>
#include <vector>

// The catalogue: the pictures the gallery offers, in gallery order, and the
// cross-promoted games. A picture is known everywhere by its index here.
class ImageManager : public ComponentOf<ImageManager> {
public:
    const char* TypeName() const override { return "ImageManager"; }

    struct ColoringImage {
        // The line art: the outline the canvas loads, and the gallery
        // thumbnail while no colouring is stored.
        std::shared_ptr<Sprite> OriginImage;
        // A promotional link instead of a picture to colour.
        bool Ads = false;
        std::string URL = "https://colourmeadow.org/";
        // Locked on a first launch; afterwards the stored lock list decides.
        bool Locked = false;
    };
    struct MoreGame {
        std::shared_ptr<Sprite> Icon;
        std::string GameName = "Put Your Game Name Here!";
        std::string GameURL = "https://colourmeadow.org/";
    };

    static ImageManager* instance;
    std::vector<ColoringImage> coloringImage;
    std::vector<MoreGame> moreGame;

protected:
    void Awake() override { instance = this; }
    void OnDestroy() override
    {
        if (instance == this)
            instance = nullptr;
    }
};
