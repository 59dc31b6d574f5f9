/*
 * Repaints both choices from the stored setting and keeps the value it read, so the dump reports
 * what was last drawn and not what is stored by then.
 */
#include "content/scene/AdChoiceMarks.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

void AdChoiceMarks::Show()
{
    m_shown = AdManager::StoredChoice();
    ShowChoice(personalised, m_shown == AdManager::AdsChoice::Personalised);
    ShowChoice(nonPersonalised, m_shown == AdManager::AdsChoice::NonPersonalised);
}

// Parts left null are skipped, so a choice may lack a tick, a label or a shade.
void AdChoiceMarks::ShowChoice(const Choice& choice, bool chosen) const
{
    if (choice.face)
        choice.face->sprite = chosen ? chosenArt : plainArt;
    // This runs every frame, so the tick is switched only when its state really differs.
    if (choice.tick && choice.tick->activeSelf() != chosen)
        choice.tick->SetActive(chosen);
    if (choice.label)
        choice.label->color = chosen ? chosenInk : plainInk;
    // The plain choice's word has no shade beneath it.
    if (choice.shade)
        choice.shade->color = chosen ? chosenShade : Color {0, 0, 0, 0};
}

void AdChoiceMarks::Describe(DumpFields& out) const
{
    const char* shown = m_shown == AdManager::AdsChoice::Personalised ? "\"personalised\""
        : m_shown == AdManager::AdsChoice::NonPersonalised          ? "\"non-personalised\""
                                                                    : "\"none\"";
    out.Set("shownChoice", shown);
}
