#pragma once

#include "platform/core/Math.h"

#include <optional>

class RenderSignature;
class Texture;

// Renders every active enabled camera, from low to high depth (scene order
// among equals). Each clears its target (its targetTexture, or `framebuffer`
// when it has none) to its background colour if clearColor is set, then
// draws the active enabled renderers whose layer is in its cullingMask and
// whose bounds reach between its near and far planes: by sortingOrder, then
// far to near by the z of their bounds' centre, then in scene order. With a
// `background`, the framebuffer is first cleared to it unless the first
// camera drawing into it clears it anyway.
void RenderCameras(Texture& framebuffer, std::optional<Color32> background = std::nullopt);

// Adds everything RenderCameras(framebuffer, background) would read to
// `signature`: the cameras, the renderers they would draw and all those
// read (transforms, materials and the versions of their textures, meshes,
// line points, live particles, post-processes, the targets). Two calls that
// add the same draw the same pixels, except where a pass reads the time
// (ShaderTime notes that). A kind of renderer this does not know adds a value
// that never repeats, so its world is drawn every frame.
void AddWorldInputs(RenderSignature& signature, const Texture& framebuffer, std::optional<Color32> background = std::nullopt);
