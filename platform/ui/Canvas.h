#pragma once

#include "platform/core/Component.h"

class RectTransform;

// The root of a screen-space interface. The canvas is scaled so that its
// height is always `referenceHeight` units; its width follows the screen's
// aspect ratio.
class Canvas : public ComponentOf<Canvas> {
public:
    const char* TypeName() const override { return "Canvas"; }

    float referenceHeight = 1200;
    int sortingOrder = 0;

    // Fits the canvas to the screen; the renderer and the event system call
    // this every frame before they use any rectangle.
    void FitToScreen(int screenWidth, int screenHeight);
    float ScaleFactor() const { return m_scale; }
    RectTransform& rectTransform() const;

private:
    float m_scale = 1;
};

// Clips the drawing and the pointer hits of its subtree to its rectangle.
class RectMask2D : public ComponentOf<RectMask2D> {
public:
    const char* TypeName() const override { return "RectMask2D"; }
};
