#pragma once

#include "canvas/Painter.h"
#include "content/shaders/CanvasShaders.h"
#include "platform/core/Engine.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/RenderTexture.h"

#include <gtest/gtest.h>

// A painter on its own, outside any screen: an outline picture, a colour
// layer holding it, a blank star layer and the real brush material, so fills
// and strokes can be called directly and their pixels checked.
class PainterFixture : public ::testing::Test {
protected:
    void Load(const Texture& outline)
    {
        painter = &engine.CreateObject("Painter").AddComponent<Painter>();
        int w = outline.Width(), h = outline.Height();
        painter->OriginalTexture = std::make_shared<Texture>(outline);
        painter->FinalRendererTexture = std::make_shared<RenderTexture>(w, h);
        painter->StarRendererTexture = std::make_shared<RenderTexture>(w, h);
        Graphics::Blit(outline, *painter->FinalRendererTexture);
        painter->Mat = std::make_shared<Material>(BrushShader());
        painter->Mat->SetFloat("_isBrush", 1);
        painter->StarTexture = std::make_shared<Texture>(w, h);
        painter->DefaultStarPixels.assign(static_cast<size_t>(w * h), Color32 {255, 255, 255, 0});
        painter->StarTexture->SetPixels32(painter->DefaultStarPixels);
        painter->StarTexutrePixels = painter->DefaultStarPixels;
        painter->LoadOutline(outline.GetPixels32(), w, h);
    }
    // The bucket at pixel (x, y), as a press with the bucket does it.
    void Bucket(int x, int y, Color colour)
    {
        painter->mode = Mode::FloodFill;
        painter->PaintColor = colour;
        painter->CreateAreaLock(x, y);
        Vector2 p {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
        painter->PaintLine(p, p, static_cast<float>(painter->texWidth * painter->texHeight));
    }
    Color32 ColourAt(int x, int y) const { return painter->FinalRendererTexture->GetPixel(x, y); }

    Engine engine;
    Painter* painter = nullptr;
};
