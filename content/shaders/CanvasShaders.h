#pragma once

#include <memory>

struct Shader;

// The brush material's shader. Pass 0 paints a stroke segment ("_From" to
// "_To", radius "_Rad", canvas pixels) in the vertex colour, or in
// "_PatternTex" tiled in canvas pixels when "_UsePattern" is 1. The soft
// brush ("_isBrush" 1) fades over its rim by "_Hardness"; the other tools cut
// a hard edge. Paint is multiplied by the line art ("_Outline"), so outline
// pixels keep their colour and anti-aliased outline edges blend into the
// paint instead of being covered.
std::shared_ptr<const Shader> BrushShader();

// The display quad's shader: shows the colour layer ("_MainTex") and, where
// the star layer ("_StarBackgroundTex") is opaque, twinkling glitter, both
// through the zoom and pan of the canvas's view (CanvasView's property).
std::shared_ptr<const Shader> CanvasDisplayShader();
