#pragma once

#include "platform/graphics/Gradient.h"
#include "platform/graphics/Renderer.h"

#include <cstdint>
#include <span>
#include <vector>

// Draws a polyline through its positions as a thick stroke with round joins
// and round caps, with pass 0 of its material. A line of one point, or of
// points that all coincide, is a round dot of the start width.
//
// Width and colour change along the line by the fraction of its length
// drawn so far (0 at the first point, 1 at the last): the width goes
// linearly from startWidth to endWidth (world units), the colour follows
// colorGradient.
//
// Each covered pixel is shaded once, even where the line crosses itself.
// The pixels of a row go to the pass in runs over which
//   uv0 + i * uvStep   is, at pixel i of the run, (u, v): u the fraction of
//                      the length at the nearest point of the line, v the
//                      distance from the centre line in half-widths (0 on
//                      it, 1 at the stroke's edge, a little over 1 on the rim
//                      that the anti-aliasing softens);
//   vertexColor        is the gradient's colour there, its opacity
//                      multiplied by the pixels' anti-aliased coverage.
// A run holds pixels of one coverage whose u and v change linearly to
// within a hundredth and whose colours (256 steps along the gradient) lie
// within two steps of the run's; the soft rim comes one pixel at a time.
// The pass does the blending (content/shaders/LineShaders.h).
//
// Which pixels a line covers is worked out again only when the line looks
// different in the target (points, widths, view or target size changed), so
// the finished strokes of a drawing cost only their shading. A line that two
// cameras see differently is worked out for each of them, every frame.
class LineRenderer : public ComponentOf<LineRenderer, Renderer> {
public:
    const char* TypeName() const override { return "LineRenderer"; }

    int positionCount() const { return static_cast<int>(m_positions.size()); }
    // New positions start at the origin; a smaller count drops the last ones.
    // A negative count is logged and taken as 0.
    void SetPositionCount(int count);
    // An index outside 0..positionCount-1 is logged and ignored (GetPosition
    // then returns the origin).
    void SetPosition(int index, Vector3 position);
    Vector3 GetPosition(int index) const;
    // Sets the first positions from `positions`: as many as both have. The
    // count does not change, so set it first.
    void SetPositions(std::span<const Vector3> positions);
    std::span<const Vector3> positions() const { return m_positions; }

    // The colours at the two ends are the gradient's. Setting either makes
    // the gradient a plain blend from the start colour to the end colour
    // (the other end keeps its colour); setting the gradient replaces both.
    // Whichever was set last is what the line shows.
    Color startColor() const { return m_colorGradient.Evaluate(0); }
    Color endColor() const { return m_colorGradient.Evaluate(1); }
    void SetStartColor(Color color);
    void SetEndColor(Color color);
    const Gradient& colorGradient() const { return m_colorGradient; }
    void SetColorGradient(Gradient gradient);

    // World units across; negative widths draw as 0.
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    // False: positions are in the object's space (moved by its position and
    // scaled by its scale); widths stay in world units either way.
    bool useWorldSpace = true;

    // Around the positions, widened by half the larger width.
    Bounds bounds() const override;
    void Render(RenderContext& context) const override;
    void Describe(DumpFields& out) const override;

private:
    // The runs of pixels the line covers in a target, for the line as it was
    // last laid out in pixels.
    struct Coverage {
        struct Run {
            int y;
            int x0;
            int count;
            uint16_t color; // into the colour table
            float coverage;
            Vector2 uv0; // as the pass gets them
            Vector2 uvStep;
        };
        // What the runs were made from.
        std::vector<Vector2> points;
        float startRadius = 0;
        float endRadius = 0;
        int width = 0;
        int height = 0;

        std::vector<Run> runs;
    };

    Vector3 ToWorld(Vector3 position) const;
    void InvalidateColors() { m_colorTable.clear(); }
    void Rasterize(Coverage& out) const;

    std::vector<Vector3> m_positions;
    Gradient m_colorGradient = Gradient::Blend(Color::White(), Color::White());
    // The gradient sampled along the line, made on the first draw after a
    // colour change so that pixels never walk the keys.
    mutable std::vector<Color> m_colorTable;
    mutable Coverage m_coverage;
};
