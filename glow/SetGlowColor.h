#pragma once

#include "platform/core/Component.h"
#include "platform/tween/Tween.h"
#include "platform/ui/PointerEvents.h"

// One button of the glow screen's colour list. A tap makes it the only
// selected button of the list and sets what the next strokes are drawn in:
// the gradient for the list's first button, else the tint of the button's
// image. Tapping the selected button again does nothing.
//
// The button is the object this component is on; its look comes from the
// first Image in its hierarchy and from an Animator with the bools "Normal"
// (set on every button of the list) and "Selected" (then set on this one).
class SetGlowColor : public ComponentOf<SetGlowColor>, public IPointerClickHandler {
public:
    const char* TypeName() const override { return "SetGlowColor"; }

    // How far a tap shakes the button from its place, canvas units; a list
    // leaves this much room round its buttons so the shake is not clipped.
    static constexpr float ShakeStrength = 10;

    bool isGradient = false;
    bool isSelected = false;

    // The tap, also performed from code (the glow screen selects its first
    // button each time it opens).
    void Tap();
    void OnPointerClick(const PointerEventData& data) override;
    void Describe(DumpFields& out) const override;

private:
    // A shake still running when the button is tapped again is finished
    // first, so the next one starts from the button's resting place.
    TweenHandle m_shake;
};
