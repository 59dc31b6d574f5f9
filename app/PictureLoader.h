#pragma once

#include "app/DecodeQueue.h"
#include "imaging/OwnPages.h"
#include "platform/core/Component.h"
#include "platform/graphics/Sprite.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

class ConversionProgress;

// Reads the catalogue's pictures from their files only when something shows
// them. Start-up reads each file's header alone, for the picture's size; the
// gallery's tiles get thumbnails of their own size, decoded on a thread of
// the loader's while the frame loop runs on; the colouring canvas gets the
// line art at full size while its picture is open. The family's own pages
// are made into line art on a thread of their own, one at a time and in
// gallery order, so that a slow page never holds up the tiles' thumbnails.
// Lives beside the catalogue (the scene's ImageManager), which is active all
// along. Pictures are asked for by their picture number (ImageManager).
class PictureLoader : public ComponentOf<PictureLoader> {
public:
    const char* TypeName() const override { return "PictureLoader"; }

    PictureLoader() = default;
    // Running conversions are told to stop, and waited for.
    ~PictureLoader() override;

    // The loader beside the scene's catalogue, or null.
    static PictureLoader* OfCatalogue();

    // A line-art sprite for the content file `relativePath`, read only when
    // needed: until then its rectangle has the picture's size (from the
    // file's header) over a one-pixel white stand-in named after the file.
    // A file without a readable header is reported once and gives a plain
    // white picture.
    std::shared_ptr<Sprite> AddPicture(const std::string& relativePath);
    // The same for the family's own page that will be picture `number`: the
    // rectangle has the size of its line art (`lineArtSize`, which `pages`
    // makes it at), read from the cache, or made, when something needs it.
    std::shared_ptr<Sprite> AddOwnPage(int32_t number, const OwnPage& page, std::shared_ptr<OwnPages> pages, Vector2 lineArtSize);
    // Lets own page `number` go (before its catalogue entry goes); work for
    // it that has not started never runs.
    void ForgetOwnPage(int32_t number);
    // The own pages whose picture turned out not to decode since the last
    // call (the codec has said why, naming the file): they cannot be
    // coloured, so their tiles are to go.
    std::vector<int32_t> TakeFailedOwnPages();

    // A tile's thumbnail of picture `number`, at most maxWidth x maxHeight
    // pixels: the stored colouring (ColourLayerKey(number)) cut to where the
    // line art sits in it, else the line art. `pending` decodes it in the
    // background; without it (nothing to decode: an entry whose line art is
    // not a file of the catalogue's), `fallback` is the thumbnail itself.
    // When the decode fails, `fallback` shows (none: the tile's bare card).
    // An own page that has no line art yet is made into it first, and
    // `progress` tells how far that has got; the page is only shown once it
    // can be opened. `turn` First puts it before every waiting one.
    struct Thumbnail {
        std::shared_ptr<PendingDecode> pending;
        std::shared_ptr<Sprite> fallback;
        std::shared_ptr<const ConversionProgress> progress;
    };
    Thumbnail RequestThumbnail(int number, int maxWidth, int maxHeight, DecodeQueue::Turn turn = DecodeQueue::Turn::InOrder);
    // The same thumbnail decoded here and now, for the refresh after
    // colouring, which shows the new colouring at once.
    std::shared_ptr<Sprite> ThumbnailNow(int number, int maxWidth, int maxHeight);

    // Starts reading the line art of picture `number` at full size ahead of
    // the colouring screen (a tap on its tile), before every waiting
    // thumbnail.
    void PrefetchLineArt(int number);
    // True while picture `number`'s line art is held at full size. Only one
    // picture's is: opening another lets the previous one go.
    bool HoldsFullLineArt(int number) const;

    // For tests that look at a page while it is being made: the conversion
    // thread starts no page before `release` is ready.
    void HoldConversionsUntil(std::shared_future<void> release);

protected:
    // Takes in a finished prefetch, and notes own pages that failed.
    void Update() override;
    // While the colouring screen is open, its picture's line art is at full
    // size before anything draws: the canvas reads its outline from it.
    void LateUpdate() override;

private:
    // Where an own page's line art comes from, shared with the work in
    // flight for it.
    struct OwnSource {
        int32_t number = -1;
        OwnPage page;
        std::shared_ptr<OwnPages> pages;
        // How far its line art has been made; one for the page's life, so
        // that asking again never shows the sign going back.
        std::shared_ptr<ConversionProgress> progress = std::make_shared<ConversionProgress>();
        // Set by the work when the page's picture does not decode.
        std::shared_ptr<std::atomic<bool>> failed = std::make_shared<std::atomic<bool>>(false);
        bool isReported = false;
    };
    struct Picture {
        // A file of the catalogue's, or (for an own page) none.
        std::string path;
        std::shared_ptr<OwnSource> own;
        std::shared_ptr<Sprite> sprite;
        std::shared_ptr<Texture> standIn;
        std::shared_ptr<PendingDecode> fullSize;
        bool isFull = false;
        // Its file could not be decoded; it is not tried again.
        bool isUnreadable = false;
    };

    Picture* PictureOf(int number);
    const Picture* PictureOf(int number) const;
    // Gives `picture` its full-size line art and lets the one held before go.
    void HoldFull(Picture& picture, std::unique_ptr<Texture> lineArt);
    // Reads the whole line art on any thread: what the work for it needs.
    static PendingDecode::Job FullLineArtJob(const Picture& picture);
    // What makes picture `number`'s thumbnail: the decode, and what shows
    // when there is nothing to decode or it fails; for an own page with no
    // line art yet, the progress of making it.
    struct ThumbnailWork {
        PendingDecode::Job job;
        std::shared_ptr<Sprite> fallback;
        std::shared_ptr<const ConversionProgress> progress;
    };
    ThumbnailWork ThumbnailFor(int number, int maxWidth, int maxHeight);

    std::vector<Picture> m_pictures;
    // The picture whose line art is wanted at full size, or -1.
    int m_wantedFull = -1;
    std::unique_ptr<DecodeQueue> m_queue = std::make_unique<DecodeQueue>();
    std::unique_ptr<DecodeQueue> m_conversions = std::make_unique<DecodeQueue>();
};
