#pragma once

#include "platform/core/Component.h"

#include <memory>

class RectTransform;
class RenderTexture;

// The root of a screen-space interface. The canvas is scaled so that its
// height is always `referenceHeight` units; its width follows the screen's
// aspect ratio.
class Canvas : public ComponentOf<Canvas> {
public:
    const char* TypeName() const override { return "Canvas"; }

    float referenceHeight = 1200;
    int sortingOrder = 0;
    // Draws into this render target, one unit per pixel, instead of onto the
    // screen (an off-screen display that other parts read back). Such a
    // canvas may sit anywhere in the hierarchy; it takes no pointer hits.
    std::shared_ptr<RenderTexture> targetTexture;

    // Fits the canvas to the screen; the renderer and the event system call
    // this every frame before they use any rectangle.
    void FitToScreen(int screenWidth, int screenHeight);
    // Fits a canvas with a target texture to that target.
    void FitToTarget();
    float ScaleFactor() const { return m_scale; }
    RectTransform& rectTransform() const;

protected:
    // Rectangles are read by components as they wake, before any frame.
    void Awake() override;

private:
    float m_scale = 1;
};

// Clips the drawing and the pointer hits of its subtree to its rectangle.
class RectMask2D : public ComponentOf<RectMask2D> {
public:
    const char* TypeName() const override { return "RectMask2D"; }
};
