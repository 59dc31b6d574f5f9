#pragma once

#include <memory>

struct Shader;

// Night skies whose stars twinkle. Only the twinkling changes from frame to
// frame, so each row of the sky is kept (per row of the target, for the
// same span, material, textures and texture versions) and only the star
// pixels are worked out again; a new upload of a texture (Apply), or a new
// target size, makes the sky afresh.

// The glow screen's: "_MainTex" stretched over the quad (bilinear), and
// where "_StarBackgroundTex" is opaque the stars brighten towards white on
// their own beats.
std::shared_ptr<const Shader> StarrySkyShader();

// The fireworks screen's: "_MainTex", made at the screen's size so that
// each pixel shows one texel (nearest). A texel that is not opaque is a
// star, its alpha its twinkle phase; twinkling only ever brightens, so the
// dark sky round a star never flickers.
std::shared_ptr<const Shader> TwinklingSkyShader();
