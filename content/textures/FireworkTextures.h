#pragma once

#include <memory>
#include <vector>

class Texture;

// The fireworks screen's pictures, drawn in code so that they are the same
// on every run.
namespace FireworkTextures {
// Particle pictures, 64 x 64, white on clear with anti-aliased edges and a
// faint halo; the particle colour tints them.
[[nodiscard]] std::shared_ptr<Texture> Star();       // five points, one up
[[nodiscard]] std::shared_ptr<Texture> Spark();      // four thin rays round a bright core
[[nodiscard]] std::shared_ptr<Texture> Heart();
[[nodiscard]] std::shared_ptr<Texture> Ring();
[[nodiscard]] std::shared_ptr<Texture> GlitterDot(); // a soft dot with a hard bright core
// The five above, in that order.
[[nodiscard]] std::vector<std::shared_ptr<Texture>> ParticlePictures();

// The sky behind the fireworks, `width` x `height` (at least 16 x 16): deep
// blue darkening upwards over a dusky horizon, a crescent moon, stars, and a
// city skyline along the bottom with a few lit windows. Opaque everywhere
// except on the stars: there the alpha (0..254) is the phase of the star's
// twinkle, over the 255 steps of one cycle, for the sky's shader to use.
[[nodiscard]] std::shared_ptr<Texture> NightSky(int width, int height);
}
