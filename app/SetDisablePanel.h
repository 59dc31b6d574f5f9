#pragma once

#include "platform/core/Component.h"

#include <functional>

class Image;
class CanvasGroup;

// The full-screen fader: fades the whole screen out and in around screen
// changes and blocks pointer input while a transition plays.
//
//   clear, not blocking --FadeOut--> fading out (blocking) --opacity 1--> callback, opaque
//   opaque (blocking) --FadeIN--> fading in (still blocking) --opacity 0--> clear, not blocking
class SetDisablePanel : public ComponentOf<SetDisablePanel> {
public:
    const char* TypeName() const override { return "SetDisablePanel"; }

    Image* m_Image = nullptr;
    // Seconds of one full fade; each frame moves the opacity by deltaTime / Speed.
    float Speed = 0.5f;
    bool m_Fading = false;

    void FadeIN();
    void FadeOut(std::function<void()> CallBack);
    void blocksRaycasts(bool State);
    bool isBlockRaycast() const;

    // The overlay's opacity (the group's alpha).
    float Opacity() const;
    void RemapReferences(const CloneMap& map) override;

protected:
    void Awake() override;

private:
    Routine FadeInRoutine();
    Routine FadeOutRoutine(std::function<void()> callBack);
    CanvasGroup* Group() const;
};
