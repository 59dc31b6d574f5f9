#pragma once

#include "platform/core/Liveness.h"
#include "platform/graphics/LineRenderer.h"

#include <cstdint>
#include <vector>

// Draws the lines it holds through one layer of their light, kept from frame
// to frame, instead of having each line shade all its pixels every frame:
//   a line joins      its pixels are shaded once, into the layer;
//   a line changes    only the rows it changed in are shaded again (a line
//                     that is redrawn AtTheEnds and loses its front changes
//                     only near it), the old light taken out, the new put in;
//   a line goes       its light is taken out (or, when most of the light is
//                     going, the layer starts again from the lines that stay);
//   every frame       the layer is added onto the target.
// The layer keeps the sum of its lines' light, each channel of each pixel
// in 16 bits, so taking a line out is exact. A line is shaded into
// transparent black, which for a pass that adds its light is the light it
// adds onto any target; adding the sum onto an opaque target then gives,
// to the byte, what the lines drawing themselves one after another give:
// each channel is the target's plus all the light, stopping at 255, and
// alpha stays opaque. So the layer is for lines drawn with an adding pass
// (LineAdditiveShader) onto camera targets, which are cleared opaque, and
// for passes that do not change with time (the light is kept).
//
// The held lines draw at the layer's sortingOrder, for the cameras that
// draw the layer's object: their own layers and sorting orders are not
// looked at while they are held. A held line that is disabled or inactive
// adds nothing. A new target size starts the layer afresh; so would a second
// camera that draws the layer into a target of another size, every frame.
// While the layer is disabled or inactive it holds nothing: its lines draw
// themselves again.
class LineLayer : public ComponentOf<LineLayer, Renderer> {
public:
    const char* TypeName() const override { return "LineLayer"; }

    LineLayer() = default;
    // Holds lines by pointer; a copy would draw them twice.
    LineLayer(const LineLayer&) = delete;
    LineLayer& operator=(const LineLayer&) = delete;
    ~LineLayer() override;

    // From the next frame on the layer draws `line`, and the line draws
    // nothing itself; a line another layer (or a BandLayer) holds moves to
    // this one.
    void Add(LineRenderer& line);
    // The line draws itself again.
    void Remove(LineRenderer& line);
    [[nodiscard]] bool Holds(const LineRenderer& line) const;
    int LineCount() const { return static_cast<int>(m_lines.size()); }

    // Around the held lines.
    Bounds bounds() const override;
    void Render(RenderContext& context) const override;
    void Describe(DumpFields& out) const override;

protected:
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class LineRenderer;
    using Run = LineRenderer::Coverage::Run;
    // A held line's OnDestroy: its light goes with it.
    void LineGoing(LineRenderer& line);

    struct Held {
        LineRenderer* line;
        Liveness life;
        bool lit = false; // its light is in the sum
        LineRenderer::Look look; // as it was shaded into the sum
        int64_t pixels = 0; // of its light in the sum
    };
    // A line that left while its light was in the sum, with what shading that
    // light again takes.
    struct Leaving {
        LineRenderer::Coverage coverage;
        LineRenderer::Look look;
        std::vector<Color> colors;
        int64_t pixels = 0;
    };
    // The columns of a row that may hold light.
    struct Extent {
        int first = 0;
        int last = -1;
    };
    enum class Sign { Add, Take };

    // Lets go of the held line at `index`, keeping its light to take out.
    void Release(size_t index) const;
    void ReleaseAll();
    // A sum of the target's size with no light in it, and no line lit.
    void Restart(int width, int height) const;
    // Brings the sum up to date with the lines.
    void Sync(const RenderContext& context) const;
    // Adds the light of the runs to the sum, or takes it out; returns the
    // change in pixels of light. `forEachRun(f)` calls f for every run. A
    // channel reaching the top sets `saturated` (m_saturated without one).
    template <class ForEachRun>
    int64_t Shade(ForEachRun&& forEachRun, const LineRenderer::Look& look, const std::vector<Color>& colors, float time,
        Sign sign, bool* saturated = nullptr) const;
    int64_t ShadeAll(const LineRenderer::Coverage& coverage, const LineRenderer::Look& look,
        const std::vector<Color>& colors, float time, Sign sign) const;
    // Brings a lit line's light to the runs its rows `rows` changed to:
    // only the stretches of runs (between uncovered pixels) that differ
    // are taken out and put in.
    int64_t ShadeChange(const std::vector<Run>& before, const std::vector<Run>& after, const LineRenderer::Look& look,
        const std::vector<Color>& colors, float time) const;
    void Composite(Texture& target) const;

    // A held line laid out for this frame (Sync).
    struct Pending {
        LineRenderer::Look look;
        LineRenderer::Update update;
        bool laidOut = false;
        bool applied = false; // its changed rows are worked out: `before` and `after` hold their runs
        std::vector<Run> before;
        std::vector<Run> after;
    };

    mutable std::vector<Held> m_lines;
    mutable std::vector<Pending> m_pending; // one for each of m_lines
    mutable std::vector<Leaving> m_leaving;
    // Red, green, blue and alpha of every pixel of the target, row 0 at the
    // bottom; empty while there is no target.
    mutable std::vector<uint16_t> m_sum;
    // The sum as bytes, stopping at 255: what every frame adds.
    mutable std::vector<Color32> m_shown;
    mutable std::vector<Extent> m_extents;
    mutable int m_width = 0;
    mutable int m_height = 0;
    // Some channel reached the top of its 16 bits: taking light out would no
    // longer be exact, so the layer starts again instead.
    mutable bool m_saturated = false;
    // A line went without saying so, or changed its look while lit: its old
    // light cannot be shaded again, so the layer starts again.
    mutable bool m_stale = false;
};
