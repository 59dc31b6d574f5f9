#pragma once

#include "platform/core/Component.h"
#include "platform/core/Liveness.h"
#include "platform/core/Routine.h"

#include <functional>

class Image;
class CanvasGroup;

// The full-screen fader: fades the whole screen out and in around screen
// changes and blocks pointer input while a transition plays.
//
//   clear, not blocking --FadeOut--> fading out (blocking) --opacity 1--> callback, opaque
//   opaque (blocking) --FadeIN--> fading in (still blocking) --opacity 0--> clear, not blocking
//
// A fade-in that ends while input is held (HoldInput) leaves input blocked;
// the release of the last hold frees it.
class SetDisablePanel : public ComponentOf<SetDisablePanel> {
public:
    const char* TypeName() const override { return "SetDisablePanel"; }

    // Keeps input blocked past the end of a fade-in until it is released
    // (destroyed or reset). A screen move holds one from its first step to
    // its last, so input comes free only when the last move has ended.
    class InputHold {
    public:
        InputHold() = default;
        InputHold(InputHold&& other) noexcept;
        InputHold& operator=(InputHold&& other) noexcept;
        InputHold(const InputHold&) = delete;
        InputHold& operator=(const InputHold&) = delete;
        ~InputHold() { Release(); }
        void Release();

    private:
        friend class SetDisablePanel;
        explicit InputHold(SetDisablePanel& fader);
        SetDisablePanel* m_fader = nullptr;
        Liveness m_life;
    };

    Image* m_Image = nullptr;
    // Seconds of one full fade; each frame moves the opacity by deltaTime / Speed.
    float Speed = 0.5f;
    bool m_Fading = false;

    // Both fades are routines of this component; the handle ends with the
    // fade (one frame after its last change of opacity).
    RoutineHandle FadeIN();
    RoutineHandle FadeOut(std::function<void()> CallBack);
    void blocksRaycasts(bool State);
    bool isBlockRaycast() const;

    // Blocks nothing by itself: input stays as it is until a fade-in ends
    // or the hold is released.
    [[nodiscard]] InputHold HoldInput();
    bool IsInputHeld() const { return m_state.holds > 0; }

    // The overlay's opacity (the group's alpha).
    float Opacity() const;
    void RemapReferences(const CloneMap& map) override;

protected:
    void Awake() override;

private:
    // Holds and running fade-ins belong to this fader, never to a copy.
    struct Bookkeeping {
        Bookkeeping() = default;
        Bookkeeping(const Bookkeeping&) {}
        Bookkeeping& operator=(const Bookkeeping&) { return *this; }
        int holds = 0;
        int fadesIn = 0;
    };

    Routine FadeInRoutine();
    Routine FadeOutRoutine(std::function<void()> callBack);
    void ReleaseHold();
    CanvasGroup* Group() const;

    Bookkeeping m_state;
};
