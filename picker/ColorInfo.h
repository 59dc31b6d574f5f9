#pragma once

#include "canvas/PaintModes.h"
#include "platform/core/Component.h"
#include "platform/ui/PointerEvents.h"

#include <cstdint>

// One swatch of a palette strip. The strip's layout writes which swatch it
// is and of which kind of paint; a tap on it snaps the carousel there.
class ColorInfo : public ComponentOf<ColorInfo>, public IPointerClickHandler {
public:
    const char* TypeName() const override { return "ColorInfo"; }

    int32_t ID = 0;
    DrawMode drawMode = DrawMode::Default;

    // Snaps the carousel to this swatch and makes it the paint.
    void Set();

    // The tap. The event system gives it only to a press that did not turn
    // into a drag, so flicking the strip never picks the swatch under it.
    void OnPointerClick(const PointerEventData& data) override;
    void Describe(DumpFields& out) const override;
};
