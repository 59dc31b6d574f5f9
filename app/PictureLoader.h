#pragma once

#include "app/DecodeQueue.h"
#include "platform/core/Component.h"
#include "platform/graphics/Sprite.h"

#include <memory>
#include <string>
#include <vector>

// Reads the catalogue's pictures from their files only when something shows
// them. Start-up reads each file's header alone, for the picture's size; the
// gallery's tiles get thumbnails of their own size, decoded on a thread of
// the loader's while the frame loop runs on; the colouring canvas gets the
// line art at full size while its picture is open. Lives beside the
// catalogue (the scene's ImageManager), which is active all along.
class PictureLoader : public ComponentOf<PictureLoader> {
public:
    const char* TypeName() const override { return "PictureLoader"; }

    // The loader beside the scene's catalogue, or null.
    static PictureLoader* OfCatalogue();

    // A line-art sprite for the content file `relativePath`, read only when
    // needed: until then its rectangle has the picture's size (from the
    // file's header) over a one-pixel white stand-in named after the file.
    // A file without a readable header is reported once and gives a plain
    // white picture.
    std::shared_ptr<Sprite> AddPicture(const std::string& relativePath);

    // A tile's thumbnail of catalogue entry `id`, at most maxWidth x maxHeight
    // pixels: the stored colouring (ColourLayerKey(id)) cut to where the line
    // art sits in it, else the line art. `pending` decodes it in the
    // background; without it (nothing to decode: an entry whose line art is
    // not a file of the catalogue's), `fallback` is the thumbnail itself.
    // When the decode fails, `fallback` shows (none: the tile's bare card).
    struct Thumbnail {
        std::shared_ptr<PendingDecode> pending;
        std::shared_ptr<Sprite> fallback;
    };
    Thumbnail RequestThumbnail(int id, int maxWidth, int maxHeight);
    // The same thumbnail decoded here and now, for the refresh after
    // colouring, which shows the new colouring at once.
    std::shared_ptr<Sprite> ThumbnailNow(int id, int maxWidth, int maxHeight);

    // Starts reading the line art of entry `id` at full size ahead of the
    // colouring screen (a tap on its tile), before every waiting thumbnail.
    void PrefetchLineArt(int id);
    // True while entry `id`'s line art is held at full size. Only one
    // picture's is: opening another lets the previous one go.
    bool HoldsFullLineArt(int id) const;

protected:
    // Takes in a finished prefetch.
    void Update() override;
    // While the colouring screen is open, its picture's line art is at full
    // size before anything draws: the canvas reads its outline from it.
    void LateUpdate() override;

private:
    struct Picture {
        std::string path;
        std::shared_ptr<Sprite> sprite;
        std::shared_ptr<Texture> standIn;
        std::shared_ptr<PendingDecode> fullSize;
        bool isFull = false;
        // Its file could not be decoded; it is not tried again.
        bool isUnreadable = false;
    };

    Picture* PictureOf(int id);
    const Picture* PictureOf(int id) const;
    // Gives `picture` its full-size line art and lets the one held before go.
    void HoldFull(Picture& picture, std::unique_ptr<Texture> lineArt);
    // What makes entry `id`'s thumbnail: the decode, and what shows when
    // there is nothing to decode or it fails.
    struct ThumbnailWork {
        PendingDecode::Job job;
        std::shared_ptr<Sprite> fallback;
    };
    ThumbnailWork ThumbnailFor(int id, int maxWidth, int maxHeight);

    std::vector<Picture> m_pictures;
    // The entry whose line art is wanted at full size, or -1.
    int m_wantedFull = -1;
    std::unique_ptr<DecodeQueue> m_queue = std::make_unique<DecodeQueue>();
};
