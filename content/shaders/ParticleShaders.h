#pragma once

#include <memory>

struct Shader;

// Particle shaders for ParticleRenderer. Each pass draws "_MainTex" over the
// particle's square, multiplied by the particle colour; without a texture it
// draws a round dot, opaque at the centre and fading smoothly to nothing at
// the square's inscribed circle. Textures are filtered per their filterMode
// with clamped edges (a sprite never tiles) and premultiplied before
// filtering, so transparent texels leave no dark fringe; that copy is made
// again after the texture's Apply, so call Apply after changing its pixels.
// Targets are taken as opaque, as camera targets are cleared opaque: colour
// is mixed without dividing by the destination's alpha, which moves towards
// opaque.

// Blends particles over what is behind them (smoke, confetti, bursts).
std::shared_ptr<const Shader> ParticleSoftShader();

// Adds particles onto what is behind them, scaled by their opacity, so
// overlapping sparks brighten towards white (fireworks, glows).
std::shared_ptr<const Shader> ParticleAdditiveShader();
