#include "canvas/StoredPictures.h"

#include "platform/codec/Base64.h"
#include "platform/codec/Png.h"
#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"

namespace {
// Stored colourings are large and flat: the fast encoder, on every core.
PngEncodeOptions StoreOptions()
{
    PngEncodeOptions options;
    options.fast = true;
    return options;
}
}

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
    if (!prefs.Flush())
        Debug::Log("The picture " + tag + " could not be saved yet; it is kept and saved with the next change");
}

void WritePictureToStore(int pictureNumber, const Texture& colourLayer, const Texture& starLayer)
{
    const Texture* layers[] = {&colourLayer, &starLayer};
    auto pngs = EncodePngs(layers, StoreOptions());
    const std::string colourTag = "image_" + std::to_string(pictureNumber);
    const std::string starTag = "startexture_" + std::to_string(pictureNumber);
    if (pngs.size() != 2 || !pngs[0] || !pngs[1]) {
        Debug::Log("The picture " + std::to_string(pictureNumber) + " could not be encoded; its stored copy is left as it was");
        return;
    }
    PreferenceStore& prefs = Prefs();
    prefs.SetString(colourTag, Base64Encode(*pngs[0]));
    prefs.SetString(starTag, Base64Encode(*pngs[1]));
    if (!prefs.Flush())
        Debug::Log("The picture " + std::to_string(pictureNumber) + " could not be saved yet; it is kept and saved with the next change");
}

std::unique_ptr<Texture> ReadTextureFromStore(const std::string& tag)
{
    PreferenceStore& prefs = Prefs();
    if (!prefs.HasKey(tag))
        return nullptr;
    std::string text = prefs.GetString(tag);
    if (text.empty())
        return nullptr;
    // The decoders report why a value is unreadable; the caller falls back
    // to the bare line art (or a blank star layer).
    auto bytes = Base64Decode(text);
    if (!bytes)
        return nullptr;
    return DecodePng(*bytes);
}

std::string FinishedKey(int pictureNumber) { return "finished_" + std::to_string(pictureNumber); }
