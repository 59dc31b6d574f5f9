#pragma once

#include <memory>

struct Shader;

// The glow screen's night sky: "_MainTex" stretched over the quad (bilinear),
// and where "_StarBackgroundTex" is opaque the stars twinkle, brightening
// towards white on their own beats. Only the twinkling changes from frame to
// frame, so each row of the stretched sky is kept (per row of the target,
// for the same span, textures and texture versions) and only the star
// pixels are worked out again; a new upload of either texture (Apply), or a
// new target size, stretches the sky afresh.
std::shared_ptr<const Shader> StarrySkyShader();
