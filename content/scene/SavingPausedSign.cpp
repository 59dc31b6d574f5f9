/*
 * Polls the preference store on each update and switches the badge only when its state differs;
 * with no store, the badge is hidden.
 */
#include "content/scene/SavingPausedSign.h"

#include "platform/core/GameObject.h"
#include "platform/services/Services.h"
#include "platform/store/PreferenceStore.h"

void SavingPausedSign::Update()
{
    if (!Badge)
        return;
    PreferenceStore* prefs = Services().prefs;
    bool paused = prefs && prefs->IsSavingPaused();
    if (Badge->activeSelf() != paused)
        Badge->SetActive(paused);
}

void SavingPausedSign::RemapReferences(const CloneMap& map) { map.Remap(Badge); }
