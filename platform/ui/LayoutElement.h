#pragma once

#include "platform/core/Component.h"

// Tells the layout group of its parent how to treat this object.
class LayoutElement : public ComponentOf<LayoutElement> {
public:
    const char* TypeName() const override { return "LayoutElement"; }

    // Left where it is: a badge or a backdrop among the cells.
    bool ignoreLayout = false;
    // Canvas units; negative means "no preference". A grid gives every cell
    // its cell size and does not read these.
    float preferredWidth = -1;
    float preferredHeight = -1;

    // Whether a layout group should skip this object (the marker counts only
    // while enabled).
    static bool IsIgnored(const GameObject& object);
    void Describe(DumpFields& out) const override;
};
