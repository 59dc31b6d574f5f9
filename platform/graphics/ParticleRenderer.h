#pragma once

#include "platform/graphics/Renderer.h"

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
class ParticleRenderer : public ComponentOf<ParticleRenderer, Renderer> {
public:
    const char* TypeName() const override { return "ParticleRenderer"; }

    // Around the live particles at their current size.
    Bounds bounds() const override;
    void Render(RenderContext& context) const override;

private:
    const ParticleSystem* System() const;
};
