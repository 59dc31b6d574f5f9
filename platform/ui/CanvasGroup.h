#pragma once

#include "platform/core/Component.h"

#include <cstdio>

// Fades a whole subtree and decides whether it takes pointer hits and
// whether its controls can be used.
class CanvasGroup : public ComponentOf<CanvasGroup> {
public:
    const char* TypeName() const override { return "CanvasGroup"; }
    void Describe(DumpFields& out) const override
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.4g", static_cast<double>(alpha));
        out.Set("alpha", buf);
        out.Set("blocksRaycasts", blocksRaycasts ? "true" : "false");
    }

    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};
