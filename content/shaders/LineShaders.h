#pragma once

#include <memory>

struct Shader;

// Stroke shaders for LineRenderer (its header says what a span carries):
// each span is shaded in its vertex colour (the line's colour there, opacity
// already scaled by the anti-aliased coverage), faded towards the stroke's
// edge by "_Softness": 0 (or unset) keeps the stroke solid up to its
// anti-aliased rim, 1 fades it smoothly all the way from the centre line,
// values between fade that outer fraction of the half-width. Targets are
// taken as opaque, as camera targets are cleared opaque: colour is mixed
// without dividing by the destination's alpha, which moves towards opaque.

// Blends the stroke over what is behind it (the white core of a neon line).
std::shared_ptr<const Shader> LineShader();

// Adds the stroke onto what is behind it, scaled by its opacity, so crossing
// strokes brighten towards white (the coloured glow of a neon line).
std::shared_ptr<const Shader> LineAdditiveShader();
