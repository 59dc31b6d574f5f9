#pragma once

#include "ads/AdManager.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <memory>

class GameObject;
class Image;
class Text;
struct Sprite;

// Shows at a glance which of the ad-settings panel's two choices is in
// force: the chosen one on its highlighted art with a tick, the other plain
// with an empty slot. It follows the stored setting every frame, so it is
// right when the panel opens and changes the moment a choice is tapped
// (the panel is still closing then). Before any choice is stored, both are
// plain.
class AdChoiceMarks : public ComponentOf<AdChoiceMarks> {
public:
    const char* TypeName() const override { return "AdChoiceMarks"; }

    // One choice's parts, all inside the panel that carries this component.
    struct Choice {
        Image* face = nullptr;
        GameObject* tick = nullptr;
        Text* label = nullptr;
        Text* shade = nullptr;
    };
    Choice personalised;
    Choice nonPersonalised;
    std::shared_ptr<Sprite> chosenArt;
    std::shared_ptr<Sprite> plainArt;
    Color chosenInk = Color::White();
    Color chosenShade {0.12f, 0.53f, 0.78f, 1};
    Color plainInk {0.24f, 0.2f, 0.33f, 1};

    void Describe(DumpFields& out) const override;

protected:
    void OnEnable() override { Show(); }
    void LateUpdate() override { Show(); }

private:
    void Show();
    void ShowChoice(const Choice& choice, bool chosen) const;
    AdManager::AdsChoice m_shown = AdManager::AdsChoice::NotChosen;
};
