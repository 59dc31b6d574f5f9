#include "canvas/StoredPictures.h"

#include "canvas/Painter.h"
#include "platform/codec/Base64.h"
#include "platform/codec/Png.h"
#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <thread>

namespace {
// The single-threaded browser build cannot start threads; there the work is
// done in place.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kCanStartThreads = false;
#else
constexpr bool kCanStartThreads = true;
#endif

// Stored colourings are large and flat: the fast encoder, on every core.
PngEncodeOptions StoreOptions()
{
    PngEncodeOptions options;
    options.fast = true;
    return options;
}
}

std::string ColourLayerKey(int pictureNumber) { return "image_" + std::to_string(pictureNumber); }
std::string StarLayerKey(int pictureNumber) { return "startexture_" + std::to_string(pictureNumber); }

void WriteTextureToStore(const std::string& tag, const Texture& texture)
{
    auto png = EncodePng(texture, StoreOptions());
    if (!png) {
        // The previous record stays; a broken one would lose more.
        Debug::Log("The picture " + tag + " could not be encoded; its stored copy is left as it was");
        return;
    }
    PreferenceStore& prefs = Prefs();
    prefs.SetString(tag, Base64Encode(*png));
    if (!prefs.Flush() && prefs.IsSavingPaused())
        Debug::Log("The picture " + tag + " could not be saved yet; it is kept and saved with the next change");
}

void WritePictureToStore(int pictureNumber, const Texture& colourLayer, const Texture& starLayer)
{
    const Texture* layers[] = {&colourLayer, &starLayer};
    auto pngs = EncodePngs(layers, StoreOptions());
    const std::string colourTag = ColourLayerKey(pictureNumber);
    const std::string starTag = StarLayerKey(pictureNumber);
    if (pngs.size() != 2 || !pngs[0] || !pngs[1]) {
        Debug::Log("The picture " + std::to_string(pictureNumber) + " could not be encoded; its stored copy is left as it was");
        return;
    }
    PreferenceStore& prefs = Prefs();
    prefs.SetString(colourTag, Base64Encode(*pngs[0]));
    prefs.SetString(starTag, Base64Encode(*pngs[1]));
    // A background write under way takes these next; only a store that
    // cannot write leaves them waiting.
    if (!prefs.Flush() && prefs.IsSavingPaused())
        Debug::Log("The picture " + std::to_string(pictureNumber) + " could not be saved yet; it is kept and saved with the next change");
}

void WritePictureToStoreSoon(int pictureNumber, const Texture& colourLayer, const Texture& starLayer)
{
    WritePictureToStoreSoon(pictureNumber, std::make_shared<const Texture>(colourLayer), starLayer);
}

void WritePictureToStoreSoon(int pictureNumber, std::shared_ptr<const Texture> colourLayer, const Texture& starLayer)
{
    if (!kCanStartThreads || !colourLayer) {
        if (colourLayer)
            WritePictureToStore(pictureNumber, *colourLayer, starLayer);
        return;
    }
    using Text = std::optional<std::string>;
    auto colour = std::make_shared<std::promise<Text>>();
    auto star = std::make_shared<std::promise<Text>>();
    PreferenceStore& prefs = Prefs();
    prefs.SetStringSoon(ColourLayerKey(pictureNumber), colour->get_future().share());
    prefs.SetStringSoon(StarLayerKey(pictureNumber), star->get_future().share());
    // A copy of the star layer, made once (a texture moves only by copying):
    // the canvas goes on painting into it at once.
    auto starCopy = std::make_shared<const Texture>(starLayer);
    std::thread([colour, star, pictureNumber, colourLayer = std::move(colourLayer), starCopy] {
        const Texture* layers[] = {colourLayer.get(), starCopy.get()};
        auto pngs = EncodePngs(layers, StoreOptions());
        if (pngs.size() != 2 || !pngs[0] || !pngs[1]) {
            Debug::Log("The picture " + std::to_string(pictureNumber) + " could not be encoded; its stored copy is left as it was");
            colour->set_value(std::nullopt);
            star->set_value(std::nullopt);
            return;
        }
        colour->set_value(Base64Encode(*pngs[0]));
        star->set_value(Base64Encode(*pngs[1]));
    }).detach();
    prefs.FlushInBackground();
}

std::unique_ptr<Texture> ReadTextureFromStore(const std::string& tag)
{
    return DecodeStoredLayer(TakeStoredLayer(tag));
}

std::optional<CanvasSize> ColouringCanvasSize()
{
    Painter* painter = Painter::instance;
    // The colouring screen starts hidden, so until it is first shown the
    // canvas is known only through the controller's reference.
    if (!painter && Painter::Shell.ColouringCanvas)
        painter = Painter::Shell.ColouringCanvas();
    if (!painter || !painter->CustomSize || !painter->MainCanvas)
        return std::nullopt;
    Rect area = painter->CustomSize->rect();
    // The canvas raises its drawing area's bottom edge over the banner's room
    // when it wakes; before that the area still reaches down over it.
    float raise = Painter::BannerReserve(painter->MainCanvas->rect().height) - painter->CustomSize->offsetMin().y;
    int width = static_cast<int>(std::floor(area.width));
    int height = static_cast<int>(std::floor(area.height - raise));
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return CanvasSize {width, height};
}

bool IsStoredLayerSizeUsable(int width, int height, std::optional<CanvasSize> canvas)
{
    if (!canvas)
        return true;
    return int64_t {width} <= 2 * int64_t {canvas->width} && int64_t {height} <= 2 * int64_t {canvas->height};
}

StoredLayer TakeStoredLayer(const std::string& tag)
{
    StoredLayer layer;
    layer.tag = tag;
    PreferenceStore& prefs = Prefs();
    if (prefs.HasKey(tag))
        layer.text = prefs.GetString(tag);
    layer.canvas = ColouringCanvasSize();
    return layer;
}

namespace {
// Base64 of the signature and the header chunk, all a size check needs.
constexpr size_t kHeaderTextLength = 44;

// The layer's PNG bytes, or none (logged once) when they cannot be had or
// the header declares a layer too large to read.
std::optional<std::vector<uint8_t>> UsableBytes(const StoredLayer& layer)
{
    if (layer.text.empty())
        return std::nullopt;
    // The size is checked on the header before the whole text is decoded, so
    // a refused layer costs next to nothing. A header that is not a PNG's is
    // left for the decoders, which say what is wrong with it.
    auto head = Base64Decode(std::string_view(layer.text).substr(0, kHeaderTextLength));
    if (!head)
        return std::nullopt;
    if (std::optional<PngSize> size = PeekPngSize(*head); size && !IsStoredLayerSizeUsable(size->width, size->height, layer.canvas)) {
        Debug::Log("The picture " + layer.tag + " is " + std::to_string(size->width) + " x " + std::to_string(size->height)
            + " pixels, more than twice this " + std::to_string(layer.canvas->width) + " x " + std::to_string(layer.canvas->height)
            + " canvas; it is left unread in the store and the picture opens as if it had none");
        return std::nullopt;
    }
    // The decoders report why a value is unreadable; the caller falls back
    // to the bare line art (or a blank star layer).
    return Base64Decode(layer.text);
}
}

std::unique_ptr<Texture> DecodeStoredLayer(const StoredLayer& layer)
{
    std::optional<std::vector<uint8_t>> bytes = UsableBytes(layer);
    return bytes ? DecodePng(*bytes) : nullptr;
}

std::unique_ptr<Texture> DecodeStoredThumbnail(const StoredLayer& layer, float pictureAspect, int maxWidth, int maxHeight)
{
    std::optional<std::vector<uint8_t>> bytes = UsableBytes(layer);
    if (!bytes)
        return nullptr;
    PngScaledDecode scaled;
    scaled.maxWidth = maxWidth;
    scaled.maxHeight = maxHeight;
    if (std::optional<PngSize> size = PeekPngSize(*bytes); size && pictureAspect > 0) {
        Rect whole {0, 0, static_cast<float>(size->width), static_cast<float>(size->height)};
        Rect picture = Image::FitInside(whole, pictureAspect);
        scaled.regionX = static_cast<int>(std::lround(picture.x));
        scaled.regionY = static_cast<int>(std::lround(picture.y));
        scaled.regionWidth = std::max(1, static_cast<int>(std::lround(picture.width)));
        scaled.regionHeight = std::max(1, static_cast<int>(std::lround(picture.height)));
    }
    return DecodePngScaled(*bytes, scaled);
}

std::string FinishedKey(int pictureNumber) { return "finished_" + std::to_string(pictureNumber); }
