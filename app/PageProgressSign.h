#pragma once

#include "platform/core/Component.h"
#include "platform/ui/PointerEvents.h"

#include <memory>

class ConversionProgress;
class Image;

// Over a gallery tile whose own page is still being made into line art: a
// ring that fills as the work goes on, breathing gently so that it looks
// alive while a step takes long, with no word to read. The sign covers the
// whole tile and takes its taps: a page that is not ready does not open; the
// ring wobbles, and the page is moved to the front of the work.
class PageProgressSign : public ComponentOf<PageProgressSign>, public IPointerClickHandler {
public:
    const char* TypeName() const override { return "PageProgressSign"; }

    // The ring's image (scene).
    Image* ring = nullptr;

    // Shows the sign for the work `progress` reports on.
    void Show(std::shared_ptr<const ConversionProgress> progress);
    void Hide();
    bool IsShowing() const;
    // How full the ring is drawn, 0 to 1.
    float ShownFraction() const;

    void OnPointerClick(const PointerEventData& data) override;
    void RemapReferences(const CloneMap& map) override;
    void Describe(DumpFields& out) const override;

protected:
    void Update() override;

private:
    void Draw();

    std::shared_ptr<const ConversionProgress> m_progress;
    // The ring is drawn in this many steps; -1 until first drawn.
    int m_drawnStep = -1;
    float m_breath = 0;
};
