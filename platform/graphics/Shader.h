#pragma once

#include "platform/core/Math.h"

#include <atomic>
#include <string>
#include <vector>

class Material;

// The frame time a pass is given. Reading it notes that the pixels being
// shaded change with time, so the frame composer knows that a picture made
// with it cannot be shown again as it is. Passes get the time only from
// here, never from the clock.
class ShaderTime {
public:
    constexpr ShaderTime(float seconds = 0) : m_seconds(seconds) {}
    operator float() const
    {
        // Loaded first, so the many reads of a frame share the line instead
        // of writing it from every thread.
        if (!s_read.load(std::memory_order_relaxed))
            s_read.store(true, std::memory_order_relaxed);
        return m_seconds;
    }

    // Whether any pass read its time since the last ForgetReads.
    static bool WasRead() { return s_read.load(std::memory_order_relaxed); }
    static void ForgetReads() { s_read.store(false, std::memory_order_relaxed); }

private:
    float m_seconds;
    static inline std::atomic<bool> s_read {false};
};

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
    ShaderTime time; // Time::time() when drawn, for animated shaders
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
