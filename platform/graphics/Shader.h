#pragma once

#include "platform/core/Math.h"

#include <string>
#include <vector>

class Material;

// What a pass is told about the pixels it shades: `count` consecutive pixels
// of row `y` of the target, starting at column `x0`.
struct SpanInput {
    const Material& material;
    int x0 = 0;
    int y = 0;
    int count = 0;
    // Interpolated texture coordinate at the centre of pixel x0, and its change
    // per pixel along the row. Lines carry none, so both are zero for them.
    Vector2 uv0 {};
    Vector2 uvStep {};
    Color vertexColor = Color::White();
    float time = 0; // Time::time() when drawn, for animated shaders
    int targetWidth = 0;
    int targetHeight = 0;
};

// Shades one span. `row` points at pixel x0 of row y of the target; the
// function reads and writes the `count` pixels from there and does its own
// blending.
using SpanFunction = void (*)(const SpanInput& input, Color32* row);

// A shader is named passes of span functions; Material::SetPass picks one
// for immediate drawing, and mesh renderers use pass 0.
struct Shader {
    std::string name;
    std::vector<SpanFunction> passes;
};
