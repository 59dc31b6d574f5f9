#pragma once

#include "platform/core/Liveness.h"
#include "platform/core/Math.h"
#include "platform/graphics/Raster.h"
#include "platform/ui/UiRenderer.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class Canvas;
class Texture;

// Composes each frame as RenderTargetCanvases, RenderCameras and
// RenderCanvases would in turn, but draws again only what changed since the
// frame before:
//   1. A canvas with a target texture is drawn again when any of its
//      graphics would draw differently, when its target changed since it
//      drew into it (a new size, someone else drawing into it), or when a
//      pass read the time while it drew.
//   2. The world (cameras and renderers) is drawn again, aside, when
//      anything it reads changed or a pass read the time while it drew; the
//      pixels where it came out different count as changed, and the
//      interface is drawn again over those.
//   3. Otherwise only the interface's changes are drawn: the pixels of the
//      graphics that draw differently, appeared or went, and of those whose
//      pass read the time the last time they drew, over a copy of the world
//      as it was last drawn.
// A frame in which nothing changed costs a walk over the scene and no
// drawing; its ChangedAreas are empty, so there is nothing to present.
//
// What a graphic or renderer draws from is told by RenderSignature: a
// graphic names its inputs (Graphic::AddDrawInputs), the world renderer
// those of renderers and cameras (AddWorldInputs), textures by version
// (Texture::Apply) and materials by revision.
class FrameComposer {
public:
    enum class Mode {
        Changes,    // draw what changed
        EveryFrame, // draw everything every frame, as the plain renderers do
    };

    // `background` is what the framebuffer shows where nothing draws.
    explicit FrameComposer(Color32 background) : m_background(background) {}

    void SetMode(Mode mode);
    Mode mode() const { return m_mode; }
    // Brings `frame` up to date with the scene. The first call, and the first
    // after a change of mode or of the frame, draws everything.
    void Compose(Texture& frame);
    // The parts of the frame the last Compose changed, in frame pixels
    // (origin bottom-left), not overlapping one another; empty when the
    // frame shows the same picture as before.
    std::span<const IntRect> ChangedAreas() const { return m_changed; }

private:
    struct TargetRecord {
        const Canvas* canvas = nullptr;
        Liveness life;
        const Texture* target = nullptr;
        uint64_t signature = 0;
        uint64_t targetVersion = 0;
        bool readTime = false;
    };

    void ComposeTargetCanvases(bool everything);
    bool ComposeWorld(Texture& frame, bool everything);
    void ComposeInterface(Texture& frame, bool everything);
    void FindChangedAreas(const IntRect& whole);
    // Whether drawing the world straight into the frame, and the whole
    // interface over it, costs less than drawing it aside and the interface
    // over its changes only (m_worldChanged, joined in m_scratchAreas as the
    // interface will be redrawn over them).
    bool DirectIsCheaper(const IntRect& whole) const;
    // Where `now` differs from `before` (the same size), row by row.
    static void FindWorldChanges(const Texture& now, const Texture& before, std::vector<IntRect>& areas);

    Color32 m_background;
    Mode m_mode = Mode::Changes;
    // Whether the frame already holds what the records below describe.
    bool m_valid = false;
    const Texture* m_frame = nullptr;
    int m_width = 0;
    int m_height = 0;

    std::vector<TargetRecord> m_targets;
    // The world as drawn last (after the draw, so the versions its own
    // drawing gave its targets count as unchanged), and the pixels it left
    // in the frame, which the interface's changes are drawn over.
    uint64_t m_world = 0;
    bool m_worldReadTime = false;
    std::unique_ptr<Texture> m_under;
    // The world drawn this frame, before it becomes m_under, and where it
    // differs from the last.
    std::unique_ptr<Texture> m_drawnWorld;
    std::vector<IntRect> m_worldChanged;
    bool m_worldWhole = false;
    // After a world change over more than half the frame that costs less to
    // draw straight into the frame than aside (the interface over all of it
    // against the comparing and the interface over the changes), this many
    // frames draw the world straight into the frame (m_worldInFrame),
    // leaving m_under stale while the world moves with time; then it is
    // compared again, to see whether its changes have become small.
    static constexpr int kDirectFramesAfterWideChange = 30;
    int m_directFrames = 0;
    bool m_worldInFrame = false;
    bool m_underStale = false;
    // The interface as drawn last, and which of its graphics read the time.
    std::vector<UiDrawItem> m_items;
    std::vector<uint8_t> m_itemReadTime;

    std::vector<UiDrawItem> m_scratchItems;
    std::vector<uint8_t> m_scratchReadTime;
    std::vector<IntRect> m_scratchAreas;
    std::vector<IntRect> m_changed;
};

// Joins areas that overlap or nearly touch, and keeps the count small, so
// each graphic is drawn once or twice rather than once per sliver. The
// result covers every pixel of the input, and its areas do not overlap; when
// they would cover nearly all of `whole`, it is `whole` alone.
void MergeAreas(std::vector<IntRect>& areas, const IntRect& whole);
