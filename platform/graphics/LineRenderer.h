#pragma once

#include "platform/graphics/Gradient.h"
#include "platform/graphics/Renderer.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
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
//
// A line whose `redraw` is AtTheEnds and that has one width and one colour
// all along (its start and end widths equal, its gradient one colour) looks
// the same wherever it is cut, so its pixels depend only on the stretch of
// line near them: when points leave its front or join its end, only the
// rows near the change are worked out again. Its runs carry u = 0 (and a
// u step of 0), as its look does not change along it. Any other change, or
// a line that is not of one look, is worked out whole.
//
// A LineLayer or a BandLayer may hold the line (their Add); then the layer
// draws it and the line's own Render draws nothing.
class BandLayer;
class LineLayer;

class LineRenderer : public ComponentOf<LineRenderer, Renderer> {
public:
    const char* TypeName() const override { return "LineRenderer"; }

    // How much of the line a change of its positions works out again (the
    // class comment).
    enum class Redraw { Whole, AtTheEnds };

    int PositionCount() const { return static_cast<int>(m_positions.size()); }
    // New positions start at the origin; a smaller count drops the last ones.
    // A negative count is logged and taken as 0.
    void SetPositionCount(int count);
    // An index outside 0..PositionCount-1 is logged and ignored (GetPosition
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

    // Which state the positions and the colours are in: a value names one
    // state across every line (a copy keeps it, any change takes a new one),
    // so equal values mean equal contents, whichever line holds them. 0 is a
    // new line's: no positions, white all along.
    uint64_t PositionsRevision() const { return m_positionsRevision; }
    uint64_t ColorRevision() const { return m_colorRevision; }

    // World units across; negative widths draw as 0.
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    // False: positions are in the object's space (moved by its position and
    // scaled by its scale); widths stay in world units either way.
    bool useWorldSpace = true;
    Redraw redraw = Redraw::Whole;

    // Around the positions, widened by half the larger width.
    Bounds bounds() const override;
    void Render(RenderContext& context) const override;
    void Describe(DumpFields& out) const override;

protected:
    void OnDestroy() override;

private:
    friend class BandLayer;
    friend class LineLayer;

    // The rasteriser's pieces and its row walk (LineRenderer.cpp).
    struct Raster;
    // One straight stretch of the line in target pixels (LineRenderer.cpp
    // says how the pieces share the pixels out).
    struct Piece {
        float ax, ay;
        float dx, dy;
        float length;
        float invLengthSquared; // 0 for a lone point, which is a disc at a
        float ra, dr;
        float ua, du;
        float reach; // beyond this distance from the centre line nothing is covered
        float before, after;
        int firstRow, lastRow;
        int index; // of the piece's first point in the layout
    };
    // What the layout was made from: while none of it changes, neither
    // does the layout, and the points need not be laid out again.
    struct Source {
        uint64_t positions = 0; // revisions
        uint64_t colors = 0;
        float startWidth = 0;
        float endWidth = 0;
        bool worldSpace = true;
        Redraw redraw = Redraw::Whole;
        Vector3 position {}; // of the object, for positions in its space
        Vector3 scale {};
        Vector3 origin {}; // the world origin in target pixels
        float pixelsPerUnit = 0;
        int width = 0;
        int height = 0;
        bool operator==(const Source&) const = default;
    };

    // The line as the runs are made from it: its points in target pixels
    // (no two in a row the same), the radii at its ends, the target's size,
    // and whether u follows the length (false for a line of one look that
    // is worked out at its ends: its u is 0).
    struct Layout {
        std::vector<Vector2> points;
        float startRadius = 0;
        float endRadius = 0;
        int width = 0;
        int height = 0;
        bool alongLength = true;

        bool operator==(const Layout&) const = default;
    };
    // Rows first to last, both included.
    struct Rows {
        int first;
        int last;
    };
    // The line laid out anew, and what that changes of the runs made so far:
    // nothing, every run (whole), or the runs of some rows (sorted, apart).
    struct Update {
        Source source;
        Layout layout;
        std::vector<Piece> pieces; // sorted by first row; made only for a change
        bool whole = false;
        std::vector<Rows> rows;

        bool IsNone() const { return !whole && rows.empty(); }
    };
    // The runs of pixels the line covers in a target, for the line as it was
    // last laid out in pixels, in bands of kBandRows rows so that a change
    // near one end rewrites only the bands it reaches.
    struct Coverage {
        struct Run {
            int y;
            int x0;
            int count;
            uint16_t color; // into the colour table
            float coverage;
            Vector2 uv0; // as the pass gets them
            Vector2 uvStep;

            bool operator==(const Run&) const = default;
        };
        static constexpr int kBandRows = 16;
        Source source; // what the layout was made from
        Layout layout; // what the runs were made from
        std::vector<Piece> pieces; // sorted by first row
        std::vector<std::vector<Run>> bands; // band b: rows b * kBandRows on, in order
        bool made = false;

        template <class F>
        void ForEachRun(F&& f) const
        {
            for (const auto& band : bands)
                for (const Run& run : band)
                    f(run);
        }
        // The runs of rows `rows`, in order.
        template <class F>
        void ForEachRunIn(Rows rows, F&& f) const
        {
            const int lastBand = std::min(rows.last / kBandRows, static_cast<int>(bands.size()) - 1);
            for (int b = std::max(0, rows.first / kBandRows); b <= lastBand; ++b)
                for (const Run& run : bands[static_cast<size_t>(b)])
                    if (run.y >= rows.first && run.y <= rows.last)
                        f(run);
        }
    };
    // Shading a coverage needs the pass, the material it reads and the
    // colour table the runs index.
    struct Look {
        SpanFunction pass = nullptr;
        std::shared_ptr<Material> material;
        uint64_t materialRevision = 0;
        uint64_t colorRevision = 0;
        bool operator==(const Look& o) const
        {
            return pass == o.pass && material == o.material && materialRevision == o.materialRevision
                && colorRevision == o.colorRevision;
        }
    };
    // Not handed on to copies: a copy is not in any layer.
    struct LayerLink {
        LineLayer* layer = nullptr;
        BandLayer* bands = nullptr;
        LayerLink() = default;
        LayerLink(const LayerLink&) {}
        LayerLink& operator=(const LayerLink&) { return *this; }
    };

    // What bounds() is made from, and the bounds last made.
    struct BoundsSource {
        uint64_t positions = 0;
        float startWidth = 0;
        float endWidth = 0;
        bool worldSpace = true;
        Vector3 position {};
        Vector3 scale {};
        bool operator==(const BoundsSource&) const = default;
    };
    struct KeptBounds {
        BoundsSource source;
        Bounds bounds;
    };

    // Points a pass's input at one run of the coverage, in its colour.
    static void AimAt(SpanInput& input, const Coverage::Run& run, const Color* colors)
    {
        input.x0 = run.x0;
        input.y = run.y;
        input.count = run.count;
        input.uv0 = run.uv0;
        input.uvStep = run.uvStep;
        input.vertexColor = colors[run.color];
        input.vertexColor.a *= run.coverage;
    }
    Vector3 ToWorld(Vector3 position) const;
    Bounds BoundsNow() const;
    static uint64_t NextRevision();
    void InvalidateColors()
    {
        m_colorTable.clear();
        m_colorRevision = NextRevision();
    }
    // The gradient sampled along the line (made on the first draw after a
    // colour change, so that pixels never walk the keys).
    const std::vector<Color>& ColorTable() const;
    // Lays the line out in the context's target and works out what that
    // changes; false when it draws nothing there (no positions, or a view
    // it cannot be drawn in).
    bool Prepare(const RenderContext& context, Update& out) const;
    // Brings the runs to `update` (whose layout and pieces it takes).
    void Apply(Update& update) const;
    Look CurrentLook() const;
    // Prepare and Apply for the line drawing itself: false when it draws
    // nothing in the context's target; else `lit` holds the rows its runs
    // reach and `pixels` how many pixels they shade.
    bool Lay(const RenderContext& context, Rows& lit, int64_t& pixels) const;
    // Shades the runs of rows first..end (end left out) as Lay left them.
    // The runs cover each pixel once, so rows can be shaded on any thread.
    void ShadeRows(const RenderContext& context, int first, int end) const;

    // The light of runs as `look` shades them in a target of the given
    // size: forEachRun(shade) calls shade(run) for each run, which is shaded
    // into a row of transparent black and handed to sink(run, pixels). For
    // a pass that adds its light, that is what the run adds onto any opaque
    // target.
    template <class ForEachRun, class Sink>
    static void ShadeLight(ForEachRun&& forEachRun, int width, int height, const Look& look,
        const std::vector<Color>& colors, float time, Sink&& sink)
    {
        if (!look.pass || !look.material || colors.empty())
            return;
        thread_local std::vector<Color32> light;
        SpanInput input {*look.material, 0, 0, 1, {}, {}, Color::White(), time, width, height};
        forEachRun([&](const Coverage::Run& run) {
            light.assign(static_cast<size_t>(run.count), Color32 {0, 0, 0, 0});
            AimAt(input, run, colors.data());
            look.pass(input, light.data());
            sink(run, light.data());
        });
    }

    std::vector<Vector3> m_positions;
    Gradient m_colorGradient = Gradient::Blend(Color::White(), Color::White());
    uint64_t m_colorRevision = 0;
    uint64_t m_positionsRevision = 0;
    mutable std::vector<Color> m_colorTable;
    mutable bool m_oneColor = true; // the whole table is one colour
    mutable Coverage m_coverage;
    mutable std::optional<KeptBounds> m_bounds;
    mutable SpanFunction m_pass = nullptr; // as Lay found it
    LayerLink m_layer;
};
