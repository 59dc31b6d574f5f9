#pragma once

#include "platform/graphics/Renderer.h"

#include <cstdint>
#include <vector>

class BandLayer;
class ParticleSystem;

// Draws the particles of the ParticleSystem on the same object, oldest
// first, as squares facing the camera, CurrentSize world units across,
// with pass 0 of its material. Each covered row of a square is one span
// call: a pixel is covered when its centre lies in the square (left and
// bottom edges in, right and top out), uv runs 0..1 over the square from
// its bottom-left, and the particle's current colour is the vertex colour.
// A particle smaller than a pixel still shows, as the one pixel under its
// centre with its opacity scaled by the area it covers, so distant sparks
// fade instead of flickering in and out.
//
// A BandLayer may hold the renderer (BandLayer::Add); then the layer draws
// it and its own Render draws nothing.
class ParticleRenderer : public ComponentOf<ParticleRenderer, Renderer> {
public:
    const char* TypeName() const override { return "ParticleRenderer"; }

    // Around the live particles at their current size.
    Bounds bounds() const override;
    void Render(RenderContext& context) const override;

protected:
    void OnDestroy() override;

private:
    friend class BandLayer;

    // One particle's square in target pixels: columns x0..x1 and rows y0..y1
    // (the ends left out), v at a row from its bottom edge.
    struct Square {
        int x0, x1, y0, y1;
        float u0;
        float bottom;
        float step; // uv per pixel; 0 for a particle under a pixel
        bool lone; // smaller than a pixel: its one pixel is sampled at the centre
        Color tint;
    };
    // Where the particles land in one target, worked out before any row is
    // drawn, so that the rows can then be drawn in bands on any thread.
    // Not handed on to copies.
    struct Laid {
        SpanFunction pass = nullptr;
        std::vector<Square> squares; // oldest first
        int64_t area = 0;            // pixels covered, counting overlaps
        int lowest = 0;              // rows reached, both included
        int highest = -1;
        Laid() = default;
        Laid(const Laid&) {}
        Laid& operator=(const Laid&) { return *this; }
    };
    struct LayerLink {
        BandLayer* layer = nullptr;
        LayerLink() = default;
        LayerLink(const LayerLink&) {}
        LayerLink& operator=(const LayerLink&) { return *this; }
    };

    const ParticleSystem* System() const;
    // Lays the particles out in the context's target; false when nothing
    // shows there.
    bool Lay(const RenderContext& context) const;
    // Draws rows first..end (end left out) of what Lay laid out: every
    // pixel meets the particles in the same order however the rows are
    // shared out.
    void DrawRows(const RenderContext& context, int first, int end) const;

    mutable Laid m_laid;
    LayerLink m_layer;
};
