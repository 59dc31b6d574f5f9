// A stored picture as the preference store holds it: Base64 text of a PNG.
// Whatever the text, reading it gives a texture of the size its header gives,
// or none; it never reads or writes outside memory.
#include "canvas/StoredPictures.h"
#include "platform/core/Log.h"
#include "platform/graphics/Texture.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto prefs = [] {
        Debug::SetEchoToStderr(false);
        auto store = PreferenceStore::OpenInMemory();
        Services().prefs = store.get();
        return store;
    }();
    prefs->SetString(ColourLayerKey(0), std::string(reinterpret_cast<const char*>(data), size));
    std::unique_ptr<Texture> texture = ReadTextureFromStore(ColourLayerKey(0));
    if (texture && texture->Pixels().size() != static_cast<size_t>(texture->Width()) * static_cast<size_t>(texture->Height()))
        std::abort();
    Debug::ClearLines();
    return 0;
}
