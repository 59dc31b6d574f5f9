#pragma once

#include "platform/core/Math.h"
#include "platform/graphics/Texture.h"

#include <memory>

// A rectangle of a texture shown by UI images; the texture is shared with
// every sprite and image that uses it.
struct Sprite {
    std::shared_ptr<Texture> texture;
    Rect rect;          // in texture pixels
    Vector2 pivot {0.5f, 0.5f};

    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot)
    {
        auto s = std::make_shared<Sprite>();
        s->texture = std::move(texture);
        s->rect = rect;
        s->pivot = pivot;
        return s;
    }
    // A sprite over the whole texture, pivot at the centre.
    static std::shared_ptr<Sprite> Whole(std::shared_ptr<Texture> texture)
    {
        Rect r {0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
        return Create(std::move(texture), r, {0.5f, 0.5f});
    }
    // The rectangle as texture coordinates (0..1, v up).
    Rect UV() const
    {
        float w = static_cast<float>(texture->Width()), h = static_cast<float>(texture->Height());
        return {rect.x / w, rect.y / h, rect.width / w, rect.height / h};
    }
};
