#pragma once

#include "platform/core/Math.h"

#include <memory>
#include <vector>

class Texture;

// The palette's pictures and decoration, drawn in code so that they are
// the same on every run. Tiles are opaque and seamless (they repeat in the
// brush across the canvas); the rest are white shapes on clear, tinted by
// the image that shows them.
namespace SwatchTextures {
// 18 sparkly glitter tiles, 64 x 64: gold, silver, pink, blue, green,
// purple, rainbow, then red, orange, yellow, turquoise, lilac, mint, copper,
// rose gold, navy, lime and pearl.
[[nodiscard]] std::vector<std::shared_ptr<Texture>> Glitters();
// 18 pattern tiles, 128 x 128: stripes, dots, checks, hearts, stars,
// zigzag, waves, flowers and diamonds, each in two colourings (all nine in
// the first, then all nine in the second).
[[nodiscard]] std::vector<std::shared_ptr<Texture>> Patterns();
// Three four-pointed sparkles on clear, 128 x 128: the mark of an
// animated-glitter swatch.
[[nodiscard]] std::shared_ptr<Texture> Sparkles();
// `surround` outside a centred disc, clear inside, 128 x 128: laid over a
// square swatch picture, it rounds it off against a background of that
// colour.
[[nodiscard]] std::shared_ptr<Texture> SwatchFrame(Color surround);
// A round ring, 128 x 128, white.
[[nodiscard]] std::shared_ptr<Texture> SelectionRing();
// A round glow, 128 x 128, white: solid in the middle, soft at the rim.
[[nodiscard]] std::shared_ptr<Texture> Glow();
// White, opaque at one end and clear at the other, 4 x 64.
enum class FadeEnd { Bottom, Top };
[[nodiscard]] std::shared_ptr<Texture> Fade(FadeEnd opaqueEnd);
}
