#pragma once

#include "platform/core/Component.h"

// Keeps a strip of the interface just above the banner advertisement. The
// banner's height is in screen pixels (50 density-independent pixels), so
// in canvas units it changes with the window: the strip's bottom is kept
// `gap` units above the banner's top. Until a banner has loaded, and while
// none can, it keeps room for the standard one, so that nothing jumps when
// one arrives.
class AboveBanner : public ComponentOf<AboveBanner> {
public:
    const char* TypeName() const override { return "AboveBanner"; }
    float gap = 10; // canvas units

    // The banner's height in canvas units on a screen `screenHeight` pixels
    // high whose canvas is `referenceHeight` units high.
    static float BannerUnits(float screenHeight, float referenceHeight);

protected:
    void Start() override { Place(); }
    void Update() override { Place(); }

private:
    void Place();
};
