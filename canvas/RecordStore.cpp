/*
 * Carries a picture's recording between its encoded bytes and Base64 text in the preference store.
 * Reading keeps two outcomes apart: no value gives nullopt, while text that fails Base64 gives a
 * default Decoded. Both directions build the key with RecordKey, so they meet at the same entry.
 */
#include "canvas/RecordStore.h"

#include "platform/codec/Base64.h"
#include "platform/core/Log.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"

std::string RecordKey(int pictureNumber) { return "record_" + std::to_string(pictureNumber); }

std::optional<ColouringRecord::Decoded> ReadRecordFromStore(int pictureNumber)
{
    PreferenceStore* prefs = Services().prefs;
    const std::string key = RecordKey(pictureNumber);
    if (!prefs || !prefs->HasKey(key))
        return std::nullopt;
    const std::string text = prefs->GetString(key);
    // An empty value counts as no recording, not as a damaged one.
    if (text.empty())
        return std::nullopt;
    auto bytes = Base64Decode(text);
    if (!bytes) {
        Debug::Log("The recording " + key + " is not Base64; the picture's colouring is recorded afresh");
        return ColouringRecord::Decoded {};
    }
    return ColouringRecord::Decode(*bytes);
}

void WriteRecordToStore(int pictureNumber, const ColouringRecord& record)
{
    PreferenceStore* prefs = Services().prefs;
    // Without a store the recording is dropped before any encoding is done.
    if (!prefs)
        return;
    std::string text = Base64Encode(record.Encode());
    if (text.size() > kMaxStoredRecordChars)
        Debug::Log("The recording of picture " + std::to_string(pictureNumber) + " takes " + std::to_string(text.size())
            + " characters, more than it should; it is stored all the same");
    prefs->SetString(RecordKey(pictureNumber), text);
}
