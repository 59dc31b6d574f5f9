#pragma once

// Pages such as a family brings: a scanned drawing and a photo, made here
// from a few closed shapes so that a test knows every region the converted
// line art must keep closed. Coordinates are the texture's (row 0 at the
// bottom); every shape lies well inside the page and apart from the others.

#include "platform/core/Random.h"
#include "platform/graphics/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

struct SampleShape {
    enum class Kind { Circle, RoundBox, Triangle };
    Kind kind = Kind::Circle;
    float cx = 0, cy = 0;
    // Circle: radius a. RoundBox: half width a, half height b, corner radius
    // b / 3. Triangle: circumradius a, pointing up.
    float a = 0, b = 0;

    // Signed distance from (x, y) to the outline: negative inside. Exact for
    // circles and boxes; for the triangle exact inside, a little short
    // outside near its corners.
    float Distance(float x, float y) const
    {
        float dx = x - cx, dy = y - cy;
        switch (kind) {
        case Kind::Circle:
            return std::hypot(dx, dy) - a;
        case Kind::RoundBox: {
            float r = b / 3.0f;
            float qx = std::fabs(dx) - (a - r), qy = std::fabs(dy) - (b - r);
            float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
            return outside + std::min(std::max(qx, qy), 0.0f) - r;
        }
        case Kind::Triangle: {
            float d = -1e9f;
            for (int k = 0; k < 3; ++k) {
                // Outward normals at 90 + 120 k degrees... of the edges facing
                // down and to both sides.
                float angle = static_cast<float>(M_PI) * (-0.5f + 2.0f * static_cast<float>(k) / 3.0f);
                float nx = std::cos(angle), ny = std::sin(angle);
                d = std::max(d, dx * nx + dy * ny - a / 2.0f);
            }
            return d;
        }
        }
        return 0;
    }
    bool Inside(float x, float y, float grow = 0) const { return Distance(x, y) < grow; }
    // A point along the outline, t in 0..1, for cutting gaps.
    void OutlinePoint(float t, float* x, float* y) const
    {
        float angle = 2.0f * static_cast<float>(M_PI) * t;
        // March inwards from far along the ray to the outline.
        float lo = 0, hi = 4 * std::max(a, b) + 4;
        for (int i = 0; i < 40; ++i) {
            float mid = (lo + hi) / 2;
            (Distance(cx + mid * std::cos(angle), cy + mid * std::sin(angle)) < 0 ? lo : hi) = mid;
        }
        *x = cx + lo * std::cos(angle);
        *y = cy + lo * std::sin(angle);
    }
};

struct PageSample {
    Texture picture { 1, 1 };
    std::vector<SampleShape> shapes;
    // Where specks of dust were scattered on a drawing's paper.
    std::vector<std::pair<int, int>> specks;
};

// Six shapes in a 3 x 2 grid, each a good part of its cell.
inline std::vector<SampleShape> SampleShapes(int width, int height)
{
    std::vector<SampleShape> shapes;
    const float cellW = static_cast<float>(width) / 3.0f, cellH = static_cast<float>(height) / 2.0f;
    const float size = std::min(cellW, cellH) * 0.3f;
    const SampleShape::Kind kinds[6] = { SampleShape::Kind::Circle, SampleShape::Kind::RoundBox,
        SampleShape::Kind::Triangle, SampleShape::Kind::RoundBox, SampleShape::Kind::Triangle, SampleShape::Kind::Circle };
    for (int i = 0; i < 6; ++i) {
        SampleShape shape;
        shape.kind = kinds[i];
        shape.cx = cellW * (static_cast<float>(i % 3) + 0.5f);
        shape.cy = cellH * (static_cast<float>(i / 3) + 0.5f);
        shape.a = shape.kind == SampleShape::Kind::RoundBox ? size * 1.3f : size;
        shape.b = size * 0.8f;
        if (shape.kind == SampleShape::Kind::Triangle)
            shape.a = size * 1.2f;
        shapes.push_back(shape);
    }
    return shapes;
}

// Roughly normal noise of the given spread, from three uniform draws.
inline float Noise(Random& random, float spread)
{
    return (random.Range(-1.0f, 1.0f) + random.Range(-1.0f, 1.0f) + random.Range(-1.0f, 1.0f)) * spread;
}

inline uint8_t Clamp8(float v)
{
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

// A pen drawing on off-white paper as a phone or scanner takes it: the
// light falling off across the page, grain, ink a little soft at its edges,
// dust, and two gaps of `gap` pixels cut in every outline.
inline PageSample ScannedDrawing(int width, int height, float gap, uint64_t seed, float lineWidth = 3.0f)
{
    PageSample sample;
    sample.picture = Texture(width, height);
    sample.shapes = SampleShapes(width, height);
    Random random(seed);
    // Gaps: along the outline's tangent at a point, everything within gap / 2
    // of it is paper, so a straight stretch loses at most `gap` pixels.
    struct Cut {
        float x, y, tx, ty;
    };
    std::vector<Cut> cuts;
    for (const SampleShape& shape : sample.shapes) {
        for (float t : { 0.13f, 0.61f }) {
            Cut cut {};
            shape.OutlinePoint(t, &cut.x, &cut.y);
            float gx = shape.Distance(cut.x + 0.5f, cut.y) - shape.Distance(cut.x - 0.5f, cut.y);
            float gy = shape.Distance(cut.x, cut.y + 0.5f) - shape.Distance(cut.x, cut.y - 0.5f);
            float length = std::max(std::hypot(gx, gy), 1e-6f);
            cut.tx = -gy / length;
            cut.ty = gx / length;
            cuts.push_back(cut);
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            float light = 0.82f + 0.18f * px / static_cast<float>(width);
            float ink = 0.0f;
            for (const SampleShape& shape : sample.shapes) {
                float d = std::fabs(shape.Distance(px, py));
                ink = std::max(ink, std::clamp(lineWidth / 2.0f + 0.5f - d, 0.0f, 1.0f));
            }
            for (const Cut& cut : cuts) {
                float along = (px - cut.x) * cut.tx + (py - cut.y) * cut.ty;
                float across = (px - cut.x) * -cut.ty + (py - cut.y) * cut.tx;
                if (std::fabs(along) < gap / 2.0f && std::fabs(across) < lineWidth + 2.0f)
                    ink = 0.0f;
            }
            float paperR = 240 * light, paperG = 236 * light, paperB = 224 * light;
            float inkR = 35, inkG = 35, inkB = 48;
            float grain = Noise(random, 5.0f);
            sample.picture.SetPixel(x, y,
                Color32(Clamp8(paperR + (inkR - paperR) * ink + grain), Clamp8(paperG + (inkG - paperG) * ink + grain),
                    Clamp8(paperB + (inkB - paperB) * ink + grain), 255));
        }
    }
    // Dust: small dark dots away from the lines.
    for (int i = 0; i < 40; ++i) {
        int x = random.Range(8, width - 8), y = random.Range(8, height - 8);
        bool nearLine = false;
        for (const SampleShape& shape : sample.shapes)
            nearLine = nearLine || std::fabs(shape.Distance(static_cast<float>(x), static_cast<float>(y))) < 24.0f;
        if (nearLine)
            continue;
        sample.specks.emplace_back(x, y);
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                sample.picture.SetPixel(x + dx, y + dy, Color32(60, 60, 60, 255));
    }
    return sample;
}

// A photo of coloured things against a sky: every shape and the background
// shaded by a gradient, camera noise on top, edges softened by the lens.
inline PageSample PhotoLike(int width, int height, uint64_t seed)
{
    PageSample sample;
    sample.shapes = SampleShapes(width, height);
    Random random(seed);
    struct Paint {
        float r, g, b;
    };
    const Paint paints[6] = { { 210, 50, 40 }, { 40, 150, 60 }, { 240, 200, 40 }, { 40, 60, 150 }, { 230, 120, 30 },
        { 120, 40, 130 } };
    std::vector<float> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            float t = py / static_cast<float>(height);
            Paint c { 110 + 90 * t, 150 + 70 * t, 205 + 35 * t }; // sky, lighter upwards
            for (size_t i = 0; i < sample.shapes.size(); ++i) {
                const SampleShape& shape = sample.shapes[i];
                if (!shape.Inside(px, py))
                    continue;
                // Lit from the top left: darker away from it.
                float shade = 1.0f - 0.35f * std::clamp(((px - shape.cx) - (py - shape.cy)) / (3.0f * shape.a) + 0.5f, 0.0f, 1.0f);
                c = { paints[i].r * shade, paints[i].g * shade, paints[i].b * shade };
            }
            size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
            rgb[at] = c.r;
            rgb[at + 1] = c.g;
            rgb[at + 2] = c.b;
        }
    }
    sample.picture = Texture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float sum[3] = { 0, 0, 0 };
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int sx = std::clamp(x + dx, 0, width - 1), sy = std::clamp(y + dy, 0, height - 1);
                    size_t at = (static_cast<size_t>(sy) * static_cast<size_t>(width) + static_cast<size_t>(sx)) * 3;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += rgb[at + static_cast<size_t>(c)];
                }
            sample.picture.SetPixel(x, y,
                Color32(Clamp8(sum[0] / 9 + Noise(random, 7.0f)), Clamp8(sum[1] / 9 + Noise(random, 7.0f)),
                    Clamp8(sum[2] / 9 + Noise(random, 7.0f)), 255));
        }
    }
    return sample;
}
