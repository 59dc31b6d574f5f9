#pragma once

class Texture;

// Draws every active canvas of the current scene over `target`, back to
// front. Rectangles are fitted to the target's size first.
void RenderCanvases(Texture& target);
// Draws every active canvas that has a target texture into its target,
// which is first cleared to transparent.
void RenderTargetCanvases();
